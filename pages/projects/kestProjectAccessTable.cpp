/*
 * Keeps a grant per row beside a list control. Group rows are added first, then user rows, and
 * each row's Grant drives both grant cells' texts and the row colour through setGrant. A load runs
 * Clear, AddRows for groups then for users, SetMemberLists, ApplyGrants, FillMemberOf, Finish and
 * RefreshInheritedAccess; redrawing is off from Clear until Finish. m_names, m_grants and the
 * model's rows share row indices, and m_rowsByName maps each lower-case name to its rows.
 * Inherited grants are recomputed from the explicit grants of group rows, whose member lists are
 * indexed like those rows.
 */
#include "pages/projects/kestProjectAccessTable.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"

#include <QHeaderView>
#include <QSet>
#include <QStandardItemModel>

namespace {

constexpr unsigned int kReadStringId = 462;
constexpr unsigned int kWriteStringId = 461;
constexpr unsigned int kNoGrantStringId = 463;
constexpr unsigned int kNameStringId = 464;
constexpr unsigned int kMemberOfStringId = 465;
constexpr unsigned int kInheritedWriteStringId = 671;
constexpr unsigned int kInheritedReadStringId = 672;
// Indices into the app's first image list, giving the icon of the name cell.
constexpr int kGroupImage = 0;
constexpr int kUserImage = 1;

// The list control colours rows by this value.
qintptr rowData(kestProjectAccessTable::Grant grant)
{
    // Read and inherited read share value 1, and write and inherited write share 2, so the colour
    // tells only the kind of access; no grant falls through to 3.
    switch (grant) {
    case kestProjectAccessTable::Grant::Read:
    case kestProjectAccessTable::Grant::InheritedRead:
        return 1;
    case kestProjectAccessTable::Grant::Write:
    case kestProjectAccessTable::Grant::InheritedWrite:
        return 2;
    case kestProjectAccessTable::Grant::None:
        break;
    }
    return 3;
}

} // namespace

kestProjectAccessTable::kestProjectAccessTable(kestCListCtrl* list) : m_list(list)
{
    // Caches the text of every state for both grant columns once. The 5 matches the five Grant
    // values; index 0 is the read cell and 1 the write cell, as setGrant reads them.
    for (int grant = 0; grant < 5; ++grant) {
        m_texts[grant][0] = GrantText(Grant(grant), kReadColumn);
        m_texts[grant][1] = GrantText(Grant(grant), kWriteColumn);
    }
}

QString kestProjectAccessTable::GrantText(Grant grant, int column)
{
    // Rows follow the Grant order None, Read, Write, InheritedRead, InheritedWrite; column 0 is
    // the read cell, 1 the write cell. For example, Write gives kNoGrantStringId in the read
    // column and kWriteStringId in the write column, so each state shows its text in one cell at
    // most.
    static const unsigned int ids[5][2] = {
        {kNoGrantStringId, kNoGrantStringId},        {kReadStringId, kNoGrantStringId},
        {kNoGrantStringId, kWriteStringId},          {kInheritedReadStringId, kNoGrantStringId},
        {kNoGrantStringId, kInheritedWriteStringId},
    };
    // Any column but kWriteColumn reads index 0, so asking for the name or member-of column yields
    // the read-cell text.
    return CKestServerAdminApp::LoadString(ids[int(grant)][column == kWriteColumn ? 1 : 0]);
}

void kestProjectAccessTable::SetUp()
{
    m_list->SetColorRows(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->InsertColumn(kNameColumn, CKestServerAdminApp::LoadString(kNameStringId));
    m_list->InsertColumn(kReadColumn, CKestServerAdminApp::LoadString(kReadStringId));
    m_list->InsertColumn(kWriteColumn, CKestServerAdminApp::LoadString(kWriteStringId));
    m_list->InsertColumn(kMemberOfColumn, CKestServerAdminApp::LoadString(kMemberOfStringId));
    // The cast takes the list's model to be a QStandardItemModel; AddRows relies on the same.
    auto* model = static_cast<QStandardItemModel*>(m_list->model());
    // Only the header of the two grant columns is centred here; AddRows centres their cells row by
    // row.
    for (int column : {kReadColumn, kWriteColumn})
        model->setHeaderData(column, Qt::Horizontal, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    // The logical indices stay kNameColumn to kMemberOfColumn for every call on the list; only the
    // displayed order puts the grant columns first.
    m_list->SetColumnOrderArray({kReadColumn, kWriteColumn, kNameColumn, kMemberOfColumn});
}

void kestProjectAccessTable::Clear()
{
    // Redrawing stays off from here until Finish, so a caller must reach Finish on every path
    // after Clear.
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    m_names.clear();
    m_grants.clear();
    m_members.clear();
    m_rowsByName.clear();
    // Group rows are counted from zero again, since the next AddRows with groups starts at row 0.
    m_groupCount = 0;
}

void kestProjectAccessTable::AddRows(const QStringList& names, bool groups)
{
    CKestServerAdminApp* app = KestApp();
    // Without the app object the rows get no icon.
    const QIcon icon = app ? app->m_imageList1.ExtractIcon(groups ? kGroupImage : kUserImage) : QIcon();
    auto* model = static_cast<QStandardItemModel*>(m_list->model());
    for (const QString& name : names) {
        // The new row's index is the count before appending; it matches the model's row index
        // because Clear empties the model and m_names together.
        const int row = int(m_names.size());
        QList<QStandardItem*> cells;
        auto* first = new QStandardItem(icon, name);
        // 3 is what rowData gives for Grant::None, so a fresh row is coloured as ungranted before
        // any setGrant.
        first->setData(qlonglong(3), Qt::UserRole);
        cells << first;
        // Two empty centred cells for read and write, then an empty member-of cell, fill the four
        // columns.
        for (int grantColumns = 0; grantColumns < 2; ++grantColumns) {
            auto* cell = new QStandardItem();
            cell->setTextAlignment(Qt::AlignCenter);
            cells << cell;
        }
        cells << new QStandardItem();
        model->appendRow(cells);
        m_names.append(name);
        m_grants.append(Grant::None);
        // Rows are appended in ascending order, so the first entry under a name is its topmost
        // row; duplicates keep every row.
        m_rowsByName[name.toLower()].append(row);
        // Groups must be added before any user: FillMemberOf and RefreshInheritedAccess take group
        // rows to be rows 0 to m_groupCount-1.
        if (groups)
            ++m_groupCount;
    }
}

void kestProjectAccessTable::Finish()
{
    // Sizes the columns to the filled rows, then ends the span without redrawing that Clear began.
    m_list->AutoSizeColumns(0, 9999, 0, -1);
    m_list->setUpdatesEnabled(true);
}

void kestProjectAccessTable::SetMemberLists(const QList<QStringList>& lists)
{
    // List i belongs to group row i. The loops that read them stop at the smaller of the group
    // count and the list count, so an empty set makes every group pass nothing on.
    m_members = lists;
}

void kestProjectAccessTable::setGrant(int row, Grant grant)
{
    // row must be in range; every caller either loops below GetRowCount or checks first.
    m_grants[row] = grant;
    m_list->SetItemText(row, kReadColumn, m_texts[int(grant)][0]);
    m_list->SetItemText(row, kWriteColumn, m_texts[int(grant)][1]);
    // This row data is the value the list colours by.
    m_list->SetItemData(row, rowData(grant));
}

int kestProjectAccessTable::rowOf(const QString& name) const
{
    // Rows are added in table order, so the first of a name is the topmost.
    const auto found = m_rowsByName.constFind(name.toLower());
    return found == m_rowsByName.cend() || found->isEmpty() ? -1 : found->first();
}

void kestProjectAccessTable::ApplyGrants(const QStringList& readers, const QStringList& writers)
{
    // Every row, inherited ones included, starts from no grant, so nothing from an earlier project
    // survives.
    for (int row = 0; row < GetRowCount(); ++row)
        setGrant(row, Grant::None);
    for (const QString& name : readers)
        if (const int row = rowOf(name); row >= 0)
            setGrant(row, Grant::Read);
    // Writers are applied after readers, so a name in both ends as Write: readers {Dev} and
    // writers {dev} leave Dev's row at Write. Names without a row are ignored.
    for (const QString& name : writers)
        if (const int row = rowOf(name); row >= 0)
            setGrant(row, Grant::Write);
}

void kestProjectAccessTable::FillMemberOf()
{
    // One empty list per row, so rows in no group get an empty cell and any older text is
    // replaced.
    QList<QStringList> memberOf(GetRowCount());
    // Only group rows that have a member list take part. A member goes to its first row, so a name
    // shared by a group and a user lands on the group. Groups are visited in row order, which
    // fixes the order within each cell.
    for (int group = 0; group < m_groupCount && group < m_members.size(); ++group)
        for (const QString& member : m_members[group])
            if (const int row = rowOf(member); row >= 0)
                memberOf[row].append(m_names[group]);
    for (int row = 0; row < GetRowCount(); ++row)
        m_list->SetItemText(row, kMemberOfColumn, memberOf[row].join(QStringLiteral(", ")));
}

void kestProjectAccessTable::RefreshInheritedAccess()
{
    // The caller's redraw state is put back at the end, so this works both inside a
    // Clear-to-Finish span and after it.
    const bool updates = m_list->updatesEnabled();
    m_list->setUpdatesEnabled(false);
    // Inherited grants are dropped first and rebuilt from scratch, so removing a group's grant
    // also removes what its members inherited.
    for (int row = 0; row < GetRowCount(); ++row)
        if (m_grants[row] == Grant::InheritedRead || m_grants[row] == Grant::InheritedWrite)
            setGrant(row, Grant::None);
    for (int group = 0; group < m_groupCount && group < m_members.size(); ++group) {
        // Only an explicit grant on a group row is passed on. A group that only inherits passes
        // nothing, so inheritance reaches one level: group A with Write gives member group B
        // InheritedWrite, and B's members get nothing from it.
        const Grant passed = m_grants[group];
        if (passed != Grant::Read && passed != Grant::Write)
            continue;
        for (const QString& member : m_members[group]) {
            const int row = rowOf(member);
            if (row < 0)
                continue;
            const Grant current = m_grants[row];
            // Inherited write wins over inherited read whatever the order
            // of the groups; an explicit grant is never changed.
            if (passed == Grant::Write && (current == Grant::None || current == Grant::InheritedRead))
                setGrant(row, Grant::InheritedWrite);
            else if (passed == Grant::Read && current == Grant::None)
                setGrant(row, Grant::InheritedRead);
        }
    }
    m_list->setUpdatesEnabled(updates);
}

void kestProjectAccessTable::Collect(const QStringList& hiddenAdmins, QStringList& readers,
                                     QStringList& writers) const
{
    // Hidden administrators open both lists and are kept whatever the table shows.
    readers = hiddenAdmins;
    writers = hiddenAdmins;
    QSet<QString> inRead;
    QSet<QString> inWrite;
    // Keys are lower-case, so a row whose name differs only in case from one already listed is
    // skipped: hidden Admin keeps a row named admin with Read out of readers.
    for (const QString& name : hiddenAdmins) {
        inRead.insert(name.toLower());
        inWrite.insert(name.toLower());
    }
    for (int row = 0; row < GetRowCount(); ++row) {
        const QString key = m_names[row].toLower();
        // Only explicit grants are saved. A Write row goes to writers alone, and inherited grants
        // are left to the group lists.
        if (m_grants[row] == Grant::Read && !inRead.contains(key)) {
            inRead.insert(key);
            readers.append(m_names[row]);
        } else if (m_grants[row] == Grant::Write && !inWrite.contains(key)) {
            inWrite.insert(key);
            writers.append(m_names[row]);
        }
    }
}

bool kestProjectAccessTable::ToggleRead(int row)
{
    // Any out-of-range row, -1 included, changes nothing and answers false.
    if (row < 0 || row >= GetRowCount())
        return false;
    // Any state but Read becomes Read, so toggling a Write or inherited row makes it explicit
    // Read.
    setGrant(row, m_grants[row] == Grant::Read ? Grant::None : Grant::Read);
    return true;
}

bool kestProjectAccessTable::ToggleWrite(int row)
{
    if (row < 0 || row >= GetRowCount())
        return false;
    // Likewise any state but Write becomes Write; a Read row is replaced by Write rather than
    // keeping both.
    setGrant(row, m_grants[row] == Grant::Write ? Grant::None : Grant::Write);
    return true;
}

bool kestProjectAccessTable::MarkRead(int row)
{
    // A row already at Read is no change; Write or an inherited grant is replaced by Read.
    if (row < 0 || row >= GetRowCount() || m_grants[row] == Grant::Read)
        return false;
    setGrant(row, Grant::Read);
    return true;
}

bool kestProjectAccessTable::MarkWrite(int row)
{
    if (row < 0 || row >= GetRowCount() || m_grants[row] == Grant::Write)
        return false;
    setGrant(row, Grant::Write);
    return true;
}

bool kestProjectAccessTable::ClearMark(int row)
{
    // Only explicit grants are cleared; an inherited grant stays, since it comes from a group row.
    if (row < 0 || row >= GetRowCount() || !isExplicit(m_grants[row]))
        return false;
    setGrant(row, Grant::None);
    return true;
}

bool kestProjectAccessTable::forEveryRow(bool (kestProjectAccessTable::*edit)(int))
{
    bool changed = false;
    // |= evaluates every edit, so all rows are visited even after one has changed.
    for (int row = 0; row < GetRowCount(); ++row)
        changed |= (this->*edit)(row);
    return changed;
}

bool kestProjectAccessTable::MarkAllRead()
{
    return forEveryRow(&kestProjectAccessTable::MarkRead);
}

bool kestProjectAccessTable::MarkAllWrite()
{
    return forEveryRow(&kestProjectAccessTable::MarkWrite);
}

bool kestProjectAccessTable::ClearAllMarks()
{
    return forEveryRow(&kestProjectAccessTable::ClearMark);
}
