/*
 * Holds reply threads in Hold until a test lets them go, numbering each reply that reaches the
 * gate as a ticket under one mutex. Open lets every ticket pass for good, while ReleaseAll lets
 * through only the tickets issued so far. Each change notifies the single condition variable,
 * which also wakes the WaitFor methods. Example: tickets 1 and 2 are held, ReleaseAll sets the
 * released mark to 2, and ticket 3 then waits.
 */
#include "testvault/TestVaultGate.h"

#include <chrono>

namespace {
// A held reply looks this often whether the server is stopping: the stop is
// a flag of the server's, not a signal of the gate's.
constexpr auto kStopCheck = std::chrono::milliseconds(50);
} // namespace

bool TestVaultGate::Hold(const std::atomic<bool>& stopping)
{
    std::unique_lock lock(m_mutex);
    // The ticket is counted even when the gate is open, so Arrived also includes replies that
    // never waited.
    const long long ticket = ++m_arrived;
    if (m_open) {
        m_changed.notify_all();
        return true;
    }
    ++m_held;
    m_changed.notify_all();
    while (!m_open && m_released < ticket && !stopping.load())
        m_changed.wait_for(lock, kStopCheck);
    --m_held;
    m_changed.notify_all();
    return m_open || m_released >= ticket;
}

void TestVaultGate::Open()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_released = m_arrived;
    m_changed.notify_all();
}

bool TestVaultGate::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void TestVaultGate::ReleaseAll()
{
    std::lock_guard lock(m_mutex);
    m_released = m_arrived;
    m_changed.notify_all();
}

int TestVaultGate::Held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

int TestVaultGate::Arrived() const
{
    std::lock_guard lock(m_mutex);
    return int(m_arrived);
}

bool TestVaultGate::WaitForHeld(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_held >= count; });
}

bool TestVaultGate::WaitForArrived(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_arrived >= count; });
}
