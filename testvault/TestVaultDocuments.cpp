/*
 * Keeps the vault's documents behind one mutex with a lazily rebuilt name index, and offers
 * lookups, whole-list and single-document changes, and the archiving and restoring of revisions.
 * Each TestVaultDocuments method that touches members takes m_mutex, and indexOf relies on it
 * being held. Update and ChangeDocument apply a change to a copy and keep it only when the change
 * returns 0, so a refusal leaves the vault untouched. Update marks the index stale, while
 * ChangeDocument keeps it current unless a rename occurred. Static helpers parse revision batches,
 * build archive paths and search plain lists.
 */
#include "testvault/TestVaultDocuments.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {

// Serves both FindRevision overloads: an empty name means the last, latest revision, otherwise the
// first name matching ignoring case; an empty list gives null.
template <class List, class Self> auto findRevision(List& revisions, const QString& name) -> Self*
{
    if (revisions.isEmpty())
        return nullptr;
    if (name.isEmpty())
        return &revisions.last();
    for (Self& rev : revisions) {
        if (rev.Record.Rev.compare(name, Qt::CaseInsensitive) == 0)
            return &rev;
    }
    return nullptr;
}

bool listsName(const TestVaultItemList& items, const QString& name)
{
    return std::any_of(items.begin(), items.end(), [&](const TestVaultItem& item) {
        return item.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

const TestVaultRevision* TestVaultDocument::FindRevision(const QString& name) const
{
    return findRevision<const QList<TestVaultRevision>, const TestVaultRevision>(Revisions, name);
}

TestVaultRevision* TestVaultDocument::FindRevision(const QString& name)
{
    return findRevision<QList<TestVaultRevision>, TestVaultRevision>(Revisions, name);
}

// Only the latest revision counts, and only its Ref and ExtRef lists; absent lists are skipped and
// names match ignoring case.
bool TestVaultDocument::References(const QString& document) const
{
    const TestVaultRevision* latest = FindRevision(QString());
    if (!latest)
        return false;
    for (const TestVaultConfig& config : latest->Record.Configs) {
        for (int list : {TestVaultConfig::Ref, TestVaultConfig::ExtRef}) {
            if (config.Lists[list] && listsName(*config.Lists[list], document))
                return true;
        }
    }
    return false;
}

void TestVaultDocument::AddHistory(const QString& user, const QString& action, const QString& note)
{
    // Stamped in UTC in the history's date form.
    History.append({QDateTime::currentDateTimeUtc().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")), user,
                    action, note});
}

qint32 TestVaultDocuments::ParseBatches(const QStringList& list, QList<RevisionTarget>* targets)
{
    // The list is a run of groups: a document, a count, then that many revision names. Example: D,
    // 2, A, B, E, 0 yields (D, A) and (D, B), and E adds nothing.
    for (qsizetype at = 0; at < list.size();) {
        const QString& document = list[at];
        bool number = false;
        const int count = list.value(at + 1).toInt(&number);
        // For D, 3, A, B the count 3 exceeds the two names left (4 - 0 - 2), so the list is
        // refused.
        if (!number || count < 0 || count > list.size() - at - 2)
            return kInvalidRequest;
        for (int i = 0; i < count; ++i)
            targets->append({document, list[at + 2 + i]});
        at += 2 + count;
    }
    return 0;
}

QString TestVaultDocuments::ArchiveFolder(const QString& root, const QString& document,
                                          const QString& revision)
{
    // Example: an empty root, document P1 and revision B give archive\P1\B.
    return (root.isEmpty() ? QStringLiteral("archive") : root) + QLatin1Char('\\') + document +
           QLatin1Char('\\') + revision;
}

qint32 TestVaultDocuments::ArchiveRevisions(const QList<RevisionTarget>& targets, const QStringList* allowed,
                                            const QString& root, const QString& user)
{
    // The whole batch runs inside Update, so one refused target discards every archive made before
    // it.
    return Update([&](QList<TestVaultDocument>& all) {
        for (const RevisionTarget& target : targets) {
            const int index = IndexOf(all, target.first);
            if (index < 0 || (allowed && !allowed->contains(all[index].Name, Qt::CaseInsensitive)))
                return kUnknownDocument;
            TestVaultDocument& document = all[index];
            // An empty revision name is refused here rather than meaning the latest.
            TestVaultRevision* revision =
                target.second.isEmpty() ? nullptr : document.FindRevision(target.second);
            if (!revision)
                return kUnknownRevision;
            // A document keeps at least one revision.
            if (document.Revisions.size() == 1)
                return kDocumentInUse;
            // The pointer's offset in the list is the revision's position, kept in ArchivedAt so a
            // restore can put it back.
            const qsizetype at = revision - document.Revisions.data();
            TestVaultRevision archived = document.Revisions.takeAt(at);
            archived.ArchivedAt = qint32(at);
            archived.ArchiveFolder = ArchiveFolder(root, document.Name, archived.Name());
            document.Archived.append(archived);
            document.AddHistory(user, QStringLiteral("Revision deleted"), target.second);
        }
        return 0;
    });
}

qint32 TestVaultDocuments::RestoreRevisions(const QList<RevisionTarget>& targets, const QStringList* allowed,
                                            const QString& user, QStringList* missing)
{
    QStringList gone;
    const qint32 code = Update([&](QList<TestVaultDocument>& all) {
        for (const RevisionTarget& target : targets) {
            const int index = IndexOf(all, target.first);
            if (index < 0 || (allowed && !allowed->contains(all[index].Name, Qt::CaseInsensitive)))
                return kUnknownDocument;
            TestVaultDocument& document = all[index];
            auto it = std::find_if(document.Archived.begin(), document.Archived.end(),
                                   [&](const TestVaultRevision& r) {
                                       return r.Name().compare(target.second, Qt::CaseInsensitive) == 0;
                                   });
            if (it == document.Archived.end())
                return kUnknownRevision;
            // Update holds the lock that guards the missing folders.
            if (m_missing.contains(it->ArchiveFolder, Qt::CaseInsensitive)) {
                gone.append(it->ArchiveFolder);
                // A revision whose folder is missing stays archived and is reported, and the rest
                // of the batch goes on.
                continue;
            }
            TestVaultRevision revision = *it;
            document.Archived.erase(it);
            // The revision goes back to the place it was deleted from.
            const qsizetype at =
                qBound(qsizetype(0), qsizetype(revision.ArchivedAt), document.Revisions.size());
            revision.ArchivedAt = 0;
            revision.ArchiveFolder.clear();
            // Example: a revision archived from position 3 of a document now holding two revisions
            // is bounded to 2, the end of the list.
            document.Revisions.insert(at, revision);
            document.AddHistory(user, QStringLiteral("Revision restored"), target.second);
        }
        return 0;
    });
    if (missing)
        *missing = code == 0 ? gone : QStringList();
    return code;
}

int TestVaultDocuments::IndexOf(const QList<TestVaultDocument>& documents, const QString& name)
{
    for (int i = 0; i < documents.size(); ++i) {
        if (documents[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TestVaultDocuments::WhereUsed(const QList<TestVaultDocument>& documents, const QString& name)
{
    QStringList users;
    for (const TestVaultDocument& document : documents) {
        if (document.References(name))
            users.append(document.Name);
    }
    return users;
}

int TestVaultDocuments::indexOf(const QString& name) const
{
    // Rebuilt only when marked stale; every caller holds m_mutex, which also guards these mutable
    // members.
    if (m_indexStale) {
        m_index.clear();
        m_index.reserve(m_documents.size());
        // The first of two equal names wins, as a scan from the top finds it.
        for (int i = int(m_documents.size()) - 1; i >= 0; --i)
            m_index.insert(key(m_documents[i].Name), i);
        m_indexStale = false;
    }
    return m_index.value(key(name), -1);
}

qint32 TestVaultDocuments::AddDocument(const TestVaultDocument& document)
{
    std::lock_guard lock(m_mutex);
    // indexOf has just brought the index up to date, so the new entry can go straight in.
    if (indexOf(document.Name) >= 0)
        return kDocumentExists;
    m_documents.append(document);
    m_index.insert(key(document.Name), int(m_documents.size()) - 1);
    return 0;
}

qint32 TestVaultDocuments::AddDocuments(const QList<TestVaultDocument>& documents)
{
    std::lock_guard lock(m_mutex);
    QSet<QString> added;
    added.reserve(documents.size());
    // Names are checked against the vault and against each other before any is added, so a batch
    // goes in whole or not at all.
    for (const TestVaultDocument& document : documents) {
        const QString name = key(document.Name);
        if (indexOf(document.Name) >= 0 || added.contains(name))
            return kDocumentExists;
        added.insert(name);
    }
    for (const TestVaultDocument& document : documents) {
        m_documents.append(document);
        m_index.insert(key(document.Name), int(m_documents.size()) - 1);
    }
    return 0;
}

bool TestVaultDocuments::FindDocument(const QString& name, TestVaultDocument* document) const
{
    std::lock_guard lock(m_mutex);
    const int index = indexOf(name);
    if (index < 0)
        return false;
    // A null document only tests whether the name exists.
    if (document)
        *document = m_documents[index];
    return true;
}

QList<TestVaultDocument> TestVaultDocuments::Documents() const
{
    std::lock_guard lock(m_mutex);
    return m_documents;
}

qint32 TestVaultDocuments::Update(const std::function<qint32(QList<TestVaultDocument>&)>& change)
{
    std::lock_guard lock(m_mutex);
    // A refused change leaves the vault as it was.
    QList<TestVaultDocument> copy = m_documents;
    const qint32 code = change(copy);
    if (code == 0) {
        m_documents = std::move(copy);
        // Positions may have changed, so the index is rebuilt on next use.
        m_indexStale = true;
    }
    return code;
}

qint32 TestVaultDocuments::ChangeDocument(const QString& name, bool create,
                                          const std::function<qint32(TestVaultDocument&, bool)>& change)
{
    std::lock_guard lock(m_mutex);
    const int index = indexOf(name);
    if (index < 0 && !create)
        return kUnknownDocument;
    // Only this document is copied, so a refusal still leaves it as it was.
    TestVaultDocument document;
    if (index >= 0)
        document = m_documents[index];
    else
        document.Name = name;
    // The bool tells the change whether the document is new.
    const qint32 code = change(document, index < 0);
    if (code != 0)
        return code;
    if (index >= 0) {
        // Replacing in place can leave the index wrong only when the name changed.
        const bool renamed = key(document.Name) != key(m_documents[index].Name);
        m_documents[index] = std::move(document);
        m_indexStale = m_indexStale || renamed;
    } else {
        // The new document's position is the size before the append, filed under its name after
        // the change.
        m_index.insert(key(document.Name), int(m_documents.size()));
        m_documents.append(std::move(document));
    }
    return 0;
}

void TestVaultDocuments::Clear()
{
    std::lock_guard lock(m_mutex);
    m_documents.clear();
    m_index.clear();
    // An empty index matches the empty list, so nothing is stale.
    m_indexStale = false;
}

qint32 TestVaultDocuments::TreeUpdateMode() const
{
    std::lock_guard lock(m_mutex);
    return m_treeUpdateMode;
}

void TestVaultDocuments::SetTreeUpdateMode(qint32 mode)
{
    std::lock_guard lock(m_mutex);
    m_treeUpdateMode = mode;
}

void TestVaultDocuments::SetVaultStatusSequence(const QList<TestVaultVaultStatus>& sequence)
{
    std::lock_guard lock(m_mutex);
    m_vaultStatus = sequence;
}

TestVaultVaultStatus TestVaultDocuments::NextVaultStatus()
{
    std::lock_guard lock(m_mutex);
    // An empty sequence gives a default status; otherwise entries are taken in order and the last
    // one repeats from then on.
    if (m_vaultStatus.isEmpty())
        return {};
    if (m_vaultStatus.size() == 1)
        return m_vaultStatus.first();
    return m_vaultStatus.takeFirst();
}

void TestVaultDocuments::SetRefusedDirectories(const QStringList& folders)
{
    std::lock_guard lock(m_mutex);
    m_refused = folders;
}

bool TestVaultDocuments::CanUseDirectory(const QString& folder) const
{
    std::lock_guard lock(m_mutex);
    // Folder names match ignoring case.
    return !m_refused.contains(folder, Qt::CaseInsensitive);
}

void TestVaultDocuments::SetMissingDirectories(const QStringList& folders)
{
    std::lock_guard lock(m_mutex);
    m_missing = folders;
}

QStringList TestVaultDocuments::MissingDirectories() const
{
    std::lock_guard lock(m_mutex);
    return m_missing;
}

void TestVaultDocuments::SetWorkingCopyName(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_workingCopy = name;
}

QString TestVaultDocuments::WorkingCopyName() const
{
    std::lock_guard lock(m_mutex);
    return m_workingCopy;
}
