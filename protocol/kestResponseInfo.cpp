/*
 * Writes or reads the base error record, returning 0 when the store's mode does not match.
 */
#include "protocol/kestResponseInfo.h"

#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

int kestResponseInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    m_error.Write(store);
    return 1;
}

int kestResponseInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Still returns 1 after a failed read, so callers see success.
    try {
        m_error.Read(store);
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
        m_error.SetErrorCode(40);
    }
    return 1;
}
