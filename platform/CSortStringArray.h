#pragma once
// A string list sorted with a caller's three-way comparison over pointers to
// two elements (negative, zero or positive), as the C library's qsort takes
// it. The order of equal strings is not kept.

#include <QString>
#include <QStringList>

class CSortStringArray : public QStringList
{
public:
    using CompareFunc = int (*)(const QString* first, const QString* second);

    using QStringList::QStringList;

    void Sort(CompareFunc compare);

    // Locale collation without case: the comparison every name list uses.
    static int CompareCollateNoCase(const QString* first, const QString* second);
};
