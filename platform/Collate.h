#pragma once
// The framework's collating comparisons: the current locale's collation
// order, with or without case. Zero means equal, as the callers test it.

#include <QStringView>

int Collate(QStringView first, QStringView second);
int CollateNoCase(QStringView first, QStringView second);
