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
// A reference names a copy only once it exists (made before, or made along
// with this document), by the revision label the copy holds; what the copy
// does not take along is still referenced as it was. The originals whose
// copy is still to come are returned.
QStringList pointAtCopies(TestVaultRevision& revision, const TestVaultCopyProgress& progress,
                          const QSet<QString>& makingNow)
{
    QStringList toCome;
    if (progress.Renames.isEmpty())
        return toCome;
    for (TestVaultConfig& config : revision.Record.Configs) {
        for (std::optional<TestVaultItemList>& list : config.Lists) {
            if (!list)
                continue;
            for (TestVaultItem& item : *list) {
                const QString key = item.Name.toCaseFolded();
                const auto copied = progress.Renames.constFind(key);
                if (copied == progress.Renames.constEnd())
                    continue;
                if (!progress.Made.contains(key) && !makingNow.contains(key)) {
                    toCome.append(key);
                    continue;
                }
                item.Name = copied->NewDoc;
                item.Project = copied->NewProject;
                item.Rev = copied->NewRev;
            }
        }
    }
    return toCome;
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
    auto request = std::make_shared<Request>();
    const qint32 check = m_state.CheckCopy(copy, &request->Progress.Renames);
    if (check != TestVaultState::kOk)
        return check;
    request->User = copy.User;
    {
        std::lock_guard lock(m_mutex);
        if (!running()) {
            // A new copy: the outcome of the last one is forgotten.
            m_nDone = m_nTotal = 0;
            m_nError = 0;
            // Named before its first step, not after the last copy's.
            if (!copy.Docs.isEmpty())
                m_strCurrent = copy.Docs.first().NewDoc;
        }
        for (const TestVaultCopyProjectInfo::Doc& doc : copy.Docs)
            m_pending.append({doc, request});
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
        // A step copies documents of one request only: each has its own names.
        const std::shared_ptr<Request> request = m_pending.first().Copy;
        TestVaultCopyProjectInfo step;
        step.User = request->User;
        while (!m_pending.isEmpty() && m_pending.first().Copy == request && step.Docs.size() < m_nStepSize)
            step.Docs.append(m_pending.takeFirst().Doc);
        m_strCurrent = step.Docs.last().NewDoc;
        m_bCopying = true;
        lock.unlock();
        // Only this thread changes a request's progress.
        qint32 code = m_state.CopyDocuments(step, request->Progress);
        int done = code == TestVaultState::kOk ? int(step.Docs.size()) : 0;
        if (code != TestVaultState::kOk && step.Docs.size() > 1) {
            // The step is refused whole: the documents before the failing
            // one are copied one by one, as a copy of one at a time would.
            for (const TestVaultCopyProjectInfo::Doc& doc : std::as_const(step.Docs)) {
                TestVaultCopyProjectInfo one;
                one.User = step.User;
                one.Docs = {doc};
                if ((code = m_state.CopyDocuments(one, request->Progress)) != TestVaultState::kOk)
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

qint32 TestVaultState::CopyDocuments(const TestVaultCopyProjectInfo& copy, TestVaultCopyProgress& progress)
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
    QList<TestVaultDocument> documents;
    QSet<QString> newNames;
    QSet<QString> makingNow;
    for (const TestVaultCopyProjectInfo::Doc& doc : copy.Docs)
        makingNow.insert(doc.OldDoc.toCaseFolded());
    // Originals whose copy is still to come, with the new documents naming them.
    QHash<QString, QStringList> waiting;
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
        for (const QString& original : pointAtCopies(revision, progress, makingNow))
            waiting[original].append(document.Name);
        document.Revisions = {revision};
        documents.append(document);
    }
    if (m_documents.AddDocuments(documents) != 0)
        return kInvalidRequest;
    progress.Made += makingNow;
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        progress.Waiting[it.key()] += it.value();
    // The copies made before that named these originals name the copies now.
    for (const QString& original : std::as_const(makingNow)) {
        for (const QString& user : progress.Waiting.take(original)) {
            m_documents.ChangeDocument(user, false, [&](TestVaultDocument& made, bool) {
                for (TestVaultRevision& revision : made.Revisions)
                    pointAtCopies(revision, progress, {});
                return kOk;
            });
        }
    }
    return kOk;
}

qint32 TestVaultState::CheckCopy(const TestVaultCopyProjectInfo& copy, TestVaultCopyRenames* renames) const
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
    // The revision each document is copied from.
    QList<const TestVaultRevision*> sources;
    for (const TestVaultCopyProjectInfo::Doc& doc : copy.Docs) {
        const int source = byName.value(doc.OldDoc.toLower(), -1);
        if (source < 0)
            return TestVaultDocuments::kUnknownDocument;
        const TestVaultRevision* from = all[source].FindRevision(doc.OldRev);
        if (!from)
            return TestVaultDocuments::kUnknownRevision;
        sources.append(from);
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
    if (!renames)
        return kOk;
    for (qsizetype i = 0; i < copy.Docs.size(); ++i) {
        TestVaultCopyProjectInfo::Doc renamed = copy.Docs[i];
        // Without a new revision the copy keeps the one it was made from,
        // and references to it say so.
        if (renamed.NewRev.isEmpty())
            renamed.NewRev = sources[i]->Name();
        renames->insert(renamed.OldDoc.toCaseFolded(), renamed);
    }
    return kOk;
}

TestVaultCopyJob& TestVaultState::CopyJob()
{
    return *m_copyJob;
}
