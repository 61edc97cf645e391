#pragma once
// One catalog operation of the search page on a thread of its own: the
// reset, or the reset and then the rebuild, on a copy of the application's
// admin connection, so the window's requests never queue behind the wait.
// The server answers only once the work is done, so the wait lasts as long
// as the connection lives. With a lock to release, the lock the admin
// connection took goes once the server has answered, and only then: a lost
// answer leaves the vault locked, since the server may be at work still.
//
// The window may stop waiting (StopWaiting) and hand the run to the
// application, which keeps it until the answer comes; the run then sends
// nothing new but that release. The run touches no window.

#include "app/kestBackgroundWork.h"
#include "platform/Socket.h"
#include "protocol/kestAdminConnection.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class kestCatalogRun : public kestBackgroundWork
{
public:
    struct End
    {
        // The first refusal, or the failure that ended the exchange; 0 when
        // every request sent was done.
        int result = 0;
        // The request result came from: 1075 (reset) or 1074 (rebuild).
        int request = 0;
        // The exchange broke once the request was on its way: the server
        // may have it in hand.
        bool answerLost = false;
        Socket::ExchangeFailure failure;
        // Whether the release was sent, and its reply.
        bool unlockSent = false;
        int unlockResult = 0;
        Socket::ExchangeFailure unlockFailure;
    };

    // admin holds the lock to release when releaseLock is set, and outlives
    // the run (the application's connection).
    static std::shared_ptr<kestCatalogRun> Start(kestAdminConnection& admin, bool rebuild, bool releaseLock);
    ~kestCatalogRun() override;

    kestCatalogRun(const kestCatalogRun&) = delete;
    kestCatalogRun& operator=(const kestCatalogRun&) = delete;

    // Waits up to the time for the run's end; true once it has ended.
    bool WaitForEnd(int milliseconds);
    // Nothing new is sent but the release of the lock.
    void StopWaiting() { m_bStopWaiting = true; }
    // A later rebuild of the page's holds the lock on for its own wait and
    // releases it in its turn: true when this run still had the release to
    // do, which it then leaves.
    bool HandOnRelease();
    // Valid once the run has ended.
    End GetEnd() const;

    void GiveUp() override { m_bGivenUp = true; }
    bool HasEnded() const override { return m_bEnded.load(); }
    void Join() override;

private:
    kestCatalogRun(kestAdminConnection& admin, bool rebuild, bool releaseLock);
    void run();

    kestAdminConnection& m_admin;
    kestAdminConnection m_copy;
    const bool m_bRebuild;
    const bool m_bReleaseLock;
    // The admin connection's mode changes when the lock was taken: another
    // change since (the lock released elsewhere, or taken anew) is not ours
    // to undo.
    const quint64 m_nLockMark;
    std::atomic<bool> m_bStopWaiting{false};
    // Whether the release was done, left or handed on: decided once, under
    // the admin connection's request lock.
    std::atomic<bool> m_bReleaseDecided{false};
    std::atomic<bool> m_bGivenUp{false};
    std::atomic<bool> m_bEnded{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    End m_end;
    std::thread m_thread;
    std::mutex m_joinMutex;
};
