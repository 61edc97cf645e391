#pragma once
// Archive forms shared by the records: the string list as a 32-bit count and
// the strings. Loading appends, and grows one string at a time as the bytes
// arrive, so a count from outside never sizes anything by itself.

#include <QStringList>

class CArchive;

namespace kestRecordArchive {

// Stores the list, or loads a count and appends that many strings.
void SerializeList(CArchive& ar, QStringList& list);

// A 32-bit integer in either direction.
void SerializeInt(CArchive& ar, qint32& value);

// A framework string in either direction.
void SerializeString(CArchive& ar, QString& text);

} // namespace kestRecordArchive
