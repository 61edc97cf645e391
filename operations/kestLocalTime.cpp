#include "operations/kestLocalTime.h"

#include <QDateTime>

kestLocalTime LocalTimeParts(qint64 secondsSinceEpoch)
{
    kestLocalTime parts;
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

qint64 CurrentTimeSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}
