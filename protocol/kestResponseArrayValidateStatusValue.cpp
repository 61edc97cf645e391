/*
 * Writes and reads the per-document validation records behind their "Size" count. Each record
 * writes and reads itself in turn.
 */
#include "protocol/kestResponseArrayValidateStatusValue.h"

#include "model/kestStreamHelpers.h"
#include "protocol/XMLStore.h"

int kestResponseArrayValidateStatusValue::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Size", qint32(m_results.size()));
    for (const kestError& result : m_results)
        result.Write(store);
    return 1;
}

int kestResponseArrayValidateStatusValue::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Each record needs its code at the least.
    const qint32 size = ReadBoundedCount(store, "Size", kestStreamLimits::kMinIntBytes);
    // A count of 0 or below returns 1 and leaves the list untouched.
    if (size < 1)
        return 1;
    // After the resize each entry is read in place. Earlier records are overwritten up to the new
    // count, and any beyond it are dropped.
    m_results.resize(size);
    for (kestError& result : m_results)
        result.Read(store);
    return 1;
}
