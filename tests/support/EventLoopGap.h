#pragma once
// The longest time the window's thread went without running its events
// while it lived, waiting: a timer ticks every 10 ms, and each gap between
// two ticks counts the time the thread was blocked in the kernel (a look of
// its own, a wait that does not run the events), without the time it ran
// on a core or stood ready for one. What the program's own work costs
// depends on the machine and its load; a wait that holds the window does
// not.
//
// The toolkit paints a large area in slices on its thread pool, and the
// window's thread waits for them: the pool's threads are the window's own
// work then, and a gap leaves out what the busiest of them ran or stood
// ready meanwhile. The program gives its pool nothing else to do.
//
// Some kernels (a virtual machine's, seen) leave out of a thread's count
// part of the time it stood ready: a watcher looks at the thread every few
// milliseconds, and a gap leaves out too the time it saw the thread
// running or ready from one look to the next (a few looks' time at most
// where the watcher itself came late).
//
// Beside it, the longest time by the wall clock between two ticks: a thread
// kept busy by a wait that does not run the events (reading a look that
// writes as fast as it is read), or waiting on a busy painting pool, is
// never blocked and leaves no gap, but it holds the window all the same.
// Left out of it is the time the kernel kept the thread ready without a
// core (as it tells): on a machine running far more than its cores, a
// thread of a few milliseconds' work was seen to wait over 800 ms for one
// in a single stretch, which no program shortens. What the program itself
// costs counts, so a test holds it to the bound below where what it
// catches is far beyond it.
//
// Every thread of the program shares one map of its memory, which the
// kernel changes under a lock: the window's thread mapping memory (the
// sanitizer's allocator does, for a large block or a new run of small
// ones) waits while another of the program's threads, or a looking program
// being started, holds it, and on a busy machine that one may stand a long
// while before it runs again. That wait is the machine's, not the window's:
// a gap leaves out the time the watcher saw the thread waiting for the map
// from one look to the next, where those looks came on time (the watcher
// runs ahead of every thread of ordinary priority where the system lets
// it), and Where tells the wait and how late the watcher came.
//
// Ahead of every thread of ordinary priority, the watcher comes late only
// where the machine stopped running the program, or where a lock of the
// program's runtime that every thread takes (the sanitizer's allocator's,
// for one) is held by a thread that stands ready for a core: the watcher
// was seen 102 ms late while the window's thread waited 272 ms on a lock,
// in a test whose window waits on no lock at rest. Neither measure counts
// the time the watcher was held beyond its pace, where it runs ahead: what
// held it held the window alike, and no wait of the program's own is seen
// in it. A look of the window's at what never answers holds it seconds
// with the watcher on time.
//
// A test bounds both through HeldUnder: the gap alone missed another of the
// program's threads unmapping gigabytes, which held the window seconds in
// the memory map's calls, and the wall clock alone tells less of where.

#include "support/SanitizedBuild.h"

#include <QtGlobal>

// The bound the tests hold a gap to: the window's timer never stops longer.
// A look of the window's own at what never answers holds it for good, or
// 3 s at least; the window's waits run its events every few tens of
// milliseconds, also across many short looks one after another. Under the
// sanitizers the window's thread waits besides on the sanitizer's own
// locks, which a thread standing ready for a core may hold, and every wait
// of the program's runs slower: gaps of 206 and 242 ms were seen there
// beside eight busy loops and 24 tests at once on eight cores, where the
// plain build's stayed under 200 ms. Both bounds stay far under what a look
// at what never answers holds the window.
#ifdef KEST_TEST_SANITIZED
constexpr qint64 kWindowHeldMs = 500;
#else
constexpr qint64 kWindowHeldMs = 200;
#endif
// The bound the tests hold the wall-clock time to. It counts the program's
// own work on the window's thread between two runs of its events, which
// depends on the machine and its load: in the plain build, beside a wait's
// slice of 50 to 70 ms, about 40 ms of it at rest, and up to 150 ms of it
// (205 to 235 ms in all) beside eight busy loops and 24 tests at once on
// eight cores; under the sanitizers, running several times slower, 200 to
// 750 ms in one stretch (a dialog shown the first time, at load 10 to 17).
// What the wall clock is there to catch holds the window far longer: a look
// that writes as fast as it is read held it 2 s and more in the plain
// build, another of the program's threads unmapping gigabytes 0.8 s and
// more.
#ifdef KEST_TEST_SANITIZED
constexpr qint64 kWindowWallHeldMs = 2000;
#else
constexpr qint64 kWindowWallHeldMs = 500;
#endif

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class EventLoopGap
{
public:
    EventLoopGap() : m_tid(::gettid())
    {
        m_clock.start();
        m_last = blockedNs();
        m_lastTick = nowNs();
        m_lastReady = readyNs(readOf(m_tid, "schedstat"));
        poolBusiestNs();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_watcher = std::thread([this] { watch(); });
    }
    ~EventLoopGap() { stopWatching(); }
    EventLoopGap(const EventLoopGap&) = delete;
    EventLoopGap& operator=(const EventLoopGap&) = delete;

    // In milliseconds, the gap up to now included.
    qint64 LongestMs()
    {
        tick();
        return m_longestNs / 1000000;
    }
    // In milliseconds, the longest time between two ticks by the wall
    // clock, the time up to now included, less the time the thread stood
    // ready for a core meanwhile.
    qint64 LongestWallMs()
    {
        tick();
        return m_longestWallNs / 1000000;
    }
    // The time the calling thread stood ready for a core so far, in
    // nanoseconds; 0 where the kernel does not tell.
    static qint64 ReadyNs() { return readyNs(readOf(::gettid(), "schedstat")); }
    // Where the thread was held in the longest gap, as a watcher saw it
    // every few milliseconds: each place the kernel kept it (its state,
    // system call and, where it may be read, kernel stack) with the time
    // seen there, most first. Watching ends here.
    QString Where()
    {
        tick();
        stopWatching();
        return (placesIn(QStringLiteral("in its longest gap"), m_longestNs, m_longestFromNs, m_longestToNs) +
                watcherTold())
            .mid(1);
    }
    // Whether the window's events waited less than boundMs by the gap and
    // less than wallBoundMs by the wall clock, up to now; where not, by how
    // much and where the thread was held in each stretch that went over,
    // and watching ends.
    testing::AssertionResult HeldUnder(qint64 boundMs, qint64 wallBoundMs = kWindowWallHeldMs)
    {
        tick();
        const qint64 boundNs = boundMs * 1000000;
        const qint64 wallBoundNs = std::max(boundMs, wallBoundMs) * 1000000;
        if (m_longestNs < boundNs && m_longestWallNs < wallBoundNs)
            return testing::AssertionSuccess();
        stopWatching();
        QString told = QStringLiteral("the window's events waited %1 ms or more by the gap, or %2 ms by the wall clock")
                           .arg(boundMs)
                           .arg(std::max(boundMs, wallBoundMs));
        if (m_longestNs >= boundNs)
            told += placesIn(QStringLiteral("in its longest gap"), m_longestNs, m_longestFromNs, m_longestToNs);
        if (m_longestWallNs >= wallBoundNs)
            told += placesIn(QStringLiteral("in its longest time by the wall clock, less its time ready for a core"),
                             m_longestWallNs, m_longestWallFromNs, m_longestWallToNs);
        return testing::AssertionFailure() << (told + watcherTold()).toStdString();
    }

private:
    // One stretch in which the watcher saw the thread held at one place.
    struct Held
    {
        qint64 fromNs;
        qint64 toNs;
        std::string where;
    };

    // Each place the watcher saw the thread held between fromNs and toNs,
    // with the time seen there, most first; read once watching ended.
    QString placesIn(const QString& stretch, qint64 heldNs, qint64 fromNs, qint64 toNs) const
    {
        QMap<std::string, qint64> seen;
        for (const Held& held : m_held) {
            const qint64 from = std::max(held.fromNs, fromNs);
            const qint64 to = std::min(held.toNs, toNs);
            if (to >= from)
                seen[held.where] += to - from;
        }
        QList<std::pair<qint64, std::string>> places;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            places.append({it.value(), it.key()});
        std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QString told = QStringLiteral("\nthe window's thread, %1 (%2 ms):").arg(stretch).arg(heldNs / 1000000);
        for (const auto& [ns, where] : std::as_const(places)) {
            told += QStringLiteral("\n  %1 ms at %2").arg(ns / 1000000).arg(QString::fromStdString(where));
            if (waitsForMemoryMap(where))
                told += QStringLiteral(" (waiting for the memory map: left out of the gap where looked at on time)");
        }
        if (places.isEmpty())
            told += QStringLiteral("\n  never seen waiting: it ran");
        if (const qint64 lost = watcherLostNs(fromNs, toNs))
            told += QStringLiteral("\n  and %1 ms the watcher itself was held, left out").arg(lost / 1000000);
        return told;
    }
    QString watcherTold() const
    {
        return QStringLiteral("\n  the watcher looked every %1 ms at worst, %2")
            .arg(m_latestLookNs / 1000000)
            .arg(m_aheadOfOthers ? QStringLiteral("ahead of the ordinary threads")
                                 : QStringLiteral("at ordinary priority"));
    }

    // The time between fromNs and toNs in which the watcher, running ahead
    // of every ordinary thread, was held beyond its pace, including a
    // stretch it is held in still.
    qint64 watcherLostNs(qint64 fromNs, qint64 toNs) const
    {
        if (!m_aheadOfOthers.load())
            return 0;
        const std::lock_guard<std::mutex> hold(m_lostLock);
        qint64 lost = 0;
        const auto add = [&](qint64 lostFrom, qint64 lostTo) {
            lost += std::max<qint64>(0, std::min(lostTo, toNs) - std::max(lostFrom, fromNs));
        };
        for (const auto& [lostFrom, lostTo] : m_lost)
            add(lostFrom, lostTo);
        if (!m_stop.load() && m_lookedNs != 0 && toNs - m_lookedNs > kOnTimeNs)
            add(m_lookedNs + kEveryNs, toNs);
        return lost;
    }

    static qint64 nowNs()
    {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    // What /proc tells of the thread `tid` of this program; empty where
    // it tells nothing.
    static std::string readOf(pid_t tid, const char* what)
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/%s", int(tid), what);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::string();
        char text[2048];
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        return std::string(text, size_t(std::max<ssize_t>(got, 0)));
    }
    // From a thread's schedstat, its time on a core and waiting for one;
    // -1 where the kernel does not tell those.
    static qint64 activeNs(const std::string& schedstat)
    {
        long long ran = 0;
        long long ready = 0;
        return std::sscanf(schedstat.c_str(), "%lld %lld", &ran, &ready) == 2 ? ran + ready : -1;
    }
    // From a thread's schedstat, its time waiting for a core; 0 where the
    // kernel does not tell.
    static qint64 readyNs(const std::string& schedstat)
    {
        long long ran = 0;
        long long ready = 0;
        return std::sscanf(schedstat.c_str(), "%lld %lld", &ran, &ready) == 2 ? ready : 0;
    }
    // The thread's time so far neither on a core nor waiting for one, in
    // nanoseconds; the whole time where the kernel does not tell those.
    qint64 blockedNs() const
    {
        const qint64 active = activeNs(readOf(m_tid, "schedstat"));
        return m_clock.nsecsElapsed() - std::max<qint64>(active, 0);
    }
    // The most any of the toolkit's pool threads ran or stood ready for a
    // core since the last call, in nanoseconds.
    qint64 poolBusiestNs()
    {
        qint64 busiest = 0;
        QHash<pid_t, qint64> seen;
        DIR* tasks = ::opendir("/proc/self/task");
        while (tasks) {
            const dirent* task = ::readdir(tasks);
            if (!task)
                break;
            const auto tid = pid_t(std::atoi(task->d_name));
            if (tid <= 0 || readOf(tid, "comm") != "Thread (pooled)\n")
                continue;
            const qint64 active = activeNs(readOf(tid, "schedstat"));
            busiest = std::max(busiest, active - m_poolActive.value(tid, 0));
            seen.insert(tid, active);
        }
        if (tasks)
            ::closedir(tasks);
        m_poolActive = seen;
        return busiest;
    }
    void tick()
    {
        const qint64 blocked = blockedNs();
        const qint64 now = nowNs();
        // Read beside the clock: the pool's threads are read after, which
        // on a busy machine may take long.
        const qint64 ready = readyNs(readOf(m_tid, "schedstat"));
        const qint64 seenReady = m_seenReadyNs.load();
        const qint64 seenMapWait = m_seenMapWaitNs.load();
        const qint64 held = std::min(blocked - m_last, now - m_lastTick - (seenReady - m_lastSeenReady)) -
                            (seenMapWait - m_lastSeenMapWait);
        const qint64 lost = watcherLostNs(m_lastTick, now);
        const qint64 gap = std::max<qint64>(0, held - lost - poolBusiestNs());
        m_lastSeenReady = seenReady;
        const qint64 wall = now - m_lastTick - (ready - m_lastReady) - lost;
        if (wall > m_longestWallNs) {
            m_longestWallNs = wall;
            m_longestWallFromNs = m_lastTick;
            m_longestWallToNs = now;
        }
        m_lastReady = ready;
        m_lastSeenMapWait = seenMapWait;
        if (gap > m_longestNs) {
            m_longestNs = gap;
            m_longestFromNs = m_lastTick;
            m_longestToNs = now;
        }
        m_last = blocked;
        m_lastTick = now;
    }

    // The thread's state: 'R' while it runs or waits for a core.
    char state() const
    {
        const std::string stat = readOf(m_tid, "stat");
        const size_t close = stat.rfind(')');
        return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
    }
    // Where a thread held in `state` is: the state, its system call (number
    // only) and kernel stack (function names only).
    std::string place(char state) const
    {
        std::string where(1, state);
        const std::string call = readOf(m_tid, "syscall");
        where += " call " + call.substr(0, call.find(' '));
        const std::string stack = readOf(m_tid, "stack");
        for (size_t at = 0; at < stack.size();) {
            const size_t end = std::min(stack.find('\n', at), stack.size());
            const std::string line = stack.substr(at, end - at);
            const size_t name = line.find("] ");
            if (name != std::string::npos)
                where += " < " + line.substr(name + 2, line.find('+', name) - name - 2);
            at = end + 1;
        }
        return where;
    }
    // Whether a place is a wait for the lock over the program's memory map:
    // the thread sleeps uninterruptibly right in the call that maps, unmaps
    // or protects memory, or in a page fault's look for its area (the
    // kernel's stacks leave the lock's own functions out).
    static bool waitsForMemoryMap(const std::string& where)
    {
        if (where.rfind("D call ", 0) != 0)
            return false;
        const size_t first = where.find(" < ");
        if (first == std::string::npos)
            return false;
        const std::string top = where.substr(first + 3, where.find(" < ", first + 3) - first - 3);
        for (const char* taker : {"vm_mmap_pgoff", "__vm_munmap", "do_mprotect_pkey", "lock_mm_and_find_vma"}) {
            if (top == taker)
                return true;
        }
        return false;
    }
    static constexpr qint64 kEveryNs = 2000000;
    // Two looks at most this far apart saw the thread throughout.
    static constexpr qint64 kOnTimeNs = 5 * kEveryNs;
    void watch()
    {
        // Ahead of every thread of ordinary priority, where the system lets
        // it: the looks then come on time however busy the machine is.
        const sched_param first{1};
        m_aheadOfOthers = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &first) == 0;
        char before = '?';
        bool mapWaitBefore = false;
        qint64 beforeNs = 0;
        while (!m_stop.load()) {
            const qint64 now = nowNs();
            const char seen = state();
            if (beforeNs != 0)
                m_latestLookNs = std::max(m_latestLookNs, now - beforeNs);
            // Ahead of the others, a look late is time lost, left out of
            // both measures whatever the thread did meanwhile.
            const bool lost = m_aheadOfOthers && beforeNs != 0 && now - beforeNs > kOnTimeNs;
            {
                const std::lock_guard<std::mutex> hold(m_lostLock);
                if (lost)
                    m_lost.emplace_back(beforeNs + kEveryNs, now);
                m_lookedNs = now;
            }
            // From one look to the next it ran or stood ready; where the
            // watcher itself came late it may not have, and no more than
            // a few looks' time counts.
            if (seen == 'R' && before == 'R' && !lost)
                m_seenReadyNs += std::min(now - beforeNs, 10 * kEveryNs);
            before = seen;
            const qint64 sinceNs = beforeNs;
            beforeNs = now;
            bool mapWait = false;
            if (seen != 'R' && seen != '?') {
                std::string where = place(seen);
                mapWait = waitsForMemoryMap(where);
                // From one look to the next, both on time, it waited for
                // the memory map.
                if (mapWait && mapWaitBefore && now - sinceNs <= kOnTimeNs)
                    m_seenMapWaitNs += now - sinceNs;
                // A place seen again soon after is one stretch there.
                if (!m_held.empty() && m_held.back().where == where && now - m_held.back().toNs < 10 * kEveryNs)
                    m_held.back().toNs = now;
                else
                    m_held.push_back({now, now, std::move(where)});
            }
            mapWaitBefore = mapWait;
            const timespec pause{0, kEveryNs};
            ::nanosleep(&pause, nullptr);
        }
    }
    void stopWatching()
    {
        m_stop = true;
        if (m_watcher.joinable())
            m_watcher.join();
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    const pid_t m_tid;
    qint64 m_last = 0;
    qint64 m_lastTick = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestWallNs = 0;
    qint64 m_lastReady = 0;
    qint64 m_longestFromNs = 0;
    qint64 m_longestToNs = 0;
    qint64 m_longestWallFromNs = 0;
    qint64 m_longestWallToNs = 0;
    QHash<pid_t, qint64> m_poolActive;
    qint64 m_lastSeenReady = 0;
    qint64 m_lastSeenMapWait = 0;
    // The time the watcher saw the thread running or ready, in nanoseconds.
    std::atomic<qint64> m_seenReadyNs{0};
    // The time the watcher saw the thread waiting for the memory map, from
    // one look on time to the next, in nanoseconds.
    std::atomic<qint64> m_seenMapWaitNs{0};
    // Written by the watcher alone until it is stopped: the longest time
    // from one of its looks to the next, and whether it ran ahead of the
    // ordinary threads.
    qint64 m_latestLookNs = 0;
    std::atomic<bool> m_aheadOfOthers{false};
    // Each stretch in which the watcher was held beyond its pace, and the
    // time of its latest look.
    mutable std::mutex m_lostLock;
    std::vector<std::pair<qint64, qint64>> m_lost;
    qint64 m_lookedNs = 0;
    // Written by the watcher alone until it is stopped.
    std::vector<Held> m_held;
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};
