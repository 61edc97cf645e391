/*
 * Both methods only report whether the store is in their own mode.
 */
#include "model/kestCopyProjectProjectInfo.h"

#include "protocol/XMLStore.h"

int kestCopyProjectProjectInfo::Write(XMLStore& store) const
{
    return store.IsWriting() ? 1 : 0;
}

int kestCopyProjectProjectInfo::Read(XMLStore& store)
{
    return store.IsReading() ? 1 : 0;
}
