/*
 * A list control on a tree view with no branches, whose rows are kept in a standard item model
 * with one cell per column. The first cell of a row carries the row's data value, icon and check
 * state; a column is hidden by giving it width 0, and only titled columns count as hidden. Model
 * signals drive two pieces of shared state: a queued fit of column widths to their contents, and a
 * set of the checked first-column cells, so counts need no scan. The header's menu sends its
 * choice back as a command, handled by the hide, show, save, restore and default layout methods.
 */
#include "app/controls/kestCListCtrl.h"

#include "platform/ui/CDialog.h"

#include "app/CKestServerAdminApp.h"
#include "platform/CSortStringArray.h"
#include "platform/ui/CMenu.h"

#include <algorithm>

#include <QApplication>
#include <QBrush>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>

namespace {

constexpr int kItemDataRole = Qt::UserRole;
// The caption of the header menu's hidden-columns submenu.
constexpr unsigned int kShowColumnStringId = 54;

// Answers the text colour of marked rows while the list colours its rows.
class ListModel : public QStandardItemModel
{
public:
    // The flag is held by reference, so a change to the control's flag reaches data() without
    // touching the model; the flag must outlive the model.
    explicit ListModel(const bool& colorRows, QObject* parent)
        : QStandardItemModel(parent), m_colorRows(colorRows)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ForegroundRole && m_colorRows && index.isValid()) {
            // The mark is read from the first cell of the row, so every cell of a row takes the
            // same colour; a data value of 1 gives the marked colour, 3 the dimmed one, and any
            // other the default.
            const qlonglong mark =
                QStandardItemModel::data(this->index(index.row(), 0), kItemDataRole).toLongLong();
            if (mark == 1)
                return QBrush(kestCListCtrl::MarkedRowColor());
            if (mark == 3)
                return QBrush(kestCListCtrl::DimmedRowColor());
        }
        // A text cut to its column is whole in the tooltip.
        if (role == Qt::ToolTipRole && index.isValid()) {
            const QVariant tip = QStandardItemModel::data(index, role);
            // Without a tooltip of its own, a cell answers with its display text.
            return tip.isValid() ? tip : QStandardItemModel::data(index, Qt::DisplayRole);
        }
        return QStandardItemModel::data(index, role);
    }

private:
    const bool& m_colorRows;
};

} // namespace

QColor kestCListCtrl::MarkedRowColor()
{
    return QColor(236, 106, 0);
}

QColor kestCListCtrl::DimmedRowColor()
{
    return QColor(144, 144, 144);
}

kestCListCtrl::kestCListCtrl(QWidget* parent) : QTreeView(parent)
{
    // The model binds to m_bColorRows here, which is why SetColorRows only needs a repaint.
    setModel(new ListModel(m_bColorRows, this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    QHeaderView* header = this->header();
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    // The user may drag a divider down to nothing: that hides the column.
    header->setMinimumSectionSize(0);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowHeaderMenu(this->header()->mapToGlobal(pos)); });
    // Every size change of a section passes through headerSectionResized, which notes the column
    // dragged and keeps its resize mode current.
    connect(header, &QHeaderView::sectionResized, this, &kestCListCtrl::headerSectionResized);
    // A title set or cleared changes whether the column may be dragged, so each changed column's
    // resize mode is worked out again.
    connect(listModel(), &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation, int first, int last) {
                for (int column = first; column <= last; ++column)
                    updateResizeMode(column);
            });
    // Presses and releases on the header are watched to know when a divider drag begins and ends.
    header->viewport()->installEventFilter(this);
    // Any change of rows or cells asks for a fit; scheduleFit folds a burst of these into one.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(listModel(), signal, this, &kestCListCtrl::scheduleFit);
    connect(listModel(), &QAbstractItemModel::dataChanged, this, &kestCListCtrl::scheduleFit);
    connect(listModel(), &QAbstractItemModel::modelReset, this, &kestCListCtrl::scheduleFit);
    // The checked rows are kept as they change, so a list of many rows
    // answers which are checked without reading every row.
    connect(listModel(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // Only first-column cells carry the check state; an empty role list may include
                // it, so it is noted too.
                if (first.column() == 0 && (roles.isEmpty() || roles.contains(Qt::CheckStateRole)))
                    noteChecks(first.row(), last.row());
            });
    connect(listModel(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { noteChecks(first, last); });
    // Cells are dropped before the rows go, while their items can still be looked up.
    connect(listModel(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { forgetChecks(first, last); });
    connect(listModel(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_checked.clear(); });
    // A sort, or a cell put in place of another: the rows are noted again.
    connect(listModel(), &QAbstractItemModel::modelReset, this, &kestCListCtrl::renoteChecks);
    connect(listModel(), &QAbstractItemModel::layoutChanged, this, &kestCListCtrl::renoteChecks);
    // A first column removed or put before the others takes its cells along.
    connect(listModel(), &QAbstractItemModel::columnsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first) {
                // The set holds the items of column 0; removing that column deletes them, so the
                // set is emptied first.
                if (first == 0)
                    m_checked.clear();
            });
    for (auto signal : {&QAbstractItemModel::columnsRemoved, &QAbstractItemModel::columnsInserted})
        connect(listModel(), signal, this, [this](const QModelIndex&, int first) {
            if (first == 0)
                renoteChecks();
        });

    // Each header menu command is routed to its handler; the show commands form one range, one per
    // hidden column.
    OnCommand(kHideColumnCommand, [this] { OnHideColumn(); });
    OnCommand(kShowAllColumnsCommand, [this] { OnShowAllColumns(); });
    OnCommand(kSaveLayoutCommand, [this] { SaveColumnLayout(); });
    OnCommand(kRestoreLayoutCommand, [this] { RestoreColumnLayout(); });
    OnCommand(kDefaultLayoutCommand, [this] { OnDefaultColumnLayout(); });
    OnCommandRange(kFirstShowColumnCommand, kLastShowColumnCommand,
                   [this](unsigned int command) { OnShowColumn(command); });
}

kestCListCtrl::~kestCListCtrl() = default;

void kestCListCtrl::RegisterTemplateClass()
{
    RegisterTemplateWidgetClass(QStringLiteral("kestCListCtrl"),
                                [](QWidget* parent) { return new kestCListCtrl(parent); });
}

QStandardItemModel* kestCListCtrl::listModel() const
{
    return static_cast<QStandardItemModel*>(model());
}

QString kestCListCtrl::LayoutKey(int settingsId)
{
    // The two lists of the delete-revisions dialog are the only ones that
    // keep a layout; other lists offer the commands, which then do nothing.
    switch (settingsId) {
    // The settings ids below map to the keys under which their layouts are stored; any other id
    // gives an empty key.
    case 726:
        return QStringLiteral("ArchiveProjectDialog");
    case 729:
        return QStringLiteral("RestoreProjectDialog");
    default:
        return QString();
    }
}

// --- columns

int kestCListCtrl::GetColumnCount() const
{
    return header()->count();
}

QString kestCListCtrl::GetColumnText(int column) const
{
    return listModel()->headerData(column, Qt::Horizontal).toString();
}

int kestCListCtrl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return header()->sectionSize(column);
}

bool kestCListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    // The two autosize requests are the only widths that are worked out here; the first uses the
    // rows alone, the second also the title.
    const bool autoSize = width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER;
    if (width == LVSCW_AUTOSIZE)
        width = contentWidth(column);
    else if (width == LVSCW_AUTOSIZE_USEHEADER)
        width = std::max(contentWidth(column), headerWidth(column));
    // A name as long as the server allows would push the column far past
    // the list: it stays within the list and its text is elided.
    if (autoSize && viewport()->width() > 0)
        width = std::min(width, viewport()->width());
    // A negative width that is not one of the two requests is refused and leaves the column as it
    // was.
    if (width < 0)
        return false;
    header()->resizeSection(column, width);
    return true;
}

void kestCListCtrl::scheduleFit()
{
    // While a fit is queued, further requests add nothing: a hundred inserted rows still cause a
    // single fit.
    if (m_bFitPending)
        return;
    m_bFitPending = true;
    // A zero timer runs the fit once the current event is handled, when the model has settled.
    QTimer::singleShot(0, this, [this] {
        m_bFitPending = false;
        FitColumnsToContents();
    });
}

void kestCListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    scheduleFit();
}

void kestCListCtrl::FitColumnsToContents()
{
    QHeaderView* header = this->header();
    const int columns = GetColumnCount();
    // The last shown column (in the order shown) may give up what it only
    // holds to fill the list; every other column keeps at least its width.
    int last = -1;
    // Walking visual positions from the right finds the rightmost column that is shown with a
    // width above 0; -1 if there is none.
    for (int visual = columns - 1; visual >= 0 && last < 0; --visual) {
        const int column = header->logicalIndex(visual);
        if (column >= 0 && !header->isSectionHidden(column) && header->sectionSize(column) > 0)
            last = column;
    }
    QList<int> wanted(columns, -1);
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        const int size = header->sectionSize(column);
        if (header->isSectionHidden(column) || size == 0)
            continue;
        // A column needs the wider of its rows and its title; -1 in wanted marks hidden or
        // zero-width columns.
        const int need = std::max(contentWidth(column), std::max(0, header->sectionSizeHint(column)));
        // Example: room 500; column A has width 100 and needs 120, last column B has 300 and needs
        // 150; wanted is 120 and 150, total 270, so A grows to 120 and B fills to max(150, 500 -
        // 120) = 380.
        wanted[column] = column == last ? need : std::max(size, need);
        total += wanted[column];
    }
    const int room = viewport()->width();
    // When the needs exceed the visible width, no column is changed at all.
    if (total > room)
        return;
    for (int column = 0; column < columns; ++column) {
        if (column == last)
            continue;
        // Columns only grow here; one already wider than it needs keeps its width.
        if (wanted[column] > header->sectionSize(column))
            header->resizeSection(column, wanted[column]);
    }
    if (last >= 0) {
        const int others = total - wanted[last];
        const int fill = std::max(wanted[last], room - others);
        if (fill != header->sectionSize(last))
            header->resizeSection(last, fill);
    }
}

int kestCListCtrl::contentWidth(int column) const
{
    return std::max(0, sizeHintForColumn(column));
}

int kestCListCtrl::headerWidth(int column) const
{
    // A title-based width for the last column by index includes the room left: viewport 600 and
    // earlier columns 100 and 150 give at least 350.
    const int title = std::max(0, header()->sectionSizeHint(column));
    if (column != GetColumnCount() - 1)
        return title;
    // The last column sized by its header also fills what the others leave free.
    int others = 0;
    for (int other = 0; other < column; ++other)
        others += header()->sectionSize(other);
    return std::max(title, viewport()->width() - others);
}

bool kestCListCtrl::IsColumnHidden(int column) const
{
    // A zero-width column without a title is not counted as hidden, so it is never listed in the
    // menu nor shown again.
    return column >= 0 && column < GetColumnCount() && GetColumnWidth(column) == 0 &&
           !GetColumnText(column).isEmpty();
}

void kestCListCtrl::HideColumn(int column)
{
    SetColumnWidth(column, 0);
}

void kestCListCtrl::ShowColumn(int column)
{
    // Shown columns are left alone; a hidden one is sized to its rows and title, up to 9999.
    if (IsColumnHidden(column))
        AutoSizeColumns(0, 9999, column, column);
}

void kestCListCtrl::AutoSizeColumns(int minWidth, int maxWidth, int first, int last)
{
    const int count = GetColumnCount();
    if (count == 0)
        return;
    // A last beyond the columns or before first means every column from first on: first 2, last -1
    // and 5 columns size columns 2 to 4.
    if (last >= count || last < first)
        last = count - 1;
    for (int column = std::max(first, 0); column <= last; ++column) {
        // The larger of what the rows and what the title need, then the bounds.
        int width = std::max(contentWidth(column), headerWidth(column));
        if (width < minWidth)
            width = minWidth;
        if (width > maxWidth)
            width = maxWidth;
        header()->resizeSection(column, std::max(width, 0));
    }
}

void kestCListCtrl::HideUntitledColumns()
{
    for (int column = 0; column < GetColumnCount(); ++column) {
        if (GetColumnText(column).isEmpty()) {
            // Untitled columns are shrunk to nothing and moved to the front; SetColumnOrder takes
            // the logical index, so the loop's indices stay valid.
            header()->resizeSection(column, 0);
            SetColumnOrder(column, 0);
        }
    }
}

void kestCListCtrl::DeleteAllColumns()
{
    while (GetColumnCount() > 0)
        DeleteColumn(0);
}

int kestCListCtrl::InsertColumn(int column, const QString& heading, int width)
{
    if (column < 0)
        return -1;
    // A position past the end appends the column.
    column = std::min(column, GetColumnCount());
    if (!listModel()->insertColumn(column))
        return -1;
    listModel()->setHeaderData(column, Qt::Horizontal, heading);
    // A negative width keeps the header's default size.
    if (width >= 0)
        header()->resizeSection(column, width);
    updateResizeMode(column);
    return column;
}

bool kestCListCtrl::DeleteColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    return listModel()->removeColumn(column);
}

QList<int> kestCListCtrl::GetColumnOrderArray() const
{
    QList<int> order;
    // Position k of the result holds the logical index of the column shown k-th.
    for (int position = 0; position < GetColumnCount(); ++position)
        order.append(header()->logicalIndex(position));
    return order;
}

bool kestCListCtrl::SetColumnOrderArray(const QList<int>& order)
{
    if (order.size() != GetColumnCount())
        return false;
    // For a permutation each move places one column at its position without disturbing those
    // already placed to its left.
    for (int position = 0; position < order.size(); ++position)
        SetColumnOrder(order[position], position);
    return true;
}

void kestCListCtrl::SetColumnOrder(int column, int position)
{
    const int count = GetColumnCount();
    if (column < 0 || column >= count || position < 0 || position >= count)
        return;
    // moveSection takes visual indices, so the column's current position is looked up first.
    header()->moveSection(header()->visualIndex(column), position);
}

// --- rows

QModelIndex kestCListCtrl::cell(int item, int column) const
{
    return listModel()->index(item, column);
}

int kestCListCtrl::InsertItem(int item, const QString& text)
{
    return InsertItem(item, QStringList{text});
}

int kestCListCtrl::InsertItem(int item, const QStringList& texts, qintptr data, const QIcon& icon)
{
    // Rows live in the columns: a list without columns holds no rows.
    if (item < 0 || GetColumnCount() == 0)
        return -1;
    item = std::min(item, GetItemCount());
    QList<QStandardItem*> cells;
    for (int column = 0; column < GetColumnCount(); ++column) {
        // Missing texts give empty cells; cells can be selected but not edited.
        auto* entry = new QStandardItem(texts.value(column));
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        cells.append(entry);
    }
    // A data value of 0 is not stored, and GetItemData reads 0 for a cell without one.
    if (data != 0)
        cells[0]->setData(qlonglong(data), kItemDataRole);
    if (!icon.isNull())
        cells[0]->setIcon(icon);
    if (m_bCheckBoxes) {
        cells[0]->setCheckable(true);
        cells[0]->setCheckState(Qt::Unchecked);
    }
    // The insert signals noteChecks and a fit, so no bookkeeping is done here.
    listModel()->insertRow(item, cells);
    return item;
}

bool kestCListCtrl::SetItemText(int item, int column, const QString& text)
{
    const QModelIndex index = cell(item, column);
    return index.isValid() && listModel()->setData(index, text);
}

QString kestCListCtrl::GetItemText(int item, int column) const
{
    // Row or column out of range gives an invalid index and an empty text.
    return cell(item, column).data().toString();
}

bool kestCListCtrl::SetItemData(int item, qintptr data)
{
    const QModelIndex index = cell(item, 0);
    return index.isValid() && listModel()->setData(index, qlonglong(data), kItemDataRole);
}

qintptr kestCListCtrl::GetItemData(int item) const
{
    return qintptr(cell(item, 0).data(kItemDataRole).toLongLong());
}

bool kestCListCtrl::DeleteItem(int item)
{
    return item >= 0 && item < GetItemCount() && listModel()->removeRow(item);
}

void kestCListCtrl::DeleteAllItems()
{
    listModel()->removeRows(0, GetItemCount());
}

void kestCListCtrl::SetCheckBoxes(bool on)
{
    m_bCheckBoxes = on;
    for (int item = 0; item < GetItemCount(); ++item)
        if (QStandardItem* entry = listModel()->item(item, 0))
            entry->setCheckable(on);
}

bool kestCListCtrl::GetCheck(int item) const
{
    // A row out of range reads as unchecked.
    return cell(item, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool kestCListCtrl::SetCheck(int item, bool check)
{
    const QModelIndex index = cell(item, 0);
    return index.isValid() &&
           listModel()->setData(index, int(check ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
}

int kestCListCtrl::FindItemByText(const QString& text) const
{
    // The first row whose first column matches, ignoring case, is returned; the search reads every
    // row.
    for (int item = 0; item < GetItemCount(); ++item)
        if (GetItemText(item, 0).compare(text, Qt::CaseInsensitive) == 0)
            return item;
    return -1;
}

QHash<QString, int> kestCListCtrl::ItemTextIndex() const
{
    // For many lookups in one pass: build the index once, then ask FindInIndex.
    QHash<QString, int> index;
    index.reserve(GetItemCount());
    // From the last row up, so the first row of a text is the one kept.
    for (int item = GetItemCount() - 1; item >= 0; --item)
        index.insert(GetItemText(item, 0).toCaseFolded(), item);
    return index;
}

int kestCListCtrl::FindInIndex(const QHash<QString, int>& index, const QString& text)
{
    return index.value(text.toCaseFolded(), -1);
}

bool kestCListCtrl::SetCheckByText(const QString& text, bool check, bool exclusive)
{
    // The text "*" sets every row and succeeds even with exclusive set.
    if (text == QLatin1String("*")) {
        for (int item = 0; item < GetItemCount(); ++item)
            SetCheck(item, check);
        return true;
    }
    // Exclusive first sets every row to the opposite, so only the found row ends with the asked
    // state; when the text is not found the others stay as set and false is returned.
    if (exclusive)
        for (int item = 0; item < GetItemCount(); ++item)
            SetCheck(item, !check);
    const int found = FindItemByText(text);
    if (found < 0)
        return false;
    SetCheck(found, check);
    return true;
}

int kestCListCtrl::GetCheckedCount() const
{
    // The count comes from the set kept by the model signals, not from the rows.
    return int(m_checked.size());
}

QList<int> kestCListCtrl::GetCheckedItems() const
{
    QList<int> rows;
    rows.reserve(m_checked.size());
    // Rows are read from the items when asked, so they are current after sorts and moves; they are
    // returned in ascending order.
    for (const QStandardItem* entry : m_checked)
        rows.append(entry->row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void kestCListCtrl::noteChecks(int first, int last)
{
    // Each cell is added or removed according to its own state, so a range can be noted again
    // without harm.
    for (int item = first; item <= last; ++item) {
        const QStandardItem* entry = listModel()->item(item, 0);
        if (!entry)
            continue;
        if (entry->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            m_checked.insert(entry);
        else
            m_checked.remove(entry);
    }
}

void kestCListCtrl::forgetChecks(int first, int last)
{
    if (m_checked.isEmpty())
        return;
    // Called before removal, so the count still includes the rows leaving; removing them all
    // simply empties the set.
    if (first == 0 && last >= GetItemCount() - 1) {
        m_checked.clear();
        return;
    }
    for (int item = first; item <= last; ++item)
        m_checked.remove(listModel()->item(item, 0));
}

void kestCListCtrl::renoteChecks()
{
    m_checked.clear();
    noteChecks(0, GetItemCount() - 1);
}

void kestCListCtrl::SetColorRows(bool color)
{
    m_bColorRows = color;
    viewport()->update();
}

// --- the header menu and its commands

int kestCListCtrl::headerItemAt(const QPoint& globalPos) const
{
    const QPoint pos = header()->viewport()->mapFromGlobal(globalPos);
    // A point outside the header, or over a zero-width column, gives -1.
    if (!header()->viewport()->rect().contains(pos))
        return -1;
    const int column = header()->logicalIndexAt(pos.x());
    return column >= 0 && header()->sectionSize(column) > 0 ? column : -1;
}

void kestCListCtrl::SetItemImage(int item, const QIcon& icon)
{
    if (QStandardItem* first = listModel()->item(item, 0))
        first->setIcon(icon);
}

kestCListCtrl::HitTestInfo kestCListCtrl::SubItemHitTest(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid())
        return {};
    return {index.row(), index.column()};
}

int kestCListCtrl::GetSelectionMark() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

unsigned int kestCListCtrl::TrackMenu(CMenu& menu, const QPoint& globalPos)
{
    // The point is kept for the command handlers; an installed tracker replaces the popup menu,
    // which otherwise returns the chosen command rather than sending it.
    m_menuPoint = globalPos;
    return m_menuTracker ? m_menuTracker(menu, globalPos)
                         : unsigned(menu.TrackPopupMenu(TPM_RETURNCMD, globalPos, nullptr));
}

void kestCListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    // The click is reported after the view has updated its selection, with the row and column
    // under the pointer.
    if (event->button() == Qt::LeftButton) {
        const HitTestInfo hit = SubItemHitTest(event->position().toPoint());
        emit ItemClicked(hit.iItem, hit.iSubItem);
    }
}

void kestCListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    emit ItemRightClicked(SubItemHitTest(event->pos()).iItem, event->globalPos());
    // Accepting the event keeps it from reaching the parent widgets.
    event->accept();
}

void kestCListCtrl::keyPressEvent(QKeyEvent* event)
{
    // KeyDown is sent before the view moves the current row for the key.
    emit KeyDown(event->key(), event->modifiers().testFlag(Qt::ControlModifier));
    QTreeView::keyPressEvent(event);
}

void kestCListCtrl::ShowHeaderMenu(const QPoint& globalPos)
{
    m_menuPoint = globalPos;
    QStringList hidden;
    for (int column = 0; column < GetColumnCount(); ++column)
        if (IsColumnHidden(column))
            hidden.append(GetColumnText(column));
    // The hidden titles are listed in column order, which is the order OnShowColumn counts its
    // commands in; the menu is also told whether the point is over a shown column and whether a
    // settings id is set.
    const unsigned int chosen = kestHeaderMenu::Track(hidden, kShowColumnStringId, headerItemAt(m_menuPoint) >= 0,
                                                      m_nSettingsId != 0, m_menuPoint, m_menuTracker);
    // The choice arrives as a command once the menu is gone.
    if (chosen != 0)
        OnCmdMsg(chosen);
}

void kestCListCtrl::OnHideColumn()
{
    // The point saved when the menu opened is used, because the command arrives after the menu has
    // closed.
    const int column = headerItemAt(m_menuPoint);
    if (column >= 0)
        header()->resizeSection(column, 0);
}

void kestCListCtrl::OnShowColumn(unsigned int command)
{
    // Commands count hidden columns from the first show command: with columns 1 and 4 hidden, the
    // first command plus 1 shows column 4.
    unsigned int hidden = kFirstShowColumnCommand;
    for (int column = 0; column < GetColumnCount(); ++column) {
        if (!IsColumnHidden(column))
            continue;
        if (hidden == command) {
            ShowColumn(column);
            return;
        }
        ++hidden;
    }
}

void kestCListCtrl::showAllHidden()
{
    for (int column = 0; column < GetColumnCount(); ++column)
        ShowColumn(column);
}

void kestCListCtrl::OnShowAllColumns()
{
    // Painting is held back while each hidden column sizes itself to its rows, which can take long
    // on large lists.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    showAllHidden();
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void kestCListCtrl::SaveColumnLayout()
{
    const int count = GetColumnCount();
    const QString key = LayoutKey(m_nSettingsId);
    CKestServerAdminApp* app = KestApp();
    // Without columns, a key for the settings id or the application object, nothing is saved.
    if (count == 0 || key.isEmpty() || !app)
        return;
    QStringList hidden;
    // Hidden columns are stored by title, so the restore matches them by title rather than by
    // index.
    for (int column = 0; column < count; ++column)
        if (IsColumnHidden(column))
            hidden.append(GetColumnText(column));
    app->SaveGridLayout(key, GetColumnOrderArray(), count, hidden);
}

void kestCListCtrl::RestoreColumnLayout()
{
    const int count = GetColumnCount();
    const QString key = LayoutKey(m_nSettingsId);
    CKestServerAdminApp* app = KestApp();
    if (count == 0 || key.isEmpty() || !app)
        return;
    setUpdatesEnabled(false);
    QList<int> order;
    QStringList hidden;
    const int read = app->LoadGridLayout(key, order, hidden);
    // The count read and the length of the order may differ; only positions present in both are
    // used.
    const int saved = std::min<int>(read, order.size());
    if (saved == count) {
        SetColumnOrderArray(order);
    } else {
        // A layout saved for another set of columns moves what it can.
        for (int position = 0; position < saved; ++position)
            if (order[position] < count)
                SetColumnOrder(order[position], position);
    }
    // A layout saved with no hidden columns leaves the widths alone.
    if (!hidden.isEmpty()) {
        for (int column = 0; column < count; ++column) {
            const QString title = GetColumnText(column);
            const bool listed = std::any_of(hidden.cbegin(), hidden.cend(), [&title](const QString& name) {
                // Titles are compared by collation, ignoring case.
                return CSortStringArray::CompareCollateNoCase(&title, &name) == 0;
            });
            if (listed)
                header()->resizeSection(column, 0);
            else if (IsColumnHidden(column))
                ShowColumn(column);
        }
    }
    viewport()->update();
    setUpdatesEnabled(true);
}

void kestCListCtrl::OnDefaultColumnLayout()
{
    // Columns go back to their logical order before the untitled ones are hidden and moved to the
    // front.
    for (int column = 0; column < GetColumnCount(); ++column)
        SetColumnOrder(column, column);
    HideUntitledColumns();
    OnShowAllColumns();
    viewport()->update();
}

// --- the user at the header's dividers

bool kestCListCtrl::OnBeginTrack(int column) const
{
    // True for an untitled zero-width column: such a column cannot be dragged open.
    return GetColumnWidth(column) == 0 && GetColumnText(column).isEmpty();
}

void kestCListCtrl::OnEndTrack(int column)
{
    // A drag that ends at kHideWidth or narrower hides the column fully.
    if (column >= 0 && column < GetColumnCount() && GetColumnWidth(column) <= kHideWidth)
        header()->resizeSection(column, 0);
}

void kestCListCtrl::updateResizeMode(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // A fixed section can neither be dragged nor sized by a double-click.
    const QHeaderView::ResizeMode mode = OnBeginTrack(column) ? QHeaderView::Fixed : QHeaderView::Interactive;
    // The mode is set only when it changes.
    if (header()->sectionResizeMode(column) != mode)
        header()->setSectionResizeMode(column, mode);
}

void kestCListCtrl::headerSectionResized(int column, int, int)
{
    // Only resizes during a press on the header count as the user's drag.
    if (m_bDividerPressed)
        m_nTrackedColumn = column;
    updateResizeMode(column);
}

bool kestCListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A left press on the header begins a possible divider drag; no column is noted yet.
            m_bDividerPressed = true;
            m_nTrackedColumn = -1;
        } else if (event->type() == QEvent::MouseButtonRelease && m_bDividerPressed) {
            // The release ends the drag after the header has taken it.
            const int column = m_nTrackedColumn;
            m_bDividerPressed = false;
            m_nTrackedColumn = -1;
            // The check runs queued, after the header has applied the drag's final width.
            if (column >= 0)
                QMetaObject::invokeMethod(
                    this, [this, column] { OnEndTrack(column); }, Qt::QueuedConnection);
        }
    }
    return QTreeView::eventFilter(watched, event);
}
