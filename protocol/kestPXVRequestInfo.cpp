/*
 * Writes and reads the "Doc" then "Rev" strings; each side gives 0 and does nothing when the store
 * runs the other way.
 */
#include "protocol/kestPXVRequestInfo.h"

#include "protocol/XMLStore.h"

int kestPXVRequestInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("Doc", m_Doc);
    store.WriteString("Rev", m_Rev);
    return 1;
}

int kestPXVRequestInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Doc = store.ReadString("Doc");
    m_Rev = store.ReadString("Rev");
    return 1;
}
