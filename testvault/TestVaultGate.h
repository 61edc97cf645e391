#pragma once
// Where a held reply waits until the test lets it go: a test that must act
// while the client waits for an answer (press Cancel, take the vault away)
// waits for the reply to be held, acts, and releases it, so nothing depends
// on a pause outlasting the client's work on a busy machine.

#include <atomic>
#include <condition_variable>
#include <mutex>

class TestVaultGate
{
public:
    // Waits on the connection's thread until every reply held so far is
    // released; false when the server stops first.
    bool Hold(const std::atomic<bool>& stopping);
    // Lets every reply held now go on; a reply that reaches the gate later
    // waits for the next release.
    void ReleaseAll();
    // Replies held now.
    int Held() const;
    // Waits until at least count replies are held at once; false when that
    // did not happen within timeoutMs (a bound for a client that never
    // asks, not a pace).
    bool WaitForHeld(int count, int timeoutMs) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    long long m_arrived = 0;
    long long m_released = 0;
    int m_held = 0;
};
