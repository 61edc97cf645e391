/*
 * A list control for the delete and restore lists that adds to kestCListCtrl a sort direction per
 * column, row colouring, selection by row number and check box clicks that skip the base class's
 * click handling. A left press on a row's check box is handled by toggleCheckAt and sets
 * m_bCheckPressed, so mouseReleaseEvent swallows the matching release instead of passing it to the
 * base class. SetSortColumn and IsSortDescending share m_bSortDescending, which covers only the
 * first kSortColumns columns.
 */
#include "operations/kestDeleteRevCListCtrl.h"

#include "platform/ui/CDialog.h"

#include <QBrush>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

kestDeleteRevCListCtrl::kestDeleteRevCListCtrl(QWidget* parent) : kestCListCtrl(parent)
{
    // Extended selection lets several rows be picked with Shift and Ctrl; clickable header
    // sections are needed for QHeaderView::sectionClicked to be emitted.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionsClickable(true);
}

kestDeleteRevCListCtrl::~kestDeleteRevCListCtrl() = default;

void kestDeleteRevCListCtrl::RegisterTemplateClass()
{
    RegisterTemplateWidgetClass(QStringLiteral("kestDeleteRevCListCtrl"),
                                [](QWidget* parent) { return new kestDeleteRevCListCtrl(parent); });
}

void kestDeleteRevCListCtrl::SetSortColumn(int column)
{
    // The column is stored even when out of range; such a column never flips a direction and
    // IsSortDescending reports it ascending. Example: with column 2 ascending, one call makes it
    // descending and a second call makes it ascending again.
    m_nSortColumn = column;
    if (column >= 0 && column < kSortColumns)
        m_bSortDescending[std::size_t(column)] = !m_bSortDescending[std::size_t(column)];
}

bool kestDeleteRevCListCtrl::IsSortDescending(int column) const
{
    return column >= 0 && column < kSortColumns && m_bSortDescending[std::size_t(column)];
}

void kestDeleteRevCListCtrl::SetRowTextColor(int item, const QColor& color)
{
    for (int column = 0; column < GetColumnCount(); ++column)
        model()->setData(model()->index(item, column), QBrush(color), Qt::ForegroundRole);
}

void kestDeleteRevCListCtrl::SetItemSelected(int item, bool selected)
{
    const QModelIndex index = model()->index(item, 0);
    // Rows that do not exist and rows already in the wanted state are left alone.
    if (!index.isValid() || selectionModel()->isSelected(index) == selected)
        return;
    // Rows widens the change from the first cell to every column of the row.
    selectionModel()->select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                        QItemSelectionModel::Rows);
}

bool kestDeleteRevCListCtrl::IsItemSelected(int item) const
{
    const QModelIndex index = model()->index(item, 0);
    return index.isValid() && selectionModel()->isSelected(index);
}

bool kestDeleteRevCListCtrl::onCheckIndicator(const QPoint& pos, int* item) const
{
    const QModelIndex index = indexAt(pos);
    // Only the first column of a checkable item has a box; a click anywhere else is an ordinary
    // click.
    if (!index.isValid() || index.column() != 0 || !(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    // The box rectangle is asked of the style with the view's own item options, marked as having a
    // check indicator, so the hit test uses the same geometry the style lays out.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    if (!box.contains(pos))
        return false;
    *item = index.row();
    return true;
}

bool kestDeleteRevCListCtrl::toggleCheckAt(QMouseEvent* event)
{
    int item = -1;
    if (event->button() != Qt::LeftButton || !onCheckIndicator(event->position().toPoint(), &item))
        return false;
    // Set before the toggle so that the release which follows is swallowed by mouseReleaseEvent.
    m_bCheckPressed = true;
    SetCheck(item, !GetCheck(item));
    event->accept();
    return true;
}

void kestDeleteRevCListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Cleared on every press so that a flag left by an earlier toggle cannot swallow an unrelated
    // release.
    m_bCheckPressed = false;
    if (!toggleCheckAt(event))
        kestCListCtrl::mousePressEvent(event);
}

void kestDeleteRevCListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bCheckPressed) {
        m_bCheckPressed = false;
        event->accept();
        return;
    }
    kestCListCtrl::mouseReleaseEvent(event);
}

void kestDeleteRevCListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on a box is a second toggle, not a double click.
    if (!toggleCheckAt(event))
        kestCListCtrl::mouseDoubleClickEvent(event);
}
