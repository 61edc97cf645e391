#pragma once
// The longest time the window's thread went without running its events
// while it lived: a timer ticks every 10 ms, and each gap between two ticks
// counts without the time the thread stood ready to run but waited for a
// core (the kernel's run-queue wait), so that a busy machine makes no gap
// the program did not make. A thread blocked on a look, or busy, counts.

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
        m_lastWall = m_clock.nsecsElapsed();
        m_lastQueued = queuedNs();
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
    // The thread's run-queue wait so far, in nanoseconds; 0 where the
    // kernel does not tell it.
    static qint64 queuedNs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields[1].toLongLong() : 0;
    }
    void tick()
    {
        const qint64 wall = m_clock.nsecsElapsed();
        const qint64 queued = queuedNs();
        m_longestNs = std::max(m_longestNs, (wall - m_lastWall) - (queued - m_lastQueued));
        m_lastWall = wall;
        m_lastQueued = queued;
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_lastWall = 0;
    qint64 m_lastQueued = 0;
    qint64 m_longestNs = 0;
};
