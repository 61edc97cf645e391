/*
 * Keeps a start mark in steady-clock nanoseconds, 0 while stopped, beside a running total. Every
 * read of the total and every Stop first folds the span since the mark into it, so readings grow
 * while the watch runs.
 */
#include "protocol/kestTimer.h"

#include <chrono>

qint64 kestTimer::now()
{
    // Never 0, since 0 marks a stopped watch.
    const qint64 ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    return ticks == 0 ? 1 : ticks;
}

qint64 kestTimer::TicksPerSecond()
{
    return 1000000000;
}

void kestTimer::Reset()
{
    m_start = 0;
    m_elapsed = 0;
}

void kestTimer::Start()
{
    if (m_start == 0)
        m_start = now();
}

void kestTimer::accumulate()
{
    if (m_start == 0)
        return;
    const qint64 mark = now();
    // Moving the mark to now keeps a later fold from counting this span twice.
    m_elapsed += mark - m_start;
    m_start = mark;
}

qint64 kestTimer::GetElapsedTicks()
{
    accumulate();
    return m_elapsed;
}

void kestTimer::Stop()
{
    accumulate();
    m_start = 0;
}

float kestTimer::GetElapsedSeconds()
{
    accumulate();
    return float(double(m_elapsed) / double(TicksPerSecond()));
}
