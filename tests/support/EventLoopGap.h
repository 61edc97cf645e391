#pragma once
// The longest time the window's thread went without running its events
// while it lived, waiting: a timer ticks every 10 ms, and each gap between
// two ticks counts the time the thread was blocked in the kernel (a look of
// its own, a wait that does not run the events), without the time it ran
// on a core or stood ready for one. What the program's own work costs
// depends on the machine and its load; a wait that holds the window does
// not.
//
// The bound the tests hold a gap to: a look of the window's own at what
// never answers holds it for good, or 3 s at least; the start of a look's
// program holds it until the program runs, which on a machine far busier
// than its cores was seen to take up to 700 ms.
constexpr qint64 kWindowHeldMs = 1000;

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>

class EventLoopGap
{
public:
    EventLoopGap()
    {
        m_clock.start();
        m_last = blockedNs();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    // In milliseconds, the gap up to now included.
    qint64 LongestMs()
    {
        tick();
        return m_longestNs / 1000000;
    }

private:
    // The thread's time so far neither on a core nor waiting for one, in
    // nanoseconds; the whole time where the kernel does not tell those.
    qint64 blockedNs() const
    {
        const qint64 wall = m_clock.nsecsElapsed();
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return wall;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        if (fields.size() < 2)
            return wall;
        return wall - fields[0].toLongLong() - fields[1].toLongLong();
    }
    void tick()
    {
        const qint64 blocked = blockedNs();
        m_longestNs = std::max(m_longestNs, blocked - m_last);
        m_last = blocked;
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longestNs = 0;
};
