#include "pages/server/kestOrderedReads.h"

#include "protocol/kestAdminConnection.h"

#include <sys/socket.h>

#include <algorithm>

kestOrderedReads::kestOrderedReads(const kestAdminConnection& admin, int count, Read read, int threads)
    : m_read(std::move(read)), m_count(std::max(count, 0)), m_outcomes(size_t(m_count))
{
    threads = std::min(threads, m_count);
    // Without its bell the window's thread could not wait: every read is then
    // the caller's own.
    if (threads <= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_bell) != 0) {
        m_stopped = true;
        return;
    }
    for (int i = 0; i < threads; ++i) {
        m_connections.push_back(std::make_unique<kestAdminConnection>());
        m_connections.back()->CopyLoginFrom(admin);
    }
    for (auto& own : m_connections)
        m_threads.emplace_back(&kestOrderedReads::work, this, std::ref(*own));
}

kestOrderedReads::~kestOrderedReads()
{
    stop();
    for (int& end : m_bell) {
        Socket::HardClose(end);
        end = -1;
    }
}

void kestOrderedReads::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_leadMoved.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void kestOrderedReads::work(kestAdminConnection& own)
{
    // A stop gives up the exchange under way within one wait's slice.
    Socket::WaiterScope stopWaits([this] { return m_stopped.load(); });
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_waitingThreads;
        m_leadMoved.wait(lock, [this] { return m_stopped || m_next >= m_count || m_next < m_taken + kLead; });
        --m_waitingThreads;
        if (m_stopped || m_next >= m_count)
            return;
        const int index = m_next++;
        lock.unlock();
        bool ok = false;
        bool made = true;
        try {
            ok = m_read(own, index);
        } catch (...) {
            made = false;
        }
        const Socket::ExchangeFailure failure = Socket::LastExchangeFailure();
        lock.lock();
        // A read that failed in itself, not at the server, stops the threads:
        // the window's thread makes it and the rest itself.
        if (!made)
            m_stopped = true;
        else
            m_outcomes[size_t(index)] = Outcome{true, ok, failure};
        if (m_stopped || (m_awaited >= 0 && batchEnded(m_awaited))) {
            m_awaited = -1;
            ring();
        }
        if (m_stopped) {
            m_leadMoved.notify_all();
            return;
        }
    }
}

void kestOrderedReads::ring()
{
    // A full bell still holds rings the window's thread has not heard.
    const char ring = 1;
    ::send(m_bell[1], &ring, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool kestOrderedReads::batchEnded(int first) const
{
    const int end = std::min(first + kBatch, m_count);
    for (int index = first; index < end; ++index)
        if (!m_outcomes[size_t(index)].ended)
            return false;
    return true;
}

std::optional<bool> kestOrderedReads::Take(int index)
{
    if (index < 0 || index >= m_count)
        return std::nullopt;
    std::unique_lock lock(m_mutex);
    if (index > m_taken) {
        m_taken = index;
        if (m_waitingThreads > 0)
            m_leadMoved.notify_all();
    }
    for (;;) {
        // Once stopped, a read still under way may have been given up and
        // count as failed: none is taken from the threads any more.
        if (m_stopped) {
            lock.unlock();
            stop();
            return std::nullopt;
        }
        if (m_outcomes[size_t(index)].ended)
            break;
        m_awaited = index;
        lock.unlock();
        // Each wait is bounded as one exchange of the window's thread is.
        Socket::StartExchange(m_bell[0]);
        char rings[4096];
        const bool heard = Socket::Recv(m_bell[0], rings, int(sizeof rings)) > 0;
        lock.lock();
        if (!heard) {
            lock.unlock();
            stop();
            return std::nullopt;
        }
    }
    const Outcome outcome = m_outcomes[size_t(index)];
    lock.unlock();
    Socket::SetLastExchangeFailure(outcome.failure);
    return outcome.ok;
}
