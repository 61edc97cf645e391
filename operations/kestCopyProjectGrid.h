#pragma once
// The grid of the copy-project dialog. Its cell events go to the owner of
// the copy rows; it keeps the columns up to the new-name column where they
// are (no dragging into or out of them; the check box and icon keep their
// width, the new name may be resized), and its drop-down cells open their
// list at once. A choice in a drop-down header cell is
// handed to the owner for all rows instead of being stored in the header.
//
// Column ids (the header cells' item data): 1 the rows' status, 2 unused,
// 3 old name, 4 old number, 5 old description, 6 old revision, 7 project,
// 8 old owner, 9 old status, 10 level, 11 new name, 12 copy check box,
// 13 icon, 14 indented new name, 15 new number, 16 new description, 17 new
// owner. Columns 1 to 11 stay hidden.

#include "app/controls/CGridControl.h"
#include "app/controls/CGridWnd.h"

class kestCopyProjectGridOwner;

class kestCopyProjectGrid : public CGridWnd
{
    Q_OBJECT
public:
    enum : unsigned int
    {
        kComboControl = 622,
        kCheckBoxControl = 650,
        kImageControl = 658,
        kEditControl = 52512,
        kHeaderCheckControl = 52523,
        // The cell's tooltip text.
        kTooltipAttribute = 51022,
    };
    static constexpr ROWCOL kColumnCount = 17;
    static constexpr ROWCOL kCheckColumn = 12;
    static constexpr ROWCOL kNewNameColumn = 14;
    static constexpr ROWCOL kNewNumberColumn = 15;
    static constexpr ROWCOL kNewDescriptionColumn = 16;

    explicit kestCopyProjectGrid(QWidget* parent = nullptr);

    void SetOwner(kestCopyProjectGridOwner* owner) { m_pOwner = owner; }
    kestCopyProjectGridOwner* Owner() const { return m_pOwner; }

    // Opens the drop-down list of a header cell that has one; false otherwise.
    bool DropHeaderList(ROWCOL col);
    // The tooltip of a cell (its user attribute), empty for none.
    QString CellTooltip(ROWCOL row, ROWCOL col) const;
    // Where a dropped column lands; public so the rule can be checked alone.
    ROWCOL OnColumnDropped(ROWCOL from, ROWCOL dest) override;

protected:
    bool ProcessKeys(QKeyEvent* event) override;
    bool OnEndEditing(ROWCOL row, ROWCOL col) override;
    bool OnMouseMoveOver(ROWCOL row, ROWCOL col, Qt::KeyboardModifiers flags, const QPoint& point) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Position of the indented new-name column; the columns up to it stay put.
    ROWCOL frozenEnd() const;
    void onHeaderPress(ROWCOL col, const QPoint& point);
    // A click (press and release in place) on the header of the new number
    // or description: select-and-replace on that column, as a double-click.
    void onHeaderRelease(ROWCOL col, const QPoint& point);
    bool opensOnOneClick(ROWCOL col) const;
    void paintHeaderCheck(QWidget* area);

    kestCopyProjectGridOwner* m_pOwner = nullptr;
    QModelIndex m_editing;
    // The header column and point of the last left press, 0 for none.
    ROWCOL m_nPressedHeaderCol = 0;
    QPoint m_pressedHeaderPoint;
    // Set by a double-click's press: its release opens nothing more.
    bool m_bSkipHeaderRelease = false;
    bool m_bHeaderOpenPending = false;
    bool m_bPaintingHeader = false;
};

// The drop-down cell of the copy-project grid: its list drops as soon as
// editing starts, and a choice in the header row goes to the grid's owner.
class kestCopyProjectCGXComboBoxWnd : public CGridComboControl
{
    Q_OBJECT
public:
    explicit kestCopyProjectCGXComboBoxWnd(CGridWnd* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // A list choice for the cell: in the header row it goes to the open
    // owner for the column and the header keeps its text; false then, as
    // nothing is stored.
    bool OnStoreDroppedList(ROWCOL row, ROWCOL col, int index);
};
