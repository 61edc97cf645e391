#pragma once
// The access table of the project page: one row per group, then one per
// user, with a read and a write grant column and the groups each user
// belongs to. The grant cells show resource strings that tell the five
// states apart; the table keeps the states beside them so that the
// inherited grants and the lists to save need no text compares.
//
// A name stands for the first row that carries it, ignoring case, as a
// search from the top finds it: a group and a user of one name resolve to
// the group's row. The server's grants, the member-of column and the
// inherited grants all go there, so the name is sent back once, as read.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class kestCListCtrl;

class kestProjectAccessTable
{
public:
    enum class Grant
    {
        None,
        Read,
        Write,
        InheritedRead,
        InheritedWrite,
    };
    enum : int
    {
        kNameColumn = 0,
        kReadColumn = 1,
        kWriteColumn = 2,
        kMemberOfColumn = 3,
    };

    explicit kestProjectAccessTable(kestCListCtrl* list);

    // The columns, their display order, the colouring and the row images.
    void SetUp();

    // Empties the table with redrawing off; Finish switches it back on.
    void Clear();
    void AddRows(const QStringList& names, bool groups);
    void Finish();
    int GetGroupCount() const { return m_groupCount; }
    int GetRowCount() const { return int(m_names.size()); }
    QString GetName(int row) const { return m_names.value(row); }
    Grant GetGrant(int row) const { return m_grants.value(row, Grant::None); }

    // Member lists per group row; an empty list of lists stands for lists
    // that could not be read (nothing is inherited then).
    void SetMemberLists(const QList<QStringList>& lists);

    // Every row gets no grant, then the names read get explicit read or write.
    void ApplyGrants(const QStringList& readers, const QStringList& writers);
    // The groups of each user row into the member-of column.
    void FillMemberOf();
    void RefreshInheritedAccess();

    // The lists to save: the hidden administrators first, then each name
    // with an explicit grant, each once.
    void Collect(const QStringList& hiddenAdmins, QStringList& readers, QStringList& writers) const;

    // Edits; each answers whether a row changed.
    bool ToggleRead(int row);
    bool ToggleWrite(int row);
    bool MarkRead(int row);
    bool MarkWrite(int row);
    bool ClearMark(int row);
    bool MarkAllRead();
    bool MarkAllWrite();
    bool ClearAllMarks();

    static QString GrantText(Grant grant, int column);

private:
    void setGrant(int row, Grant grant);
    // Runs a one-row edit on every row; whether any row changed.
    bool forEveryRow(bool (kestProjectAccessTable::*edit)(int));
    // The first row of the name, ignoring case; -1 when no row has it.
    int rowOf(const QString& name) const;
    static bool isExplicit(Grant grant) { return grant == Grant::Read || grant == Grant::Write; }

    kestCListCtrl* m_list;
    QStringList m_names;
    QList<Grant> m_grants;
    int m_groupCount = 0;
    QList<QStringList> m_members;
    // Rows by lower-case name, so lookups stay cheap in large vaults.
    QHash<QString, QList<int>> m_rowsByName;
    QString m_texts[5][2];
};
