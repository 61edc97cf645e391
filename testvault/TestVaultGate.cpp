#include "testvault/TestVaultGate.h"

#include <chrono>

namespace {

// How often a held reply looks whether its server stops: the stop is a flag
// of the server's, not a signal of the gate's.
constexpr auto kStopCheck = std::chrono::milliseconds(50);

} // namespace

void TestVaultGate::Open()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

bool TestVaultGate::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool TestVaultGate::Hold(const std::atomic<bool>& stopping)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_arrived;
    if (m_open)
        return true;
    ++m_holding;
    while (!m_open && !stopping.load())
        m_opened.wait_for(lock, kStopCheck);
    --m_holding;
    return m_open;
}
