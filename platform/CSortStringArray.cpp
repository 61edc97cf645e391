/*
 * Sorts the list in place by handing SortRange an index-based less-than callback, built on the
 * caller's three-way comparison, and a swap callback.
 */
#include "platform/CSortStringArray.h"

#include "platform/Collate.h"
#include "platform/SortRange.h"

#include <utility>

void CSortStringArray::Sort(CompareFunc compare)
{
    QString* data = this->data();
    // Only a negative result puts element i before element j; zero and positive both count as not
    // less.
    SortRange::Sort(
        size(), [&](qsizetype i, qsizetype j) { return compare(data + i, data + j) < 0; },
        [&](qsizetype i, qsizetype j) { std::swap(data[i], data[j]); });
}

int CSortStringArray::CompareCollateNoCase(const QString* first, const QString* second)
{
    return CollateNoCase(*first, *second);
}
