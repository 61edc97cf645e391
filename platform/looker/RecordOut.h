#pragma once
// The looking program's records on their way to the program, passed in
// blocks: a folder of many entries costs the program a few reads, not one
// per entry. A record waits for its block at most a flush period, so that
// where a look goes silent every record made before it has reached the
// program, and the program hears from a look still going.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

class RecordOut
{
public:
    static constexpr size_t kBlock = 64 * 1024;
    static constexpr std::chrono::milliseconds kFlushPeriod{20};

    explicit RecordOut(int out, std::chrono::milliseconds flushPeriod = kFlushPeriod);
    // Passes what is left and waits until it is written.
    ~RecordOut();
    RecordOut(const RecordOut&) = delete;
    RecordOut& operator=(const RecordOut&) = delete;

    // One record, whole: the writer never passes part of one.
    void Add(const void* record, size_t size);

    // A record built field by field on the stack, then added whole.
    class Record
    {
    public:
        explicit Record(char tag) { Put(&tag, 1); }
        void Put(const void* data, size_t size)
        {
            if (size > sizeof m_bytes - m_used)
                size = sizeof m_bytes - m_used;
            memcpy(m_bytes + m_used, data, size);
            m_used += size;
        }
        template <typename Fields> void PutFields(const Fields& fields)
        {
            Fields::Fields(fields, [this](const auto& field) { Put(&field, sizeof field); });
        }
        const char* Bytes() const { return m_bytes; }
        size_t Size() const { return m_used; }

    private:
        char m_bytes[512];
        size_t m_used = 0;
    };
    void Add(const Record& record) { Add(record.Bytes(), record.Size()); }

private:
    static constexpr size_t kMostPending = 16 * kBlock;

    void write();

    int m_out;
    std::chrono::milliseconds m_flushPeriod;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_room;
    std::vector<char> m_pending;
    bool m_ended = false;
    // Without a writer of its own (none could be made), each record is
    // written as it comes.
    bool m_direct = false;
    std::thread m_writer;
};
