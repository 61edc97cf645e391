#pragma once
// A reply of the test vault held back until the test lets it go: the request
// has been read and carried out, the answer waits at the gate. A test that
// must act while the client waits for an answer (press Cancel, take the vault
// away) waits for the reply to be held, acts, and lets it go, so nothing
// depends on a pause outlasting the client's work on a busy machine.

#include <atomic>
#include <condition_variable>
#include <mutex>

class TestVaultGate
{
public:
    // On the connection's thread: until the gate lets this reply go (true)
    // or the server stops (false).
    bool Hold(const std::atomic<bool>& stopping);

    // Lets every reply held now go, and every later one pass untouched.
    void Open();
    bool IsOpen() const;
    // Lets every reply held now go on; a reply that reaches the gate later
    // waits for the next release.
    void ReleaseAll();

    // Whether a reply waits at the gate now, and how many do.
    bool Holding() const { return Held() > 0; }
    int Held() const;
    // How many replies have come to the gate so far.
    int Arrived() const;
    // Waits until at least count replies have come to the gate; false when
    // they did not within timeoutMs (a bound, not a pace).
    bool WaitForArrived(int count, int timeoutMs) const;
    // Waits until at least count replies are held at once; false when that
    // did not happen within timeoutMs (a bound for a client that never
    // asks, not a pace).
    bool WaitForHeld(int count, int timeoutMs) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_open = false;
    long long m_arrived = 0;
    long long m_released = 0;
    int m_held = 0;
};
