/*
 * Picks store or load from the archive's direction for each value, so one call serves both ways.
 */
#include "model/kestRecordArchive.h"

#include "platform/CArchive.h"

namespace kestRecordArchive {

void SerializeInt(CArchive& ar, qint32& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

// The framework string operators do the work; no length or encoding is handled here.
void SerializeString(CArchive& ar, QString& text)
{
    if (ar.IsStoring())
        ar << text;
    else
        ar >> text;
}

} // namespace kestRecordArchive
