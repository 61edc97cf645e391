/*
 * Converts seconds since 1970 into local calendar parts and formats durations as two-digit hours,
 * minutes and seconds, with a clock hook for callers that supply their own time.
 */
#include "operations/kestLocalTime.h"

#include <QDateTime>

kestLocalTime LocalTimeParts(qint64 secondsSinceEpoch)
{
    kestLocalTime parts;
    // A negative time is refused before conversion, so the struct's defaults come back.
    if (secondsSinceEpoch < 0)
        return parts;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch);
    if (!local.isValid())
        return parts;
    const QDate date = local.date();
    const QTime time = local.time();
    parts.year = date.year();
    parts.month = date.month();
    parts.day = date.day();
    parts.hour = time.hour();
    parts.minute = time.minute();
    parts.second = time.second();
    return parts;
}

void SplitDuration(qint64 duration, int& hours, int& minutes, int& seconds)
{
    // Hours are not wrapped: 90061 seconds gives 25, 1 and 1.
    hours = int(duration / 3600);
    minutes = int((duration / 60) % 60);
    seconds = int(duration % 60);
}

QString TwoDigits(int value)
{
    return QString::asprintf("%02d", value);
}

qint64 CurrentTimeSeconds(const kestClock& clock)
{
    // An empty std::function tests false, so the system clock answers.
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

QString DurationText(const QString& format, qint64 duration)
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    SplitDuration(duration, hours, minutes, seconds);
    return format.arg(TwoDigits(hours), TwoDigits(minutes), TwoDigits(seconds));
}
