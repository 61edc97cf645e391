/*
 * Holds the grid's cells as a vector of rows, each a vector of cells, addressed from 1, with row 0
 * standing for the header row kept apart in m_header. Cells without a look of their own share one
 * plain look, and a range styled at once shares one copy. Views see only the first m_announced
 * rows: appends made under SetBatchAppends are stored at once but announced later by a single
 * queued AnnounceRows, so every structural change calls AnnounceRows first to keep the view's row
 * count and the stored rows in step. Column moves, sorts and large row-set removals reset the
 * model instead of reporting each change, and the header-id lookup is rebuilt lazily after
 * anything that can change header item data.
 */
#include "app/controls/CGridModel.h"

#include <algorithm>
#include <utility>

Qt::PenStyle CGridPen::PenStyle() const
{
    // Any style value outside the five listed ones draws no line.
    switch (style) {
    case kSolid:
        return Qt::SolidLine;
    case kDash:
        return Qt::DashLine;
    case kDot:
        return Qt::DotLine;
    case kDashDot:
        return Qt::DashDotLine;
    case kDashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::NoPen;
    }
}

bool CGridLook::HasOwnEdges() const
{
    // A look has its own edges when it sets a frame or any one of its border pens, even if every
    // other border is unset.
    return frame != kFrameNone ||
           std::any_of(borders.begin(), borders.end(), [](const std::optional<CGridPen>& pen) { return pen.has_value(); });
}

// m_plain is what GetLook returns for a missing cell or one with no look, so it can always hand
// back a reference.
CGridModel::CGridModel(QObject* parent) : QAbstractTableModel(parent), m_plain(QSharedPointer<CGridLook>::create())
{
}

void CGridModel::SetRowCount(ROWCOL rows)
{
    // Rows appended in a batch are announced first so the insert or remove range starts from the
    // count the views already know.
    AnnounceRows();
    const ROWCOL now = GetRowCount();
    if (rows > now) {
        beginInsertRows(QModelIndex(), int(now), int(rows) - 1);
        // New rows get as many cells as the header has columns.
        m_rows.resize(rows, Row(m_header.size()));
        m_announced = rows;
        endInsertRows();
    } else if (rows < now) {
        beginRemoveRows(QModelIndex(), int(rows), int(now) - 1);
        m_rows.resize(rows);
        m_announced = rows;
        endRemoveRows();
    }
}

void CGridModel::SetBatchAppends(bool on)
{
    if (!on)
        AnnounceRows();
    m_batchAppends = on;
}

void CGridModel::AnnounceRows()
{
    // Cleared first so the next batched append queues a fresh call. Example: 10 rows announced and
    // 25 stored announces rows 10 to 24 (0-based) and sets m_announced to 25.
    m_announceQueued = false;
    const ROWCOL now = GetRowCount();
    if (m_announced >= now)
        return;
    beginInsertRows(QModelIndex(), int(m_announced), int(now) - 1);
    m_announced = now;
    endInsertRows();
}

void CGridModel::AppendRows(ROWCOL count, const std::function<void(ROWCOL, ROWCOL, CellInit&)>& fill)
{
    // fill receives each new cell's 1-based row and column and sets its value, item data and look
    // through CellInit.
    if (count == 0)
        return;
    const ROWCOL now = GetRowCount();
    const ROWCOL cols = GetColCount();
    // Room for a range at once, still growing by doubling for single rows.
    if (m_rows.capacity() < size_t(now) + count)
        m_rows.reserve(std::max(size_t(now) + count, 2 * m_rows.capacity()));
    auto append = [&] {
        for (ROWCOL row = now + 1; row <= now + count; ++row) {
            Row cells(cols);
            for (ROWCOL col = 1; col <= cols; ++col) {
                CellInit init;
                fill(row, col, init);
                cells[col - 1] = Cell{std::move(init.value), init.itemData, std::move(init.look)};
            }
            m_rows.push_back(std::move(cells));
        }
    };
    if (!m_batchAppends) {
        // Earlier batched rows must be announced before this range, or it would start past rows
        // the views have not heard of.
        AnnounceRows();
        beginInsertRows(QModelIndex(), int(now), int(now + count) - 1);
        append();
        m_announced = GetRowCount();
        endInsertRows();
        return;
    }
    append();
    // However many batched appends come before the event loop runs, only one announcement is
    // queued.
    if (!m_announceQueued) {
        m_announceQueued = true;
        QMetaObject::invokeMethod(this, &CGridModel::AnnounceRows, Qt::QueuedConnection);
    }
}

void CGridModel::SetColCount(ROWCOL cols)
{
    AnnounceRows();
    const ROWCOL now = GetColCount();
    if (cols == now)
        return;
    if (cols > now)
        beginInsertColumns(QModelIndex(), int(now), int(cols) - 1);
    else
        beginRemoveColumns(QModelIndex(), int(cols), int(now) - 1);
    m_header.resize(cols);
    // Header item data moves with the resized columns, so the id-to-column cache must be rebuilt.
    m_headerColumnsStale = true;
    for (Row& row : m_rows)
        row.resize(cols);
    if (cols > now)
        endInsertColumns();
    else
        endRemoveColumns();
}

bool CGridModel::IsValidCell(ROWCOL row, ROWCOL col) const
{
    // Row 0, the header, counts as valid for any column in range.
    return row <= GetRowCount() && col >= 1 && col <= GetColCount();
}

CGridModel::Cell* CGridModel::cell(ROWCOL row, ROWCOL col)
{
    // Whoever asks for a header cell to write may change its item data.
    if (row == 0)
        m_headerColumnsStale = true;
    return const_cast<Cell*>(std::as_const(*this).cell(row, col));
}

const CGridModel::Cell* CGridModel::cell(ROWCOL row, ROWCOL col) const
{
    if (!IsValidCell(row, col))
        return nullptr;
    return row == 0 ? &m_header[col - 1] : &m_rows[row - 1][col - 1];
}

ROWCOL CGridModel::HeaderColumnOf(quintptr itemData) const
{
    // Ids below kSmallHeaderIds go into a vector indexed by id, larger ones into a hash; an id no
    // header carries gives 0.
    if (m_headerColumnsStale) {
        m_headerColumns.clear();
        m_smallHeaderColumns.assign(kSmallHeaderIds, 0);
        // Walking from the last column to the first lets the leftmost of two headers with the same
        // id be written last and win.
        for (ROWCOL col = GetColCount(); col >= 1; --col) {
            const quintptr id = m_header[col - 1].itemData;
            if (id < kSmallHeaderIds)
                m_smallHeaderColumns[id] = col;
            else
                m_headerColumns.insert(id, col);
        }
        m_headerColumnsStale = false;
    }
    return itemData < kSmallHeaderIds ? m_smallHeaderColumns[itemData] : m_headerColumns.value(itemData, 0);
}

CGridStyle CGridModel::GetStyle(ROWCOL row, ROWCOL col) const
{
    CGridStyle style;
    // A cell out of range yields a default-constructed style.
    if (const Cell* c = cell(row, col)) {
        style.value = c->value;
        style.itemData = c->itemData;
        style.look = GetLook(row, col);
    }
    return style;
}

QString CGridModel::GetValue(ROWCOL row, ROWCOL col) const
{
    const Cell* c = cell(row, col);
    return c ? c->value : QString();
}

quintptr CGridModel::GetItemData(ROWCOL row, ROWCOL col) const
{
    const Cell* c = cell(row, col);
    return c ? c->itemData : 0;
}

const CGridLook& CGridModel::GetLook(ROWCOL row, ROWCOL col) const
{
    const Cell* c = cell(row, col);
    return c && c->look ? *c->look : *m_plain;
}

void CGridModel::SetStyleRange(const CGridRange& range, const CGridStyle& style)
{
    // One shared look for the whole range rather than a copy per cell.
    const auto look = QSharedPointer<const CGridLook>::create(style.look);
    // The range is clipped to the existing rows and columns; a top of 0 includes the header row
    // and left is raised to 1.
    for (ROWCOL row = range.top; row <= range.bottom && row <= GetRowCount(); ++row) {
        for (ROWCOL col = std::max<ROWCOL>(range.left, 1); col <= range.right && col <= GetColCount(); ++col) {
            Cell* c = cell(row, col);
            c->value = style.value;
            c->itemData = style.itemData;
            c->look = look;
        }
    }
    cellsChanged(range);
}

void CGridModel::SetValue(ROWCOL row, ROWCOL col, const QString& value)
{
    if (Cell* c = cell(row, col)) {
        c->value = value;
        cellsChanged(CGridRange(row, col));
    }
}

void CGridModel::SetItemData(ROWCOL row, ROWCOL col, quintptr data)
{
    // Item data is not shown, so no change is reported.
    if (Cell* c = cell(row, col))
        c->itemData = data;
}

void CGridModel::cellsChanged(const CGridRange& range)
{
    AnnounceRows();
    // The header part of the range is reported as header data, the body part clipped to rows from
    // 1. Example: top 0, bottom 3 reports header columns and rows 1 to 3.
    if (range.top == 0)
        emit headerDataChanged(Qt::Horizontal, int(std::max<ROWCOL>(range.left, 1)) - 1,
                               int(std::min(range.right, GetColCount())) - 1);
    const ROWCOL top = std::max<ROWCOL>(range.top, 1);
    const ROWCOL bottom = std::min(range.bottom, GetRowCount());
    const ROWCOL left = std::max<ROWCOL>(range.left, 1);
    const ROWCOL right = std::min(range.right, GetColCount());
    // Nothing is emitted when the clipped body is empty, as for a header-only range.
    if (top <= bottom && left <= right)
        emit dataChanged(IndexOf(top, left), IndexOf(bottom, right));
}

void CGridModel::MoveCols(ROWCOL from, ROWCOL to, ROWCOL dest)
{
    const ROWCOL count = GetColCount();
    // Invalid blocks, a destination out of range, or dest equal to from leave the columns as they
    // are.
    if (from < 1 || to < from || to > count || dest < 1 || dest > count || dest == from)
        return;
    AnnounceRows();
    const ROWCOL width = to - from + 1;
    // The block lands at dest counted in the order after its removal.
    const ROWCOL landing = std::min(dest, count - width + 1);
    auto move = [&](Row& row) {
        Row block(std::make_move_iterator(row.begin() + (from - 1)), std::make_move_iterator(row.begin() + to));
        row.erase(row.begin() + (from - 1), row.begin() + to);
        row.insert(row.begin() + (landing - 1), std::make_move_iterator(block.begin()),
                   std::make_move_iterator(block.end()));
    };
    // A reset is cheaper for the view than a move of 100,000 rows' worth of
    // persistent state; the grid puts its column state back afterwards.
    beginResetModel();
    // The header row moves with every data row so each cell stays under its header.
    move(m_header);
    m_headerColumnsStale = true;
    for (Row& row : m_rows)
        move(row);
    endResetModel();
}

bool CGridModel::RemoveRows(ROWCOL from, ROWCOL to)
{
    // Returns false and changes nothing for an empty or out-of-range span; bounds are inclusive.
    if (from < 1 || to < from || to > GetRowCount())
        return false;
    AnnounceRows();
    beginRemoveRows(QModelIndex(), int(from) - 1, int(to) - 1);
    m_rows.erase(m_rows.begin() + (from - 1), m_rows.begin() + to);
    m_announced = GetRowCount();
    endRemoveRows();
    return true;
}

bool CGridModel::RemoveRowSet(const QList<ROWCOL>& rows)
{
    // The rows must be in range, strictly ascending and without duplicates, or nothing is removed
    // and false is returned.
    if (rows.isEmpty() || rows.front() < 1 || rows.back() > GetRowCount())
        return false;
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (rows[i] <= rows[i - 1])
            return false;
    QList<std::pair<ROWCOL, ROWCOL>> runs;
    // Adjacent row numbers merge into runs; example: 3, 4, 5, 9 becomes (3, 5) and (9, 9).
    for (const ROWCOL row : rows) {
        if (!runs.isEmpty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.append({row, row});
    }
    // A few removals keep the views' current cell and scroll place; past
    // that each one would cost a pass over the rows and the views' state.
    constexpr qsizetype kRunsRemovedOneByOne = 16;
    if (runs.size() <= kRunsRemovedOneByOne) {
        // Removed from the last run to the first so the earlier runs' row numbers still point at
        // the same rows.
        for (auto run = runs.crbegin(); run != runs.crend(); ++run)
            RemoveRows(run->first, run->second);
        return true;
    }
    AnnounceRows();
    beginResetModel();
    std::size_t kept = 0;
    qsizetype next = 0;
    // One compaction pass: because rows is ascending, next only moves forward, and each kept row
    // slides down to kept.
    for (std::size_t at = 0; at < m_rows.size(); ++at) {
        if (next < rows.size() && rows[next] == ROWCOL(at + 1)) {
            ++next;
            continue;
        }
        if (kept != at)
            m_rows[kept] = std::move(m_rows[at]);
        ++kept;
    }
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(kept), m_rows.end());
    m_announced = GetRowCount();
    endResetModel();
    return true;
}

void CGridModel::SortRows(ROWCOL from, ROWCOL to, ROWCOL col, bool descending,
                          const std::function<int(const QString&, const QString&)>& compare)
{
    // Fewer than two rows or a column out of range sorts nothing; compare returns negative, zero
    // or positive like a string comparison.
    if (from < 1 || to <= from || to > GetRowCount() || col < 1 || col > GetColCount())
        return;
    AnnounceRows();
    const auto first = m_rows.begin() + (from - 1);
    const auto last = m_rows.begin() + to;
    // A reset, as for moved columns: cheaper for the view than a layout
    // change that keeps every persistent index.
    beginResetModel();
    // The keys are sorted side by side with their rows' places and the rows
    // moved once after: a comparison then reads the two texts alone, not
    // the rows they sit in, scattered over memory in a long grid.
    struct Key
    {
        QString value;
        size_t row;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(last - first));
    for (auto row = first; row != last; ++row)
        keys.push_back({(*row)[col - 1].value, size_t(row - first)});
    // A stable sort keeps rows with equal keys in their old order in both directions, since
    // descending tests order > 0 rather than reversing.
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int order = compare(a.value, b.value);
        return descending ? order > 0 : order < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys)
        sorted.push_back(std::move(first[ptrdiff_t(key.row)]));
    std::move(sorted.begin(), sorted.end(), first);
    endResetModel();
}

QModelIndex CGridModel::IndexOf(ROWCOL row, ROWCOL col) const
{
    // Row or column 0, the header, has no model index.
    if (row < 1 || col < 1)
        return QModelIndex();
    // An index of a row the views have not heard of would be refused.
    if (row > m_announced)
        const_cast<CGridModel*>(this)->AnnounceRows();
    return index(int(row) - 1, int(col) - 1);
}

int CGridModel::rowCount(const QModelIndex& parent) const
{
    // Only announced rows are counted, so batched rows stay out of the views until AnnounceRows
    // runs.
    return parent.isValid() ? 0 : int(m_announced);
}

int CGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_header.size());
}

QVariant CGridModel::data(const QModelIndex& index, int role) const
{
    const ROWCOL row = RowOf(index);
    const ROWCOL col = ColOf(index);
    if (!index.isValid() || !IsValidCell(row, col))
        return QVariant();
    const CGridLook& look = GetLook(row, col);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    // A text cut to its column is whole in the tooltip.
    case Qt::ToolTipRole:
        return GetValue(row, col);
    case Qt::TextAlignmentRole:
        // Horizontal and vertical alignment flags are combined into one value.
        return QVariant((look.horizontal | look.vertical).toInt());
    case Qt::BackgroundRole:
        return look.interior.isValid() ? QVariant(look.interior) : QVariant();
    case Qt::ForegroundRole:
        return look.textColor.isValid() ? QVariant(look.textColor) : QVariant();
    default:
        return QVariant();
    }
}

bool CGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only edits are taken; the value goes through SetValue so views are told of the change.
    if (role != Qt::EditRole || !index.isValid())
        return false;
    SetValue(RowOf(index), ColOf(index), value.toString());
    return true;
}

Qt::ItemFlags CGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const CGridLook& look = GetLook(RowOf(index), ColOf(index));
    // A disabled look gives no flags at all, so the cell is neither selectable nor editable;
    // read-only cells stay selectable.
    if (!look.enabled)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!look.readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant CGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || ROWCOL(section) >= GetColCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_header[section].value;
    if (role == Qt::TextAlignmentRole) {
        const CGridLook& look = GetLook(0, ROWCOL(section) + 1);
        return QVariant((look.horizontal | look.vertical).toInt());
    }
    return QVariant();
}
