#pragma once
// The documents of the test vault: each with its project, owner, revisions
// (record, status, stamps, preview and viewer data, associated files),
// history, attachments and the revisions deleted to the archive; plus the
// vault-wide values the request port reports (tree update mode, progress of
// a long operation, folders the vault may not use). Every member takes the
// one mutex.

#include "testvault/TestVaultDocumentRecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

struct TestVaultRevision
{
    // Name, flags, access, properties and configurations as request 92 sends them.
    TestVaultDocRev Record;
    QString Status;
    qint32 UpdateStamp = 1;
    // The CAD version the revision was saved with.
    qint32 TavrinVersion = 0;
    qint64 SavedTime = 0;
    QString ModifiedDateTime;
    qint32 PreviewType = 0;
    QByteArray Preview;
    QByteArray ViewerData;
    // Extensions of the files kept beside the revision, without the dot.
    QStringList AssociatedExtensions;
    // While archived: the place the revision was deleted from, and the
    // folder of the archive that keeps it.
    qint32 ArchivedAt = 0;
    QString ArchiveFolder;

    QString Name() const { return Record.Rev; }
};

struct TestVaultDocument
{
    QString Name;
    // The project's name, or the path of project names from the top.
    QString Project;
    QString Owner;
    QString Number;
    QString Description;
    qint32 ItemType = 0;
    qint64 CreatedTime = 0;
    // Oldest first; the last is the latest revision.
    QList<TestVaultRevision> Revisions;
    QList<TestVaultHistoryEntry> History;
    // The documents attached to this one.
    QStringList Attachments;
    // Revisions deleted to the archive, restorable.
    QList<TestVaultRevision> Archived;
    // Kept without revisions of its own (toolbox parts): the admin port lists
    // such a document as unused while no document references it.
    bool NonRevManaged = false;
    // Where a library document was checked in: its library kind and the
    // sub-folder below its library project the client named.
    qint32 LibraryKind = 0;
    QString LibrarySubFolder;
    // A state (0 to 4) the vault's tree gives the document's nodes. It
    // decides nothing the vault does with the document.
    qint32 TreeState = 0;

    // The revision of that name without regard to case, the latest for an
    // empty name; null when none.
    const TestVaultRevision* FindRevision(const QString& name) const;
    TestVaultRevision* FindRevision(const QString& name);
    // Whether the latest revision's configurations list this document among
    // their references.
    bool References(const QString& document) const;
    // A line of the history, stamped now.
    void AddHistory(const QString& user, const QString& action, const QString& note = QString());
};

struct TestVaultVaultStatus
{
    qint32 Request = 0;
    QString Value;
    qint32 Pos = 0;
    qint32 MaxPos = 0;
    qint32 Err = 0;
    QString Message;
};

class TestVaultDocuments
{
public:
    // The server's reply codes for documents (the unknown document and
    // revision as the admin port answers them).
    static constexpr qint32 kInvalidRequest = 13;
    static constexpr qint32 kUnknownItem = 22;
    static constexpr qint32 kDocumentInUse = 101;
    static constexpr qint32 kDocumentExists = 105;
    static constexpr qint32 kUnknownRevision = 340;
    static constexpr qint32 kUnknownDocument = 341;

    // kDocumentExists when the name is taken (without regard to case).
    qint32 AddDocument(const TestVaultDocument& document);
    bool FindDocument(const QString& name, TestVaultDocument* document) const;
    QList<TestVaultDocument> Documents() const;
    // Runs change on the whole list under the lock; its code is returned.
    // A refusal leaves the list as it was, which costs a copy of it: for a
    // change of one document, ChangeDocument is the cheap way.
    qint32 Update(const std::function<qint32(QList<TestVaultDocument>&)>& change);
    // Runs change on a copy of the one document of that name (a new one
    // named so when there is none and create is set; change sees created
    // true then) and keeps it when the code is 0. kUnknownDocument when
    // there is none and create is clear. Costs one document, not the list,
    // so a run of thousands of check-ins stays linear.
    qint32 ChangeDocument(const QString& name, bool create,
                          const std::function<qint32(TestVaultDocument&, bool created)>& change);
    // Appends the documents, all or none: kDocumentExists when a name is
    // taken already or twice among them (without regard to case).
    qint32 AddDocuments(const QList<TestVaultDocument>& documents);
    void Clear();

    static int IndexOf(const QList<TestVaultDocument>& documents, const QString& name);

    // A document and one of its revisions, as deletions and restores name them.
    using RevisionTarget = QPair<QString, QString>;
    // The lists of a deletion or a restore hold batches: a document's name,
    // the number of its revisions as decimal text, then their names, batch
    // after batch. kInvalidRequest for a batch cut short or a count that is
    // no number.
    static qint32 ParseBatches(const QStringList& list, QList<RevisionTarget>* targets);
    // Where the archive under root keeps a revision.
    static QString ArchiveFolder(const QString& root, const QString& document, const QString& revision);
    // Deletes the revisions into the archive under root, or brings them back
    // to their old places; all or nothing, in the user's name. A document
    // that allowed does not list (when given) counts as unknown. A revision
    // whose archive folder is missing stays archived and its folder is
    // reported in missing.
    qint32 ArchiveRevisions(const QList<RevisionTarget>& targets, const QStringList* allowed,
                            const QString& root, const QString& user);
    qint32 RestoreRevisions(const QList<RevisionTarget>& targets, const QStringList* allowed,
                            const QString& user, QStringList* missing);
    // The documents whose latest revision references name, in vault order.
    static QStringList WhereUsed(const QList<TestVaultDocument>& documents, const QString& name);

    // Request 80 sets it, 81 reads it; 1 until set.
    qint32 TreeUpdateMode() const;
    void SetTreeUpdateMode(qint32 mode);

    // The progress reports request 85 hands out in order; the last one is
    // repeated. Empty: no operation is running (Request 0).
    void SetVaultStatusSequence(const QList<TestVaultVaultStatus>& sequence);
    TestVaultVaultStatus NextVaultStatus();

    // Folders request 86 answers as not usable (compared without regard to case).
    void SetRefusedDirectories(const QStringList& folders);
    bool CanUseDirectory(const QString& folder) const;

    // Archive folders that are gone: their revisions cannot be restored.
    void SetMissingDirectories(const QStringList& folders);
    QStringList MissingDirectories() const;

    // The revision text of a working copy (request 84's WorkingCopy flag).
    void SetWorkingCopyName(const QString& name);
    QString WorkingCopyName() const;

private:
    static QString key(const QString& name) { return name.toCaseFolded(); }
    // Under the lock: the position of the name, from the index (rebuilt
    // after a change of the whole list).
    int indexOf(const QString& name) const;

    mutable std::mutex m_mutex;
    QList<TestVaultDocument> m_documents;
    // Case-folded name to position in m_documents; valid unless stale.
    mutable QHash<QString, int> m_index;
    mutable bool m_indexStale = false;
    qint32 m_treeUpdateMode = 1;
    QList<TestVaultVaultStatus> m_vaultStatus;
    QStringList m_refused;
    QStringList m_missing;
    QString m_workingCopy = QStringLiteral("WIP");
};
