#pragma once
// Dialogs on their templates, in the framework's shape.
//
// A dialog's template is dialogs/<id>.ui of the resource sets (see
// ResourceSet.h), loaded with QUiLoader; every control's objectName is its
// numeric control id, so GetDlgItem(id) finds it. Buttons report their id as
// a command: 1 (IDOK) runs OnOK, 2 (IDCANCEL) runs OnCancel unless the
// command map says otherwise; Escape and the window's close box run OnCancel
// too. A dialog placed inside another window (a page of a tab control)
// leaves Escape to that window. A template id of 0 builds no template (the
// window lays itself out).

#include "platform/ui/CCmdTarget.h"
#include "platform/ui/CDataExchange.h"

#include <QDialog>

#include <functional>

// The show commands the callers use.
enum : int
{
    SW_HIDE = 0,
    SW_SHOW = 5,
};

class CDialog : public QDialog, public CCmdTarget
{
    Q_OBJECT
public:
    explicit CDialog(unsigned int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    unsigned int GetTemplateId() const { return m_templateId; }

    // Runs the dialog modally: builds it from its template, OnInitDialog,
    // then waits; the result is what EndDialog was given, or -1 when the
    // template cannot be loaded. A dialog that ends itself in OnInitDialog
    // is never shown.
    virtual int DoModal();
    // Builds the dialog modeless and hidden; false when the template is missing.
    virtual bool Create(QWidget* parent = nullptr);
    // Takes the window down; Create builds it again.
    virtual void DestroyWindow();
    bool IsCreated() const { return m_created; }
    void ShowWindow(int command);

    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // F1 and the Help button; the default does nothing.
    virtual bool OnHelpInfo();
    void EndDialog(int result);
    // Whether the dialog was ended (EndDialog, or the toolkit's done) since
    // DoModal or Create last began it: a handler whose wait ran the
    // window's events does nothing more for a dialog ended meanwhile.
    bool HasEnded() const { return m_ended; }

    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* GetDlgItemAs(int id) const
    {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    // Check boxes and radio buttons by id: 1 when checked, 0 otherwise (and
    // for a control that is none); any non-zero check sets the button.
    unsigned int IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, unsigned int check);

    // Moves data between the controls and the members; false when a
    // validation failed (the control then has the focus).
    bool UpdateData(bool saveAndValidate = true);

    // Dispatches the command later, from the event loop, as a posted
    // WM_COMMAND would be.
    void PostCommand(unsigned int id);

    // Enter on the default button and Escape or the close box come here.
    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    void keyPressEvent(QKeyEvent* event) override;

    // Builds the controls from the template (when not yet built).
    bool LoadTemplate();

    // The resource set that holds the template; empty for the current one.
    QString m_strTemplateRoot;

private:
    void wireButtons();

    unsigned int m_templateId;
    QWidget* m_content = nullptr;
    bool m_created = false;
    bool m_ended = false;
};

// Controls of our own that templates name by their class: the factory
// builds one under the parent. A second registration replaces the first.
using TemplateWidgetFactory = std::function<QWidget*(QWidget* parent)>;
void RegisterTemplateWidgetClass(const QString& className, TemplateWidgetFactory factory);

// The control of a window by its numeric id, or null.
QWidget* FindDlgItem(const QWidget* root, int id);

// Puts a control made in code where its template holds a stand-in: in the
// stand-in's place in the layout and in the tab order, under its id. The
// stand-in is deleted. Without the tab order the control would come last,
// after the window's closing buttons, wherever it stands on the window.
void ReplaceStandIn(QWidget* standIn, QWidget* control);
