#pragma once
// Windows' FILETIME: 100-nanosecond intervals since 1601-01-01 UTC, split in
// two 32-bit halves, with the conversions to and from seconds since 1970.

#include <QtGlobal>

struct FILETIME
{
    quint32 dwLowDateTime = 0;
    quint32 dwHighDateTime = 0;
};

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr qint64 kFileTimeEpochOffset = 11644473600;
inline constexpr qint64 kFileTimeTicksPerSecond = 10000000;

// A time before 1601 gives the zero FILETIME, one past its range (some
// 58,000 years on) the largest.
inline FILETIME FileTimeFromUnixTime(qint64 seconds)
{
    FILETIME ft;
    if (seconds < -kFileTimeEpochOffset)
        return ft;
    constexpr quint64 maxSeconds = ~quint64(0) / quint64(kFileTimeTicksPerSecond);
    const quint64 sinceStart = quint64(seconds) + quint64(kFileTimeEpochOffset);
    const quint64 ticks = sinceStart > maxSeconds ? ~quint64(0) : sinceStart * quint64(kFileTimeTicksPerSecond);
    ft.dwLowDateTime = quint32(ticks);
    ft.dwHighDateTime = quint32(ticks >> 32);
    return ft;
}

// Whole seconds; the fraction is dropped.
inline qint64 UnixTimeFromFileTime(const FILETIME& ft)
{
    const quint64 ticks = (quint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return qint64(ticks / quint64(kFileTimeTicksPerSecond)) - kFileTimeEpochOffset;
}
