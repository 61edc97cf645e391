#include "testvault/TestVaultDocuments.h"

#include <algorithm>

namespace {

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

qint32 TestVaultDocuments::AddDocument(const TestVaultDocument& document)
{
    std::lock_guard lock(m_mutex);
    if (IndexOf(m_documents, document.Name) >= 0)
        return kDocumentExists;
    m_documents.append(document);
    return 0;
}

bool TestVaultDocuments::FindDocument(const QString& name, TestVaultDocument* document) const
{
    std::lock_guard lock(m_mutex);
    const int index = IndexOf(m_documents, name);
    if (index < 0)
        return false;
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
    if (code == 0)
        m_documents = std::move(copy);
    return code;
}

void TestVaultDocuments::Clear()
{
    std::lock_guard lock(m_mutex);
    m_documents.clear();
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
