/*
 * Holds a moment as whole seconds since the Unix epoch; default construction gives the epoch
 * itself, and equality and ordering compare those seconds.
 */
#pragma once
// Calendar time as whole seconds since 1970-01-01 UTC, the framework's CTime.

#include <QDateTime>

class CTime
{
public:
    CTime() = default;
    explicit CTime(qint64 seconds) : m_time(seconds) {}
    // Any fraction of the current second is dropped.
    static CTime GetCurrentTime() { return CTime(QDateTime::currentSecsSinceEpoch()); }

    qint64 GetTime() const { return m_time; }
    QDateTime ToDateTime() const { return QDateTime::fromSecsSinceEpoch(m_time); }

    friend bool operator==(const CTime&, const CTime&) = default;
    friend auto operator<=>(const CTime&, const CTime&) = default;

private:
    qint64 m_time = 0;
};
