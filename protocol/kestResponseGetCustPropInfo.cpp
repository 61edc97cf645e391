/*
 * Response holding custom property definitions, borrowed through SetPayload or made and owned by
 * GetPayload. The destructor frees only an owned list. Both Write and Read catch an
 * XMLStoreException pointer, delete it and still return 1; Read first stores the exception's
 * error.
 */
#include "protocol/kestResponseGetCustPropInfo.h"

#include "model/kestCustPropDefsInfo.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

#include <utility>

kestResponseGetCustPropInfo::~kestResponseGetCustPropInfo()
{
    if (m_owns)
        delete m_info;
}

kestCustPropDefsInfo* kestResponseGetCustPropInfo::SetPayload(kestCustPropDefsInfo* info)
{
    // After the swap the response owns nothing. If the old list was owned, freeing it falls to the
    // caller who gets it back.
    m_owns = false;
    return std::exchange(m_info, info);
}

kestCustPropDefsInfo* kestResponseGetCustPropInfo::GetPayload()
{
    if (!m_info) {
        m_info = new kestCustPropDefsInfo();
        m_owns = true;
    }
    return m_info;
}

int kestResponseGetCustPropInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    try {
        kestResponseInfo::Write(store);
        // With no list held, a local empty one is written, so definitions always follow the base
        // fields.
        const kestCustPropDefsInfo empty;
        (m_info ? m_info : &empty)->Write(store);
    } catch (XMLStoreException* e) {
        // Write is const; the failure can only be reported to the reader's side.
        XMLStoreException::Delete(e);
    }
    return 1;
}

int kestResponseGetCustPropInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    try {
        kestResponseInfo::Read(store);
        // GetPayload makes a list when none is held, so the read always has a target.
        GetPayload()->Read(store);
    } catch (XMLStoreException* e) {
        AssignError(e->GetError());
        XMLStoreException::Delete(e);
    }
    return 1;
}
