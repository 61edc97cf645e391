#pragma once
// The framework string array's own Serialize over a QStringList: the
// collection count, then each string in the archive's string form. Loading
// replaces the list with what arrives, one string at a time, so a forged
// count costs no more than the bytes that really come.

#include <QStringList>

class CArchive;

void SerializeCStringArray(CArchive& ar, QStringList& strings);
void StoreCStringArray(CArchive& ar, const QStringList& strings);
