#pragma once
// The copy of documents into other projects (admin request 1064) as the
// server runs it: the request is checked and answered at once, then the
// documents are copied one after another on a thread of the server's, and
// the vault status (request 85) reports how far the copy has come and, once
// it is over, how it ended. A copy stops at its first failing document.
// The copies reference one another where their originals did: each copy
// keeps its own table of new names, and a copy stopped midway leaves no
// reference to a copy that was never made.

#include "testvault/TestVaultAdminRecords.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TestVaultState;
struct TestVaultVaultStatus;

class TestVaultCopyJob
{
public:
    explicit TestVaultCopyJob(TestVaultState& state);
    ~TestVaultCopyJob();
    TestVaultCopyJob(const TestVaultCopyJob&) = delete;
    TestVaultCopyJob& operator=(const TestVaultCopyJob&) = delete;

    // Checks the request as a whole and, when it passes, starts the copy
    // (a copy asked for while one runs joins it). The code of the check.
    qint32 Start(const TestVaultCopyProjectInfo& copy);
    // The state of the copy under way or, once it is over, how the last one
    // ended; false before the first copy. Each poll lets the copy take its
    // next step at once.
    bool Poll(TestVaultVaultStatus* status);
    // The time the copy waits before each document unless a poll comes
    // first; kUntilPolled makes it wait for a poll however long that takes,
    // so a copy advances one step per poll whatever the machine's pace.
    static constexpr int kUntilPolled = -1;
    void SetStepPause(int milliseconds);
    // How many documents one step copies (1 unless set); a copy still stops
    // at its first failing document.
    void SetStepSize(int documents);
    // Holds the copy under way once it has copied this many documents,
    // until told otherwise (a negative count holds nothing), so a test can
    // take the vault away at a known point whatever the machine's pace; 0
    // holds a copy before its first document until the test releases it.
    void HoldAfter(int documents);
    // Returns once no copy is under way.
    void WaitUntilIdle();
    bool IsRunning() const;

private:
    void run();
    // With the mutex held.
    bool running() const { return m_bCopying || !m_pending.isEmpty(); }

    // One copy request: its user and its progress (written by the copying
    // thread only).
    struct Request
    {
        QString User;
        TestVaultCopyProgress Progress;
    };
    struct Pending
    {
        TestVaultCopyProjectInfo::Doc Doc;
        std::shared_ptr<Request> Copy;
    };

    TestVaultState& m_state;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::thread m_thread;
    bool m_bStop = false;
    bool m_bStarted = false;
    bool m_bPolled = false;
    bool m_bCopying = false;
    int m_nPauseMs = 0;
    int m_nStepSize = 1;
    int m_nHoldAfter = -1;
    // The documents still to copy, of every copy under way, in order.
    QList<Pending> m_pending;
    QString m_strCurrent;
    int m_nDone = 0;
    int m_nTotal = 0;
    qint32 m_nError = 0;
};
