#pragma once
// Reads a page would make one after another, one per entry of a list, made
// instead on a few threads of their own, each with an admin connection of its
// own that speaks as the window's does. Every admin request is a connection
// of its own, so thousands of them one after another spend most of their
// time waiting on the network; a few at once do not.
//
// The window's thread takes the outcomes strictly in the list's order, so a
// page shows and stops exactly as if it had read them itself. Waiting for an
// outcome is a wait of the window's thread like any request of its own:
// behind the waiting window, whose Cancel stops the threads. The threads
// never touch a widget; each read writes only what belongs to its own entry.
//
//     std::vector<kestUserInfo> records(names.size());
//     kestOrderedReads reads(admin, names.size(), [&records, names](kestAdminConnection& own, int i) {
//         return own.GetUserInfo(names.at(i), records[i]).IsOK();
//     });
//     for (int i = 0; i < names.size(); ++i)
//         if (std::optional<bool> read = reads.Take(i)) ...   // else read it yourself

#include "platform/Socket.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class kestAdminConnection;

class kestOrderedReads
{
public:
    static constexpr int kThreads = 8;
    // How far the threads may read ahead of the entry the window's thread
    // takes, so a stopped fill leaves little read for nothing.
    static constexpr int kLead = 1024;
    // A window's thread that has to wait is woken once the entry it waits
    // for and the next few have all been read, not once for each of them.
    static constexpr int kBatch = kThreads;

    // Makes the read of entry index on the thread's connection; true when it
    // succeeded. It runs on the reader's threads, so it may write only what
    // belongs to that entry (an element of a std::vector sized beforehand).
    using Read = std::function<bool(kestAdminConnection& own, int index)>;

    kestOrderedReads(const kestAdminConnection& admin, int count, Read read, int threads = kThreads);
    // Stops the threads (a read under way is given up) and waits for them.
    ~kestOrderedReads();

    kestOrderedReads(const kestOrderedReads&) = delete;
    kestOrderedReads& operator=(const kestOrderedReads&) = delete;

    // Waits for the read of entry index, indexes taken in order from 0, and
    // answers whether it succeeded; the way its exchange failed becomes the
    // calling thread's own, as if that thread had made it. Empty once a wait
    // was given up (Cancel, or no answer within the exchange's time) or a
    // read failed in itself (it threw): the threads are stopped then, and the
    // caller makes this read and the rest itself. By then every thread has
    // ended, so what they wrote is the caller's alone again.
    std::optional<bool> Take(int index);

private:
    struct Outcome
    {
        bool ended = false;
        bool ok = false;
        Socket::ExchangeFailure failure;
    };

    void work(kestAdminConnection& own);
    // Wakes the window's thread from its wait on the bell.
    void ring();
    // Whether the reads from entry first on, kBatch of them (fewer at the
    // list's end), have all ended.
    bool batchEnded(int first) const;
    // Stops the threads (a read under way is given up) and waits for them.
    void stop();

    Read m_read;
    const int m_count;
    std::vector<Outcome> m_outcomes;
    std::vector<std::unique_ptr<kestAdminConnection>> m_connections;
    std::vector<std::thread> m_threads;
    // The threads ring it once per ended read; the window's thread waits on
    // its other end as it waits on a server.
    int m_bell[2] = {-1, -1};

    std::mutex m_mutex;
    std::condition_variable m_leadMoved;
    int m_next = 0;
    int m_taken = 0;
    // The entry the window's thread waits for, -1 while it does not wait.
    int m_awaited = -1;
    int m_waitingThreads = 0;
    std::atomic<bool> m_stopped{false};
};
