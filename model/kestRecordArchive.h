#pragma once
// One call per value that stores or loads it, so a record's Serialize names
// its fields once for both directions. String lists go through
// SerializeStringArray.

#include <QString>

class CArchive;

namespace kestRecordArchive {

// A 32-bit integer in either direction.
void SerializeInt(CArchive& ar, qint32& value);

// A framework string in either direction.
void SerializeString(CArchive& ar, QString& text);

} // namespace kestRecordArchive
