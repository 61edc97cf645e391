#include "testvault/TestVaultCopyJob.h"

#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultState.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>

namespace {

constexpr qint32 kCopyRequest = 1064;

// A copied revision uses the copies of the documents copied with it: an
// assembly copied with its parts references the new parts, not the old ones
// it was copied from, so a copy holds together as the project it came from.
// What the copy does not take along is still referenced as it was.
void pointAtCopies(TestVaultRevision& revision, const TestVaultCopyRenames& copies)
{
    if (copies.isEmpty())
        return;
    for (TestVaultConfig& config : revision.Record.Configs) {
        for (std::optional<TestVaultItemList>& list : config.Lists) {
            if (!list)
                continue;
            for (TestVaultItem& item : *list) {
                const auto copied = copies.constFind(item.Name.toCaseFolded());
                if (copied == copies.constEnd())
                    continue;
                item.Name = copied->NewDoc;
                item.Project = copied->NewProject;
                if (!copied->NewRev.isEmpty())
                    item.Rev = copied->NewRev;
            }
        }
    }
}

} // namespace

TestVaultCopyJob::TestVaultCopyJob(TestVaultState& state) : m_state(state) {}

TestVaultCopyJob::~TestVaultCopyJob()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

qint32 TestVaultCopyJob::Start(const TestVaultCopyProjectInfo& copy)
{
    const qint32 check = m_state.CheckCopy(copy);
    if (check != TestVaultState::kOk)
        return check;
    {
        std::lock_guard lock(m_mutex);
        if (!running()) {
            // A new copy: the outcome of the last one is forgotten.
            m_nDone = m_nTotal = 0;
            m_nError = 0;
            m_copies.clear();
        }
        m_strUser = copy.User;
        m_pending.append(copy.Docs);
        for (const TestVaultCopyProjectInfo::Doc& doc : copy.Docs)
            m_copies.insert(doc.OldDoc.toCaseFolded(), doc);
        m_nTotal += int(copy.Docs.size());
        m_bStarted = true;
        if (!m_thread.joinable())
            m_thread = std::thread(&TestVaultCopyJob::run, this);
    }
    m_wake.notify_all();
    return TestVaultState::kOk;
}

void TestVaultCopyJob::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStop || !m_pending.isEmpty(); });
        if (m_bStop)
            return;
        // The pause between documents, cut short by a poll.
        // Before each document; a new pause counts from when the wait began.
        const auto since = std::chrono::steady_clock::now();
        while (!m_bStop && !m_bPolled && m_nPauseMs > 0 &&
               std::chrono::steady_clock::now() < since + std::chrono::milliseconds(m_nPauseMs))
            m_wake.wait_until(lock, since + std::chrono::milliseconds(m_nPauseMs));
        m_wake.wait(lock, [this] { return m_bStop || m_bPolled || m_nPauseMs != kUntilPolled; });
        m_wake.wait(lock, [this] { return m_bStop || m_nHoldAfter < 0 || m_nDone < m_nHoldAfter; });
        if (m_bStop)
            return;
        m_bPolled = false;
        TestVaultCopyProjectInfo step;
        step.User = m_strUser;
        while (!m_pending.isEmpty() && step.Docs.size() < m_nStepSize)
            step.Docs.append(m_pending.takeFirst());
        m_strCurrent = step.Docs.last().NewDoc;
        m_bCopying = true;
        // Shared, not copied: a copy joining this one changes its own.
        const TestVaultCopyRenames copies = m_copies;
        lock.unlock();
        qint32 code = m_state.CopyDocuments(step, copies);
        int done = code == TestVaultState::kOk ? int(step.Docs.size()) : 0;
        if (code != TestVaultState::kOk && step.Docs.size() > 1) {
            // The step is refused whole: the documents before the failing
            // one are copied one by one, as a copy of one at a time would.
            for (const TestVaultCopyProjectInfo::Doc& doc : std::as_const(step.Docs)) {
                TestVaultCopyProjectInfo one;
                one.User = step.User;
                one.Docs = {doc};
                if ((code = m_state.CopyDocuments(one, copies)) != TestVaultState::kOk)
                    break;
                ++done;
            }
        }
        lock.lock();
        m_bCopying = false;
        m_nDone += done;
        if (code != TestVaultState::kOk) {
            m_nError = code;
            m_nTotal = m_nDone;
            m_pending.clear();
        }
        if (!running())
            m_idle.notify_all();
    }
}

bool TestVaultCopyJob::Poll(TestVaultVaultStatus* status)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_bStarted)
            return false;
        const bool under = running();
        status->Request = under ? kCopyRequest : 0;
        status->Value = under ? QStringLiteral("Copying %1").arg(m_strCurrent)
                              : QStringLiteral("%1 documents copied").arg(m_nDone);
        status->Pos = m_nDone;
        status->MaxPos = m_nTotal;
        status->Err = under ? 0 : m_nError;
        status->Message = status->Err ? TestVaultReplies::MessageFor(status->Err) : QString();
        m_bPolled = under;
    }
    m_wake.notify_all();
    return true;
}

void TestVaultCopyJob::SetStepPause(int milliseconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_nPauseMs = milliseconds;
    }
    m_wake.notify_all();
}

void TestVaultCopyJob::SetStepSize(int documents)
{
    std::lock_guard lock(m_mutex);
    m_nStepSize = std::max(documents, 1);
}

void TestVaultCopyJob::HoldAfter(int documents)
{
    {
        std::lock_guard lock(m_mutex);
        m_nHoldAfter = documents;
    }
    m_wake.notify_all();
}

void TestVaultCopyJob::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !running(); });
}

bool TestVaultCopyJob::IsRunning() const
{
    std::lock_guard lock(m_mutex);
    return running();
}

qint32 TestVaultState::CopyDocuments(const TestVaultCopyProjectInfo& copy, const TestVaultCopyRenames& copies)
{
    std::lock_guard lock(m_mutex);
    if (findUser(copy.User) < 0)
        return kUnknownUser;
    // The target projects in the vault's spelling (empty: no such project),
    // found first so that the store's lock is taken after the state's only.
    QStringList targets;
    for (const TestVaultCopyProjectInfo::Doc& doc : copy.Docs) {
        const int target = findProject(doc.NewProject);
        targets.append(target < 0 ? QString() : m_projects[target].Name);
    }
    // Each name is looked up in the store's index and only the new documents
    // are added, so copying thousands of documents one by one stays linear.
    QList<TestVaultDocument> made;
    QSet<QString> newNames;
    for (qsizetype i = 0; i < copy.Docs.size(); ++i) {
        const TestVaultCopyProjectInfo::Doc& doc = copy.Docs[i];
        TestVaultDocument source;
        if (!m_documents.FindDocument(doc.OldDoc, &source))
            return kUnknownDocument;
        if (targets[i].isEmpty())
            return kUnknownProject;
        // Document names are unique in the whole vault, and in the request.
        const QString newKey = doc.NewDoc.toCaseFolded();
        if (doc.NewDoc.trimmed().isEmpty() || newNames.contains(newKey) || m_documents.FindDocument(doc.NewDoc, nullptr))
            return kInvalidRequest;
        newNames.insert(newKey);
        const TestVaultRevision* from = source.FindRevision(doc.OldRev);
        if (!from)
            return kUnknownRevision;
        TestVaultDocument document;
        document.Name = doc.NewDoc;
        document.Project = targets[i];
        document.Owner = doc.NewOwner;
        document.Number = doc.NewNumber.isEmpty() ? source.Number : doc.NewNumber;
        document.Description = doc.NewDesc.isEmpty() ? source.Description : doc.NewDesc;
        document.ItemType = source.ItemType;
        document.NonRevManaged = source.NonRevManaged;
        TestVaultRevision revision = *from;
        if (!doc.NewRev.isEmpty())
            revision.Record.Rev = doc.NewRev;
        if (!doc.NewStatus.isEmpty())
            revision.Status = doc.NewStatus;
        pointAtCopies(revision, copies);
        document.Revisions = {revision};
        made.append(document);
    }
    return m_documents.AddDocuments(made) == 0 ? kOk : kInvalidRequest;
}

qint32 TestVaultState::CheckCopy(const TestVaultCopyProjectInfo& copy) const
{
    std::lock_guard lock(m_mutex);
    if (findUser(copy.User) < 0)
        return kUnknownUser;
    const QList<TestVaultDocument> all = m_documents.Documents();
    // Names looked up once each: a copy of a whole project names thousands.
    QHash<QString, int> byName;
    byName.reserve(all.size());
    for (int i = 0; i < all.size(); ++i)
        byName.insert(all[i].Name.toLower(), i);
    QSet<QString> newNames;
    // A project is looked for once: the documents of a project all name it,
    // and a look for each would cost the documents times the projects.
    QSet<QString> foundProjects;
    for (const TestVaultCopyProjectInfo::Doc& doc : copy.Docs) {
        const int source = byName.value(doc.OldDoc.toLower(), -1);
        if (source < 0)
            return TestVaultDocuments::kUnknownDocument;
        if (!all[source].FindRevision(doc.OldRev))
            return TestVaultDocuments::kUnknownRevision;
        if (!foundProjects.contains(doc.NewProject)) {
            if (findProject(doc.NewProject) < 0)
                return kUnknownProject;
            foundProjects.insert(doc.NewProject);
        }
        // Document names are unique in the whole vault, and in the request.
        const QString key = doc.NewDoc.trimmed().toLower();
        if (key.isEmpty() || byName.contains(doc.NewDoc.toLower()) || newNames.contains(key))
            return kInvalidRequest;
        newNames.insert(key);
    }
    return kOk;
}

TestVaultCopyJob& TestVaultState::CopyJob()
{
    return *m_copyJob;
}
