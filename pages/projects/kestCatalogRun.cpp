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

} // namespace

std::shared_ptr<kestCatalogRun> kestCatalogRun::Start(kestAdminConnection& admin, bool rebuild, bool releaseLock)
{
    std::shared_ptr<kestCatalogRun> started(new kestCatalogRun(admin, rebuild, releaseLock));
    // The thread holds only the run it belongs to, which joins it.
    started->m_thread = std::thread([self = started.get()] { self->run(); });
    return started;
}

kestCatalogRun::kestCatalogRun(kestAdminConnection& admin, bool rebuild, bool releaseLock)
    : m_admin(admin), m_bRebuild(rebuild), m_bReleaseLock(releaseLock), m_nLockMark(admin.GetModeChanges())
{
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

bool kestCatalogRun::HandOnRelease()
{
    const auto hold = m_admin.LockRequests();
    if (!m_bReleaseLock || m_bReleaseDecided)
        return false;
    m_bReleaseDecided = true;
    return true;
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
    const Socket::WaiterScope giveUp([this] { return m_bGivenUp.load(); });
    End end;
    {
        const Socket::OpenEndedScope openEnded;
        Socket::ClearExchangeFailure();
        end.request = 1075;
        end.result = m_copy.ResetSearchCatalog();
        if (end.result == 0 && m_bRebuild && !m_bStopWaiting) {
            end.request = 1074;
            end.result = m_copy.RebuildSearchCatalog();
        }
        end.failure = Socket::LastExchangeFailure();
    }
    end.answerLost = answerLost(end.result);
    {
        // Held across the look and the release, so neither a request of the
        // window's nor a later rebuild changes the lock between the two.
        const auto hold = m_admin.LockRequests();
        if (m_bReleaseLock && !m_bReleaseDecided && !end.answerLost && !m_bGivenUp &&
            m_admin.GetModeChanges() == m_nLockMark) {
            Socket::ClearExchangeFailure();
            end.unlockSent = true;
            end.unlockResult = m_admin.UnlockVault();
            end.unlockFailure = Socket::LastExchangeFailure();
        }
        m_bReleaseDecided = true;
    }
    {
        std::lock_guard lock(m_mutex);
        m_end = end;
        m_bEnded = true;
    }
    m_ended.notify_all();
}
