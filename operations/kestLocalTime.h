#pragma once
// The calendar parts of a moment in local time, as the bulk load shows and
// reports its times. A moment that cannot be converted (before 1970, or
// beyond the calendar) gives 0 for year, month and day and -1 for hour,
// minute and second, so a report still gets its line.

#include <QString>
#include <QtGlobal>

#include <functional>

struct kestLocalTime
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = -1;
    int minute = -1;
    int second = -1;
};

kestLocalTime LocalTimeParts(qint64 secondsSinceEpoch);

// The whole hours, minutes within the hour and seconds within the minute
// of a duration: a run of 25 hours shows 25, not 1.
void SplitDuration(qint64 duration, int& hours, int& minutes, int& seconds);
// "%02d"
QString TwoDigits(int value);
// A duration as hours, minutes and seconds of two digits each, put into
// the three placeholders of format.
QString DurationText(const QString& format, qint64 duration);

// Seconds since 1970-01-01 UTC; tests give their own.
using kestClock = std::function<qint64()>;
// The clock's time, or the system's when no clock is set.
qint64 CurrentTimeSeconds(const kestClock& clock = {});
