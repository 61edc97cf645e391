#pragma once
// Cell controls: the object that draws and edits every cell whose style
// names its control id. A grid registers one instance per id and owns it.
// This file holds the base and the four plain kinds the system's own cell
// controls build on: edit, drop-down, static and check box.
//
// A control reports to its owner (usually the dialog that holds the grid) by
// posting a command id, never by calling it directly, so the owner hears of
// a change only after the grid has finished handling it. The notification
// codes of the edit and drop-down windows keep their numbers, so the
// controls decide what to post from the same codes as the windows send.

#include "app/controls/CGridModel.h"

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>

class CGridWnd;
class QLineEdit;

// Notification codes of edit fields and drop-down lists.
enum : int
{
    CBN_SELCHANGE = 1,
    CBN_SETFOCUS = 3,
    CBN_KILLFOCUS = 4,
    CBN_EDITCHANGE = 5,
    CBN_EDITUPDATE = 6,
    EN_SETFOCUS = 0x100,
    EN_KILLFOCUS = 0x200,
    EN_CHANGE = 0x300,
    EN_UPDATE = 0x400,
};

// Window styles the drop-down cells are created with.
enum : unsigned int
{
    CBS_DROPDOWN = 0x0002,
    CBS_DROPDOWNLIST = 0x0003,
    CBS_OWNERDRAWFIXED = 0x0010,
    WS_VSCROLL = 0x00200000,
};

class CGridControl : public QStyledItemDelegate
{
    Q_OBJECT
public:
    CGridControl(CGridWnd* grid, unsigned int controlId);
    ~CGridControl() override;

    CGridWnd* Grid() const { return m_pGrid; }
    unsigned int GetControlId() const { return m_nControlId; }

    // Posts the command id to the window's command map; 0 posts nothing.
    static void PostCommand(QObject* window, unsigned int id);

    // The part of the cell the text (or the editor) takes.
    virtual QRect GetCellRect(const QRect& cell, const QModelIndex& index) const;
    // Draws the cell; the default draws its value as text.
    virtual void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Whether a typed text may stand; a refused keystroke is undone.
    virtual bool ValidateString(const QString& text) const;
    // A notification of the cell's window, with the window it came from.
    virtual bool OnCommand(int code, QObject* source);
    // The user has changed the cell's value.
    virtual void OnModifyCell() {}
    // Editing ended without taking what was typed.
    virtual void OnCanceledEditing() {}
    // A button of the cell was clicked.
    virtual void OnClickedButton() {}
    // The mouse is over the cell; true takes the hover over from the grid.
    virtual bool MouseMoveOver(ROWCOL row, ROWCOL col) const;

    // True while the cell is being edited.
    bool IsActive() const { return !m_pActiveEditor.isNull(); }
    QWidget* ActiveEditor() const { return m_pActiveEditor; }
    // What the open editor holds; false when none is open.
    virtual bool GetCurrentText(QString& text) const;
    // Whether the cell's text is cut to the width the cell gives it; cells
    // that draw no text are never cut.
    virtual bool IsTextCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // A cut text shows whole as the cell's tooltip; one shown whole needs none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    // Remembers the editor as the active one and reports its focus changes.
    QWidget* activate(QWidget* editor) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The codes that focus changes of the editor are reported as.
    virtual int FocusInCode() const { return EN_SETFOCUS; }
    virtual int FocusOutCode() const { return EN_KILLFOCUS; }
    // The text drawn inside rect, in the cell's colours and alignment.
    void drawText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QRect& rect) const;
    const CGridLook& lookOf(const QModelIndex& index) const;

    // The small bitmap button some cells carry at their left edge: its size,
    // the room it takes from the text, and its picture from the resource sets.
    static constexpr int kBitmapButtonWidth = 24;
    static constexpr int kBitmapButtonHeight = 17;
    static constexpr int kBitmapButtonRoom = kBitmapButtonWidth + 3;
    static QPixmap LoadBitmap(unsigned int bitmapId);
    // Draws the button at the cell's left edge, centred and clipped to the cell.
    static void DrawBitmapButton(QPainter* painter, const QRect& cell, const QPixmap& bitmap);
    // The cell's background in its interior colour.
    void drawBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    CGridWnd* m_pGrid;
    unsigned int m_nControlId;
    mutable QPointer<QWidget> m_pActiveEditor;
};

// The plain edit cell: a one-line field whose keystrokes ValidateString checks.
class CGridEditControl : public CGridControl
{
    Q_OBJECT
public:
    CGridEditControl(CGridWnd* grid, unsigned int controlId);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The drop-down window of the drop-down cells; it lets its control adjust
// where the list drops. A list opened by a press stays open when that
// press is let go, however long it was held: it closes on a pick, Escape
// or a click elsewhere.
class CGridComboBox : public QComboBox
{
    Q_OBJECT
public:
    CGridComboBox(class CGridComboControl* control, QWidget* parent);
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CGridComboControl* m_pControl;
    // The list was opened by a press whose release has not come yet.
    bool m_bOpeningPress = false;
};

// The drop-down cell: the style's choice list in a drop-down window,
// editable with CBS_DROPDOWN, a pick list with CBS_DROPDOWNLIST.
class CGridComboControl : public CGridControl
{
    Q_OBJECT
public:
    CGridComboControl(CGridWnd* grid, unsigned int controlId, unsigned int windowStyle);

    unsigned int GetWindowStyle() const { return m_nWindowStyle; }
    // Where the open list drops, given the rectangle the window chose.
    virtual QRect DropDownRect(const QRect& rect, int itemCount) const;
    bool GetCurrentText(QString& text) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The cell's drop-down button, at its right edge: shown on every cell
    // that can be edited, and a click on it opens the list.
    QRect ButtonRect(const QRect& cell) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    int FocusInCode() const override { return CBN_SETFOCUS; }
    int FocusOutCode() const override { return CBN_KILLFOCUS; }
    // Fills a new drop-down window; the default adds the choice list's entries.
    virtual void fillList(CGridComboBox* combo, const QModelIndex& index) const;

private:
    unsigned int m_nWindowStyle;
};

// A cell that shows its value and is never edited.
class CGridStaticControl : public CGridControl
{
    Q_OBJECT
public:
    CGridStaticControl(CGridWnd* grid, unsigned int controlId);
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The check-box cell: value "1" checked, anything else unchecked; a click
// on an enabled, writable cell toggles it.
class CGridCheckBoxControl : public CGridControl
{
    Q_OBJECT
public:
    // State bits of the box drawing.
    enum : unsigned int
    {
        kStateChecked = 0x2,
        kStateEnabled = 0x4,
        kStatePressed = 0x8,
    };

    CGridCheckBoxControl(CGridWnd* grid, bool draw3d, unsigned int bitmapId, unsigned int printBitmapId,
                         unsigned int controlId = 0);

    bool Is3d() const { return m_bDraw3d; }
    void Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
    bool IsTextCut(const QStyleOptionViewItem&, const QModelIndex&) const override { return false; }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The square the box takes in the cell.
    QRect ComputeCheckBoxRect(const QRect& cell) const;
    // Draws the box for the state bits.
    virtual void DrawCheckBox(QPainter* painter, const QRect& rect, unsigned int state,
                              const QStyleOptionViewItem& option) const;

protected:
    bool m_bDraw3d;
    unsigned int m_nBitmapId;
    unsigned int m_nPrintBitmapId;
};
