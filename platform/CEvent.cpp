/*
 * Implements the event with one mutex, one condition variable and two flags. Every change is made
 * under the lock, and then all waiters are woken so each can recheck its own predicate.
 */
#include "platform/CEvent.h"

#include <chrono>

void CEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    // Notifying after the lock is released lets woken waiters take the mutex at once.
    m_changed.notify_all();
}

void CEvent::Reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = false;
        // Clearing abandonment here lets the event be used again after Abandon.
        m_abandoned = false;
    }
    m_changed.notify_all();
}

void CEvent::Abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
}

bool CEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

CEvent::WaitResult CEvent::Wait(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const auto done = [this] { return m_signalled || m_abandoned; };
    if (timeoutMs < 0)
        m_changed.wait(lock, done);
    else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done))
        return TimedOut;
    // A set event wins over abandonment: the thing it waited for is there.
    return m_signalled ? Signalled : Abandoned;
}

bool CEvent::WaitForReset(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const auto gone = [this] { return !m_signalled || m_abandoned; };
    if (timeoutMs < 0) {
        m_changed.wait(lock, gone);
        return true;
    }
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), gone);
}
