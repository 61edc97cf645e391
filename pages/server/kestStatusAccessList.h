#pragma once
// The rows of a status's access list without the window: every group, then
// every user, each with its read and write column and, for users, the
// groups that list them. Explicit marks are the status's exceptions;
// inherited marks show what a user gets from a marked group and are never
// stored. The workflow page draws these rows in its list control.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct kestStatusEditRecord;

class kestStatusAccessList
{
public:
    enum class Mark
    {
        None,
        Explicit,
        Inherited,
    };
    // The list item data of a row: its colour in the list.
    enum : int
    {
        kReadData = 1,
        kWriteData = 2,
        kNoMarkData = 3,
    };

    // Rows for the groups, then the users; members holds one list per group
    // (fewer lists than groups: those groups have no members).
    void Fill(const QStringList& groups, const QStringList& users, const QList<QStringList>& members);

    int RowCount() const { return int(m_rows.size()); }
    int GroupCount() const { return m_groupCount; }
    QString Name(int row) const { return m_rows[row].name; }
    QString GroupsText(int row) const { return m_rows[row].groups; }
    Mark ReadMark(int row) const { return m_rows[row].read; }
    Mark WriteMark(int row) const { return m_rows[row].write; }
    int ItemData(int row) const;
    // The first row of that name without regard to case; -1 when none.
    int FindRow(const QString& name) const;

    // Shows the exceptions of the record's restricted sides as explicit
    // marks (names without a row are passed over), then recomputes.
    void ShowRecord(kestStatusEditRecord* record);
    // Recomputes the inherited marks and, with a record, rebuilds the
    // exception list of each restricted side from the explicit marks.
    void UpdateAccessMarks(kestStatusEditRecord* record);
    // While set, a rebuilt exception list keeps the names that have no row:
    // the rows were not all read, so a missing row says nothing of a name.
    void SetKeepUnlisted(bool keep) { m_bKeepUnlisted = keep; }
    // A side with an explicit mark becomes restricted: a mark set by hand is
    // an exception to a restriction. A side without one keeps its flag.
    void RestrictMarkedSides(kestStatusEditRecord* record) const;

    // The changes a user makes; each says whether anything changed.
    bool SetRead(int row);
    bool SetWrite(int row);
    bool Clear(int row);
    // A click on the read or the write column always changes the row.
    void ToggleRead(int row);
    void ToggleWrite(int row);

private:
    struct Row
    {
        QString name;
        QString groups;
        Mark read = Mark::None;
        Mark write = Mark::None;
    };
    QList<Row> m_rows;
    int m_groupCount = 0;
    // The member rows of each group, found once when the rows are built.
    QList<QList<int>> m_memberRows;
    QHash<QString, int> m_index;
    bool m_bKeepUnlisted = false;
};
