/*
 * Runs every switch over one mutex and one condition variable: each setter changes state under the
 * lock and then wakes all waiters, which recheck their conditions. Each stalled operation draws a
 * ticket in arrival order, so releases by count or by index choose among held tickets, and Cut
 * hands out one cut per waiter so those operations close instead of answering.
 */
#include "testvault/TestVaultCatalogControl.h"

#include <chrono>

void TestVaultCatalogControl::SetStatus(const TestVaultCatalogStatus& status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void TestVaultCatalogControl::ClearStatus()
{
    std::lock_guard lock(m_mutex);
    m_status.reset();
}

std::optional<TestVaultCatalogStatus> TestVaultCatalogControl::Status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

void TestVaultCatalogControl::SetStalled(bool stalled)
{
    {
        std::lock_guard lock(m_mutex);
        m_stalled = stalled;
    }
    m_changed.notify_all();
}

void TestVaultCatalogControl::Cut()
{
    {
        std::lock_guard lock(m_mutex);
        // Sets rather than adds: one cut for each operation waiting now, taken by the next
        // operations to leave WaitWhileStalled, one each.
        m_cuts = m_waiting;
        m_stalled = false;
    }
    m_changed.notify_all();
}

void TestVaultCatalogControl::ReleaseFirst(int count)
{
    {
        std::lock_guard lock(m_mutex);
        // std::set walks tickets in ascending, that is arrival, order; a ticket already released
        // does not use up count. Held {2,3,5} with 3 released and count 2 releases 2 and 5.
        for (auto ticket = m_held.begin(); ticket != m_held.end() && count > 0; ++ticket)
            if (m_released.insert(*ticket).second)
                --count;
    }
    m_changed.notify_all();
}

void TestVaultCatalogControl::ReleaseArrival(int index)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_held.contains(index))
            m_released.insert(index);
    }
    m_changed.notify_all();
}

int TestVaultCatalogControl::Arrived() const
{
    std::lock_guard lock(m_mutex);
    return m_nextTicket;
}

void TestVaultCatalogControl::SetLockAnswersHeld(bool held)
{
    {
        std::lock_guard lock(m_mutex);
        m_lockAnswersHeld = held;
    }
    m_changed.notify_all();
}

void TestVaultCatalogControl::WaitWhileLockAnswerHeld()
{
    std::unique_lock lock(m_mutex);
    ++m_lockAnswersWaiting;
    m_changed.notify_all();
    // Returns when the hold ends or after kMaxStallMs; either way the answer then goes out.
    m_changed.wait_for(lock, std::chrono::milliseconds(kMaxStallMs), [&] { return !m_lockAnswersHeld; });
    --m_lockAnswersWaiting;
}

int TestVaultCatalogControl::LockAnswersWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_lockAnswersWaiting;
}

bool TestVaultCatalogControl::WaitWhileStalled()
{
    std::unique_lock lock(m_mutex);
    // Tickets number every arrival since construction, which is what Arrived reports and
    // ReleaseArrival's index refers to.
    const int ticket = m_nextTicket++;
    m_held.insert(ticket);
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::milliseconds(kMaxStallMs),
                       [&] { return !m_stalled || m_released.contains(ticket); });
    m_held.erase(ticket);
    m_released.erase(ticket);
    --m_waiting;
    // With no pending cut the operation answers normally; otherwise it takes one cut and reports
    // false.
    if (m_cuts == 0)
        return true;
    --m_cuts;
    return false;
}

int TestVaultCatalogControl::Waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

bool TestVaultCatalogControl::WaitForWaiting(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_waiting >= count; });
}
