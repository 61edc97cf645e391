#pragma once
// What a test turns on the search catalog: the status the server reports
// (request 1073), set field by field, a stall that holds the catalog
// operations (1074, 1075) before they answer until the test lets them go,
// or cuts their connections as a server that went away would, and a hold on
// the answers to the vault lock a rebuild takes and releases (1021, 1022).

#include "testvault/TestVaultAdminRecords.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>

class TestVaultCatalogControl
{
public:
    // The longest a stalled operation waits, so a test that forgets to
    // release it still ends.
    static constexpr int kMaxStallMs = 20000;

    // From now on request 1073 answers this status as it stands.
    void SetStatus(const TestVaultCatalogStatus& status);
    void ClearStatus();
    std::optional<TestVaultCatalogStatus> Status() const;

    // While stalled, catalog operations wait in WaitWhileStalled.
    void SetStalled(bool stalled);
    // Ends the stall by cutting the held operations: they answer nothing.
    void Cut();
    // Lets the count of held operations that came first go on, in the order
    // they came; the others stay held.
    void ReleaseFirst(int count);
    // Lets the operation that came index-th (from 0, of all that came since
    // the start) go on, if it is held now.
    void ReleaseArrival(int index);
    // Operations that have come so far, held or not.
    int Arrived() const;
    // False when the operation was cut and must close without an answer.
    bool WaitWhileStalled();
    // Operations waiting now; a test waits until the worker has arrived.
    int Waiting() const;
    bool WaitForWaiting(int count, int timeoutMs) const;

    // While held, the answer to a lock or unlock request waits, the request
    // carried out, until the hold ends: the client waits for it meanwhile.
    void SetLockAnswersHeld(bool held);
    void WaitWhileLockAnswerHeld();
    int LockAnswersWaiting() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::optional<TestVaultCatalogStatus> m_status;
    bool m_stalled = false;
    // Cuts not yet taken by a held operation.
    int m_cuts = 0;
    int m_waiting = 0;
    // Tickets in the order the operations came: those held now, and those
    // let go one by one.
    int m_nextTicket = 0;
    std::set<int> m_held;
    std::set<int> m_released;
    bool m_lockAnswersHeld = false;
    int m_lockAnswersWaiting = 0;
};
