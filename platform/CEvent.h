#pragma once
// The framework's manual-reset event: a flag one thread sets or resets and
// other threads wait on. It stays signalled until it is reset, so every
// waiter sees it. Abandon wakes every waiter at once for good, for the case
// where what would set the event will never exist.

#include <condition_variable>
#include <mutex>

class CEvent
{
public:
    enum WaitResult
    {
        Signalled,
        TimedOut,
        Abandoned,
    };
    static constexpr int kInfinite = -1;

    CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    // Non-signalled, and no longer abandoned.
    void Reset();
    void Abandon();
    bool IsSet() const;

    // Until the event is signalled, at most timeoutMs (kInfinite: no limit).
    WaitResult Wait(int timeoutMs);
    // Until the event is reset or abandoned, at most timeoutMs; true when it
    // was (or already is) no longer signalled.
    bool WaitForReset(int timeoutMs);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled = false;
    bool m_abandoned = false;
};
