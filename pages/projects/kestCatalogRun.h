#pragma once
// One catalog operation of the search page on a thread of its own and on a
// copy of the application's admin connection, so the window's requests
// never queue behind it: the reset, or for a rebuild the vault lock when
// the page takes it, the reset, the rebuild and the lock's release. The
// server answers the catalog only once the work is done, so those waits
// last as long as the connection lives. The lock goes once the server has
// answered, and only then: a lost answer leaves the vault locked, since the
// server may be at work still.
//
// The window may stop waiting (StopWaiting) and hand the run to the
// application, which keeps it until its last answer comes. A rebuild whose
// reset has left goes on to the rebuild the user asked for; one stopped
// before that sends nothing new but the release of a lock it holds, once
// the vault is seen to have granted it. The run touches no window.
//
// Whether the lock is released, and by which run, is decided without
// holding anything across the network: the window's thread never waits on
// an exchange of the run's, but for a lock or unlock of its own while the
// run's release is on its way, behind its waiting window with Cancel. The
// admin connection takes the release in the step that decides it, so its
// mode is always the one this program left the vault in.

#include "app/kestBackgroundWork.h"
#include "platform/Socket.h"
#include "protocol/kestAdminConnection.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class kestCatalogRun : public kestBackgroundWork
{
public:
    // The vault lock for a rebuild: none of the run's (held before it, or
    // no rebuild), one the run takes, or one an earlier run took and handed on.
    enum class Lock
    {
        None,
        Take,
        HandedOn
    };
    // What an earlier run's lock does when a later rebuild asks for it.
    enum class Handing
    {
        // The run holds no lock it would release.
        None,
        // The run held the lock and leaves its release to the asker.
        HandedOn,
        // The lock's answer or its release's is still awaited: ask again later.
        Unsettled
    };

    struct End
    {
        // The first refusal, or the failure that ended the exchange; 0 when
        // every request sent was done.
        int result = 0;
        // The request result came from: 1021 (lock), 1075 (reset) or 1074 (rebuild).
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

    // admin is the application's connection, which outlives the run: the
    // run copies its login and keeps its mode in step with the lock.
    static std::shared_ptr<kestCatalogRun> Start(kestAdminConnection& admin, bool rebuild, Lock lock);
    ~kestCatalogRun() override;

    kestCatalogRun(const kestCatalogRun&) = delete;
    kestCatalogRun& operator=(const kestCatalogRun&) = delete;

    // Waits up to the time for the run's end; true once it has ended.
    bool WaitForEnd(int milliseconds);
    // The window waits no more. True when the catalog is left untouched:
    // the reset had not left, and now never will.
    bool StopWaiting();
    // For a later rebuild of the page's, which then holds the lock on for
    // its own wait and releases it in its turn.
    Handing HandOnRelease();
    // How many sends and receives of the run have moved bytes so far, as its
    // waits last saw them: a window tells by it how long the vault has been silent.
    quint64 Transfers() const { return m_nTransfers.load(); }
    // Valid once the run has ended.
    End GetEnd() const;

    // Called on a run's thread once it has decided to release the lock and
    // the admin connection has taken the release, before the release is
    // sent; empty for none. For tests that land a request there.
    static void SetReleaseDecidedHook(std::function<void()> hook);

    void GiveUp() override { m_bGivenUp = true; }
    bool HasEnded() const override { return m_bEnded.load(); }
    void Join() override;

private:
    enum Stage : int
    {
        BeforeCatalog,
        CatalogSent,
        StoppedBeforeCatalog
    };
    enum Release : int
    {
        NoLock,
        AwaitingLock,
        Holding,
        Releasing,
        Settled
    };

    kestCatalogRun(kestAdminConnection& admin, bool rebuild, Lock lock);
    void run();
    // The lock request and the catalog requests; end holds the first failure.
    void lockVault(End& end);
    void runCatalog(End& end);
    void release(End& end);
    static std::function<void()> releaseDecidedHook();

    kestAdminConnection& m_admin;
    kestAdminConnection m_copy;
    const bool m_bRebuild;
    const bool m_bTakeLock;
    // The admin connection's mode changes when the lock was last ours: a
    // change since (the lock released elsewhere, or taken anew) is not ours
    // to undo. Written by the run's thread alone once it has started.
    quint64 m_nModeMark;
    std::atomic<int> m_stage{BeforeCatalog};
    std::atomic<int> m_release;
    std::atomic<bool> m_bGivenUp{false};
    std::atomic<bool> m_bEnded{false};
    std::atomic<quint64> m_nTransfers{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    End m_end;
    std::thread m_thread;
    std::mutex m_joinMutex;
};
