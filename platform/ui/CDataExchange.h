#pragma once
// Data exchange between dialog controls and members, and its validation.
//
// With m_bSaveAndValidate set, the DDX_ functions read the controls into
// the members and the DDV_ functions check them; a check that fails tells
// the user, puts the focus on the control and ends the exchange, so
// UpdateData returns false. Without it, the members go to the controls.

#include <QString>

class CDialog;
class QWidget;

class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate);

    // The control of id, remembered as the one a failure puts the focus on;
    // null when the window has no such control.
    QWidget* PrepareCtrl(int id);
    // Tells nothing more, focuses the last prepared control and ends the exchange.
    [[noreturn]] void Fail();
    QWidget* LastControl() const { return m_lastControl; }

    bool m_bSaveAndValidate;
    CDialog* m_pDlgWnd;

private:
    QWidget* m_lastControl = nullptr;
};

// Thrown by Fail and caught by UpdateData.
struct CDataExchangeFailure
{
};

// Edits, labels, editable combo boxes and buttons.
void DDX_Text(CDataExchange* pDX, int id, QString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
// Check boxes: 0 unchecked, 1 checked, 2 partly checked.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// A group of radio buttons led by id: the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// Combo boxes and list boxes by index (-1 for no selection), combo boxes by text.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, QString& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);

// Binds a member pointer to its control (null when the control is missing
// or of another class).
template <class T>
void DDX_Control(CDataExchange* pDX, int id, T*& control)
{
    control = qobject_cast<T*>(pDX->PrepareCtrl(id));
}

// Follows the DDX_ of its control: loading limits what the edit accepts,
// saving refuses a longer text.
void DDV_MaxChars(CDataExchange* pDX, const QString& value, int count);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum);
