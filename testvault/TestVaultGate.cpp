#include "testvault/TestVaultGate.h"

#include <chrono>

namespace {
// A held reply looks this often whether the server is stopping, like every
// other blocking wait of the server.
constexpr int kSliceMs = 50;
} // namespace

bool TestVaultGate::Hold(const std::atomic<bool>& stopping)
{
    std::unique_lock lock(m_mutex);
    const long long ticket = ++m_arrived;
    ++m_held;
    m_changed.notify_all();
    while (m_released < ticket && !stopping.load())
        m_changed.wait_for(lock, std::chrono::milliseconds(kSliceMs));
    --m_held;
    m_changed.notify_all();
    return m_released >= ticket;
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

bool TestVaultGate::WaitForHeld(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_held >= count; });
}
