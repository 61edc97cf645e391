/*
 * Shows the page's title-block definitions as a one-column, read-only list; each row's item data
 * holds a pointer to its definition. The page fills it through AddRows and changes it through
 * MoveRowUp, MoveRowDown and RemoveRow. These keep the captions, the carried pointers and the
 * definitions' sort orders in step. Context-menu commands and Enter call the owning page's
 * handlers directly. Selection changes and focus report to its OnEnableButtons through the event
 * loop. Nothing reaches the page until SetOwner gives it one.
 */
#include "pages/projects/kestCurrentAttributeMapsGridWnd.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestAcadDrawingData.h"
#include "pages/projects/kestMapPropertiesAutoCAD.h"
#include "pages/projects/kestTitleBlockStrings.h"
#include "platform/ui/CMenu.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

#include <functional>

kestCurrentAttributeMapsGridWnd::kestCurrentAttributeMapsGridWnd(QWidget* parent) : CGridWnd(parent)
{
    // The context menu's commands run the page's own handlers. Plain calls
    // rather than member pointers: a sanitized build warns falsely on those.
    auto forward = [this](std::function<void(kestMapPropertiesAutoCAD&)> handler) {
        // The owner is looked up when the command runs, so commands bound before SetOwner still
        // reach the page.
        return [this, handler = std::move(handler)] {
            if (m_pOwner)
                handler(*m_pOwner);
        };
    };
    OnCommand(ID_EDIT, forward([](kestMapPropertiesAutoCAD& page) { page.EditSelected(); }));
    OnCommand(ID_ADD, forward([](kestMapPropertiesAutoCAD& page) { page.AddDefinition(); }));
    OnCommand(ID_DELETE, forward([](kestMapPropertiesAutoCAD& page) { page.DeleteDefinition(); }));
    OnCommand(ID_MOVE_UP, forward([](kestMapPropertiesAutoCAD& page) { page.MoveUp(); }));
    OnCommand(ID_MOVE_DOWN, forward([](kestMapPropertiesAutoCAD& page) { page.MoveDown(); }));
}

void kestCurrentAttributeMapsGridWnd::InitializeGrid()
{
    SetColCount(1);
    SetListBoxMode(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    setShowGrid(true);
    SetColumnHeaderResource(1, kestTitleBlockStrings::kGridHeader, true);
    SetColumnControl(1, kStaticTextControl);
}

void kestCurrentAttributeMapsGridWnd::SizeColumns()
{
    const int width = contentsRect().width();
    // Updates are held off while both widths change; then the prior lock state comes back and the
    // grid is redrawn once.
    const bool wasLocked = LockUpdate(true);
    // For example, a 500-pixel width gives a 40-pixel row header and a 459-pixel column.
    verticalHeader()->setFixedWidth(int(width * 0.08));
    setColumnWidth(0, int(width * 0.91999));
    LockUpdate(wasLocked);
    Redraw();
}

void kestCurrentAttributeMapsGridWnd::SetRowData(ROWCOL row, kestAcadDrawingData* record)
{
    CGridStyle style = GetStyle(row, 1);
    // The pointer rides in the cell's item data; GetRowData casts it back.
    style.itemData = quintptr(record);
    style.look.readOnly = true;
    SetStyleRange(CGridRange(row, 1), style);
}

void kestCurrentAttributeMapsGridWnd::AddRows(const QList<QPair<QString, kestAcadDrawingData*>>& rows)
{
    // Grid rows are numbered from 1, so the first new row is one past the current count, and row -
    // first indexes rows from 0.
    const ROWCOL first = GetRowCount() + 1;
    QSharedPointer<const CGridLook> fixed;
    AppendRows(ROWCOL(rows.size()), [&](ROWCOL row, ROWCOL col, CGridModel::CellInit& cell) {
        if (col != 1)
            return;
        // One read-only look shared by every row, as SetRowData gives each.
        if (!fixed) {
            // Copies the first cell's look if it has one, then marks the copy read-only.
            auto look = QSharedPointer<CGridLook>::create(cell.look ? *cell.look : CGridLook());
            look->readOnly = true;
            fixed = look;
        }
        const auto& [caption, record] = rows[qsizetype(row - first)];
        cell.value = caption;
        cell.itemData = quintptr(record);
        cell.look = fixed;
    });
}

kestAcadDrawingData* kestCurrentAttributeMapsGridWnd::GetRowData(qint64 row) const
{
    if (row <= 0 || row > qint64(GetRowCount()))
        return nullptr;
    return reinterpret_cast<kestAcadDrawingData*>(GetCellItemData(row, 1));
}

bool kestCurrentAttributeMapsGridWnd::GetCurrentRow(ROWCOL& row) const
{
    const QList<ROWCOL> rows = GetSelectedRows();
    if (GetRowCount() == 0 || rows.size() != 1)
        return false;
    row = rows.first();
    return true;
}

bool kestCurrentAttributeMapsGridWnd::HasSelectedRow() const
{
    return GetRowCount() > 0 && !GetSelectedRows().isEmpty();
}

void kestCurrentAttributeMapsGridWnd::exchangeRows(ROWCOL from, ROWCOL to)
{
    // Captions, carried pointers and sort orders all swap, so the grid's order and the
    // definitions' orders agree, and the selection follows the moved row.
    kestAcadDrawingData* moving = GetRowData(from);
    kestAcadDrawingData* other = GetRowData(to);
    const QString movingCaption = GetValueRowCol(from, 1);
    SetValueRange(CGridRange(from, 1), GetValueRowCol(to, 1));
    SetValueRange(CGridRange(to, 1), movingCaption);
    // If either side is null, the orders stay and only captions and pointers swap.
    if (moving && other) {
        const qint32 order = moving->GetSortOrder();
        moving->SetSortOrder(other->GetSortOrder());
        other->SetSortOrder(order);
    }
    SetRowData(from, other);
    SetRowData(to, moving);
    SelectRow(from, false);
    SelectRow(to, true);
}

void kestCurrentAttributeMapsGridWnd::MoveRowUp(ROWCOL row)
{
    // Row 1 has no row above and is left as is; row 3, for example, exchanges with row 2.
    if (row > 1 && row <= GetRowCount())
        exchangeRows(row, row - 1);
}

void kestCurrentAttributeMapsGridWnd::MoveRowDown(ROWCOL row)
{
    if (row >= 1 && row < GetRowCount())
        exchangeRows(row, row + 1);
}

void kestCurrentAttributeMapsGridWnd::RemoveRow(ROWCOL row)
{
    const ROWCOL count = GetRowCount();
    if (row < 1 || row > count)
        return;
    // Each later row's caption and pointer shift up by one, then the last row is cut off.
    for (ROWCOL r = row; r < count; ++r) {
        SetValueRange(CGridRange(r, 1), GetValueRowCol(r + 1, 1));
        SetRowData(r, GetRowData(r + 1));
    }
    SetRowCount(count - 1);
    if (GetRowCount() > 0)
        SelectRow(1, true);
    // Renumbered 1 to n; removing row 2 of 4, for example, gives orders 1, 2, 3.
    for (ROWCOL r = 1; r <= GetRowCount(); ++r)
        if (kestAcadDrawingData* record = GetRowData(r))
            record->SetSortOrder(qint32(r));
}

void kestCurrentAttributeMapsGridWnd::postEnableButtons(qint64 enable)
{
    // A QPointer, so a page destroyed before the queued call runs is skipped rather than called.
    QPointer<kestMapPropertiesAutoCAD> owner(m_pOwner);
    QMetaObject::invokeMethod(
        this,
        [owner, enable] {
            if (owner)
                owner->OnEnableButtons(enable);
        },
        Qt::QueuedConnection);
}

void kestCurrentAttributeMapsGridWnd::OnStartSelection(ROWCOL row)
{
    // The starting row serves as the flag: any nonzero row enables the page's row buttons.
    postEnableButtons(qint64(row));
}

void kestCurrentAttributeMapsGridWnd::focusInEvent(QFocusEvent* event)
{
    CGridWnd::focusInEvent(event);
    // On gaining focus with rows but no selection, the first row is selected so the row buttons
    // have something to act on.
    if (GetRowCount() > 0 && GetSelectedRows().isEmpty()) {
        SelectRow(1, true);
        postEnableButtons(1);
    }
}

bool kestCurrentAttributeMapsGridWnd::ProcessKeys(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_pOwner) {
        const QList<ROWCOL> rows = GetSelectedRows();
        // Taken here, so that the dialog's default button never sees it.
        if (GetRowCount() > 0 && !rows.isEmpty()) {
            m_pOwner->EditDefinition(rows.first());
            return true;
        }
    }
    return CGridWnd::ProcessKeys(event);
}

bool kestCurrentAttributeMapsGridWnd::OnRButtonClickedRowCol(ROWCOL, ROWCOL, const QPoint&)
{
    CMenu menu;
    if (!menu.LoadMenu(kMenuId))
        return true;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return true;
    // Add is always offered; the row commands only when a row is selected.
    const unsigned int rowState = HasSelectedRow() ? MF_ENABLED : MF_GRAYED;
    popup->EnableMenuItem(ID_ADD, MF_BYCOMMAND | MF_ENABLED);
    for (unsigned int id : {ID_EDIT, ID_DELETE, ID_MOVE_UP, ID_MOVE_DOWN})
        popup->EnableMenuItem(id, MF_BYCOMMAND | rowState);
    const unsigned int chosen = TrackMenu(*popup, QCursor::pos());
    // Zero means the menu closed without a choice.
    if (chosen != 0)
        OnCmdMsg(chosen);
    return true;
}

void kestCurrentAttributeMapsGridWnd::resizeEvent(QResizeEvent* event)
{
    CGridWnd::resizeEvent(event);
    SizeColumns();
}
