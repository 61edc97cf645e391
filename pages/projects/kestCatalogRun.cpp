#include "pages/projects/kestCatalogRun.h"

#include <chrono>

namespace {

// The exchange broke after the request had left: 40 (a block failed), 44,
// 45 and 46 (the framework's failures on the way). 41 is a connect that
// never carried the request.
bool answerLost(int result)
{
    return result == 40 || result == 44 || result == 45 || result == 46;
}

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& hookFunction()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

std::shared_ptr<kestCatalogRun> kestCatalogRun::Start(kestAdminConnection& admin, bool rebuild, Lock lock)
{
    std::shared_ptr<kestCatalogRun> started(new kestCatalogRun(admin, rebuild, lock));
    // The thread holds only the run it belongs to, which joins it.
    started->m_thread = std::thread([self = started.get()] { self->run(); });
    return started;
}

kestCatalogRun::kestCatalogRun(kestAdminConnection& admin, bool rebuild, Lock lock)
    : m_admin(admin), m_bRebuild(rebuild), m_bTakeLock(lock == Lock::Take),
      m_nModeMark(admin.GetModeChanges()), m_release(NoLock)
{
    if (lock != Lock::None)
        m_release = lock == Lock::Take ? AwaitingLock : Holding;
    // The same login, server and mode: the requests carry the bytes the
    // admin connection would send.
    m_copy.CopyLoginFrom(admin);
}

kestCatalogRun::~kestCatalogRun()
{
    // Whoever lets the run go last has waited for it or given it up.
    GiveUp();
    Join();
}

void kestCatalogRun::Join()
{
    std::lock_guard lock(m_joinMutex);
    if (m_thread.joinable())
        m_thread.join();
}

bool kestCatalogRun::StopWaiting()
{
    int stage = BeforeCatalog;
    return m_stage.compare_exchange_strong(stage, StoppedBeforeCatalog) || stage == StoppedBeforeCatalog;
}

kestCatalogRun::Handing kestCatalogRun::HandOnRelease()
{
    int state = m_release.load();
    for (;;) {
        if (state == AwaitingLock || state == Releasing)
            return Handing::Unsettled;
        if (state != Holding)
            return Handing::None;
        // The run may be deciding its own release this moment: one of the
        // two wins, and the other sees what became of the lock.
        if (m_release.compare_exchange_weak(state, Settled))
            return Handing::HandedOn;
    }
}

bool kestCatalogRun::WaitForEnd(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bEnded.load(); });
}

kestCatalogRun::End kestCatalogRun::GetEnd() const
{
    std::lock_guard lock(m_mutex);
    return m_end;
}

void kestCatalogRun::run()
{
    // The waits publish the thread's transfers as they go, for the window
    // that watches how long the vault has been silent.
    const Socket::WaiterScope giveUp([this] {
        m_nTransfers = Socket::ThreadTransfers();
        return m_bGivenUp.load();
    });
    End end;
    {
        const Socket::OpenEndedScope openEnded;
        if (m_bTakeLock)
            lockVault(end);
        if (end.result == 0)
            runCatalog(end);
    }
    end.answerLost = answerLost(end.result);
    release(end);
    {
        std::lock_guard lock(m_mutex);
        m_end = end;
        m_bEnded = true;
    }
    m_ended.notify_all();
}

void kestCatalogRun::lockVault(End& end)
{
    // A vault gone silent may still take the lock long after the window gave
    // up waiting: the answer is waited for as the catalog's is, so a lock it
    // grants is seen, and released.
    Socket::ClearExchangeFailure();
    end.request = 1021;
    end.result = m_copy.LockVault();
    end.failure = Socket::LastExchangeFailure();
    if (end.result != 0) {
        m_release = Settled;
        return;
    }
    // The window's requests carry the lock holder's mode from now on. A
    // change of the mode meanwhile (the lock released and taken on the
    // Server page after a Cancel) is newer than this answer: the lock is
    // then not this run's to release.
    const bool ours = m_admin.TakeModeGrantedElsewhere(0, m_nModeMark);
    if (ours)
        ++m_nModeMark;
    m_release = ours ? Holding : Settled;
}

void kestCatalogRun::runCatalog(End& end)
{
    int stage = BeforeCatalog;
    if (!m_stage.compare_exchange_strong(stage, CatalogSent))
        return;
    Socket::ClearExchangeFailure();
    end.request = 1075;
    end.result = m_copy.ResetSearchCatalog();
    // A reset that has left is followed by the rebuild the user asked for,
    // waited for or not: a catalog emptied and not rebuilt is not what the
    // user chose.
    if (end.result == 0 && m_bRebuild) {
        end.request = 1074;
        end.result = m_copy.RebuildSearchCatalog();
    }
    end.failure = Socket::LastExchangeFailure();
}

void kestCatalogRun::release(End& end)
{
    // Nothing to do for a lock never held or handed on.
    int state = Holding;
    if (!m_release.compare_exchange_strong(state, Releasing))
        return;
    // A lost answer leaves the lock for a server that may be at work still.
    // Whether the lock is still this run's, and the window connection's
    // record of its release, are one step: a Server-page unlock and relock
    // before it leave the lock theirs, and one after it waits for the
    // release's answer, so the window's mode is what the vault holds.
    if (!end.answerLost && !m_bGivenUp && m_admin.BeginModeChangeElsewhere(1, m_nModeMark)) {
        if (const std::function<void()> hook = releaseDecidedHook())
            hook();
        Socket::ClearExchangeFailure();
        end.unlockSent = true;
        end.unlockResult = m_copy.UnlockVault();
        end.unlockFailure = Socket::LastExchangeFailure();
        m_admin.EndModeChangeElsewhere(end.unlockResult == 0);
    }
    m_release = Settled;
}

void kestCatalogRun::SetReleaseDecidedHook(std::function<void()> hook)
{
    std::lock_guard lock(hookMutex());
    hookFunction() = std::move(hook);
}

std::function<void()> kestCatalogRun::releaseDecidedHook()
{
    std::lock_guard lock(hookMutex());
    return hookFunction();
}
