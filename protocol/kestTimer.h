#pragma once
// A stopwatch on the monotonic clock that accumulates the time between starts
// and stops.

#include <QtGlobal>

class kestTimer
{
public:
    kestTimer() = default;
    virtual ~kestTimer() = default;

    void Reset();
    // Keeps the first start mark when the watch is already running.
    void Start();
    // Accumulates the time since the start mark and moves the mark to now.
    qint64 GetElapsedTicks();
    void Stop();
    float GetElapsedSeconds();

    static qint64 TicksPerSecond();

private:
    static qint64 now();
    void accumulate();

    qint64 m_start = 0; // 0: stopped
    qint64 m_elapsed = 0;
};
