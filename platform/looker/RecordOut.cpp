/*
 * Queues records under a lock, and one writer thread passes them to the descriptor in blocks. Add
 * appends a record and wakes the writer once a block is full; otherwise the writer wakes each
 * flush period. The destructor sets the end flag, so the writer drains what is left and returns.
 * If the thread cannot be started, each record is written straight out.
 */
#include "platform/looker/RecordOut.h"

#include "platform/PutOrEnd.h"

#include <system_error>

RecordOut::RecordOut(int out, std::chrono::milliseconds flushPeriod) : m_out(out), m_flushPeriod(flushPeriod)
{
    m_pending.reserve(kBlock);
    try {
        m_writer = std::thread([this] { write(); });
    } catch (const std::system_error&) {
        m_direct = true;
    }
}

RecordOut::~RecordOut()
{
    {
        std::lock_guard lock(m_lock);
        m_ended = true;
    }
    m_wake.notify_one();
    if (m_writer.joinable())
        m_writer.join();
}

void RecordOut::Add(const void* record, size_t size)
{
    if (m_direct) {
        PutOrEnd(m_out, static_cast<const char*>(record), size);
        return;
    }
    std::unique_lock lock(m_lock);
    // Add blocks while 16 blocks are pending, which bounds memory when the reader is slow.
    m_room.wait(lock, [this] { return m_pending.size() < kMostPending; });
    const char* bytes = static_cast<const char*>(record);
    m_pending.insert(m_pending.end(), bytes, bytes + size);
    if (m_pending.size() >= kBlock)
        m_wake.notify_one();
}

void RecordOut::write()
{
    std::vector<char> writing;
    writing.reserve(kBlock);
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait_for(lock, m_flushPeriod, [this] { return m_ended || m_pending.size() >= kBlock; });
        if (m_pending.empty()) {
            if (m_ended)
                return;
            continue;
        }
        // The swap hands the bytes over, so the write happens outside the lock while Add keeps
        // filling.
        writing.swap(m_pending);
        m_room.notify_one();
        lock.unlock();
        PutOrEnd(m_out, writing.data(), writing.size());
        writing.clear();
        lock.lock();
    }
}
