#pragma once
// A reply of the test vault held back until the test lets it go: the request
// has been read and carried out, the answer waits at the gate. The test sees
// when a reply arrives there and opens the gate when it wants, so it acts at
// the moment a client waits for an answer without guessing how long that is.

#include <atomic>
#include <condition_variable>
#include <mutex>

class TestVaultGate
{
public:
    // Lets every reply held now go, and every later one pass untouched.
    void Open();
    bool IsOpen() const;
    // Whether a reply waits at the gate now.
    bool Holding() const { return m_holding.load() > 0; }
    // How many replies have come to the gate so far.
    int Arrived() const { return m_arrived.load(); }
    // On the connection's thread: until the gate is opened (true) or the
    // server stops (false).
    bool Hold(const std::atomic<bool>& stopping);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    std::atomic<int> m_holding{0};
    std::atomic<int> m_arrived{0};
};
