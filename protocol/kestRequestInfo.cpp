/*
 * Writes and reads the request code that some subclasses put first in their body.
 */
#include "protocol/kestRequestInfo.h"

#include "protocol/XMLStore.h"

int kestRequestInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Request", GetRequestCode());
    return 1;
}

int kestRequestInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // The value read is dropped; each subclass supplies its own code.
    store.ReadInt("Request");
    return 1;
}
