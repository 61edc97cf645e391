/*
 * Keeps a status's access-list rows without any window. Fill builds one row per group and then one
 * per user, a case-folded name index, and the member rows of each group. ShowRecord turns the
 * exceptions of the record's restricted sides into explicit marks. UpdateAccessMarks then derives
 * the inherited marks from marked groups and writes the explicit marks back into the record. The
 * Set, Clear and Toggle methods change only explicit marks; inherited ones wait for the next
 * UpdateAccessMarks call.
 */
#include "pages/server/kestStatusAccessList.h"

#include "pages/server/kestStatusEditRecord.h"

void kestStatusAccessList::Fill(const QStringList& groups, const QStringList& users,
                                const QList<QStringList>& members)
{
    m_rows.clear();
    m_index.clear();
    m_memberRows.clear();
    m_groupCount = int(groups.size());
    // Rows below m_groupCount are groups and the rest are users; both use the same index.
    m_rows.reserve(groups.size() + users.size());
    for (const QString& name : groups + users)
        m_rows.append(Row{name, QString(), Mark::None, Mark::None});
    // Inserted from the end, so a name found twice finds its first row.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row)
        m_index.insert(m_rows[row].name.toCaseFolded(), row);

    for (int group = 0; group < m_groupCount; ++group) {
        QList<int> rows;
        if (group < members.size()) {
            for (const QString& member : members[group]) {
                // A member name without a row is dropped. A name that matches a group yields that
                // group's row, and a member listed twice is appended twice, which also repeats the
                // group in its text.
                const int row = FindRow(member);
                if (row < 0)
                    continue;
                rows.append(row);
                QString& text = m_rows[row].groups;
                if (!text.isEmpty())
                    text += QStringLiteral(", ");
                text += groups[group];
            }
        }
        // One entry is appended for every group, even one with no member list, so
        // m_memberRows[group] exists for each group UpdateAccessMarks visits.
        m_memberRows.append(rows);
    }
}

int kestStatusAccessList::FindRow(const QString& name) const
{
    return m_index.value(name.toCaseFolded(), -1);
}

int kestStatusAccessList::ItemData(int row) const
{
    // Any read mark, explicit or inherited, decides the colour before the write mark is looked at.
    if (m_rows[row].read != Mark::None)
        return kReadData;
    if (m_rows[row].write != Mark::None)
        return kWriteData;
    return kNoMarkData;
}

void kestStatusAccessList::ShowRecord(kestStatusEditRecord* record)
{
    // Every mark is cleared first, so nothing shown for an earlier record survives.
    for (Row& row : m_rows)
        row.read = row.write = Mark::None;
    // A side that is not restricted has no exceptions that count: a list
    // the rule still carries for it is not shown (and not lost).
    if (record && record->readRestricted) {
        for (const QString& name : record->readExceptions)
            if (const int row = FindRow(name); row >= 0)
                m_rows[row].read = Mark::Explicit;
    }
    if (record && record->writeRestricted) {
        for (const QString& name : record->writeExceptions) {
            if (const int row = FindRow(name); row >= 0) {
                m_rows[row].write = Mark::Explicit;
                // A name in both lists ends up marked write only, because this pass runs second
                // and clears the read mark.
                m_rows[row].read = Mark::None;
            }
        }
    }
    UpdateAccessMarks(record);
}

void kestStatusAccessList::UpdateAccessMarks(kestStatusEditRecord* record)
{
    for (Row& row : m_rows) {
        // Only inherited marks are reset; explicit marks stay as they are.
        if (row.read == Mark::Inherited)
            row.read = Mark::None;
        if (row.write == Mark::Inherited)
            row.write = Mark::None;
    }
    // A write-marked group wins over a read-marked one whatever their order:
    // a later read group finds the write column taken, a later write group
    // replaces an inherited read mark. Explicit marks are never overwritten.
    for (int group = 0; group < m_groupCount; ++group) {
        // Only group rows pass marks on. Example: if an earlier group gave member U an inherited
        // read mark and group G is marked write, U has no write mark and no explicit read, so U
        // gets an inherited write mark and loses the read mark.
        if (m_rows[group].write == Mark::Explicit) {
            for (int row : m_memberRows[group]) {
                Row& member = m_rows[row];
                if (member.write == Mark::None && member.read != Mark::Explicit) {
                    member.write = Mark::Inherited;
                    member.read = Mark::None;
                }
            }
        } else if (m_rows[group].read == Mark::Explicit) {
            for (int row : m_memberRows[group]) {
                Row& member = m_rows[row];
                if (member.read == Mark::None && member.write == Mark::None)
                    member.read = Mark::Inherited;
            }
        }
    }
    if (!record)
        return;
    // Only a restricted side's list is what the rows show.
    const auto listed = [this](const QString& name) { return !m_bKeepUnlisted || FindRow(name) >= 0; };
    if (record->readRestricted)
        record->readExceptions.removeIf(listed);
    if (record->writeRestricted)
        record->writeExceptions.removeIf(listed);
    // Rows are visited in order, so the rebuilt names follow the kept unlisted ones: groups first,
    // then users.
    for (const Row& row : m_rows) {
        if (row.read == Mark::Explicit) {
            if (record->readRestricted)
                record->readExceptions.append(row.name);
        } else if (row.write == Mark::Explicit && record->writeRestricted) {
            record->writeExceptions.append(row.name);
        }
    }
}

void kestStatusAccessList::RestrictMarkedSides(kestStatusEditRecord* record) const
{
    if (!record)
        return;
    // Flags are only ever raised here, never lowered.
    for (const Row& row : m_rows) {
        if (row.read == Mark::Explicit)
            record->readRestricted = 1;
        else if (row.write == Mark::Explicit)
            record->writeRestricted = 1;
    }
}

bool kestStatusAccessList::SetRead(int row)
{
    Row& r = m_rows[row];
    // Returns false when the row already has an explicit read mark, because nothing changes.
    if (r.read == Mark::Explicit)
        return false;
    r.read = Mark::Explicit;
    r.write = Mark::None;
    return true;
}

bool kestStatusAccessList::SetWrite(int row)
{
    Row& r = m_rows[row];
    if (r.write == Mark::Explicit)
        return false;
    r.write = Mark::Explicit;
    r.read = Mark::None;
    return true;
}

bool kestStatusAccessList::Clear(int row)
{
    Row& r = m_rows[row];
    if (r.read != Mark::Explicit && r.write != Mark::Explicit)
        return false;
    r.read = r.write = Mark::None;
    return true;
}

void kestStatusAccessList::ToggleRead(int row)
{
    // Removing an explicit read mark leaves the write mark as it was; setting one clears the write
    // mark through SetRead.
    if (m_rows[row].read == Mark::Explicit)
        m_rows[row].read = Mark::None;
    else
        SetRead(row);
}

void kestStatusAccessList::ToggleWrite(int row)
{
    if (m_rows[row].write == Mark::Explicit)
        m_rows[row].write = Mark::None;
    else
        SetWrite(row);
}
