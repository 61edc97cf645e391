/*
 * Request that carries custom property definitions under a code the caller picks. The list is
 * either borrowed through SetPayload or made and owned through GetPayload, and m_owns is true only
 * in the second case. release frees only an owned list and clears both fields. Read fills whatever
 * list is held, so a borrowed one is changed in place.
 */
#include "protocol/kestRequestSetCustPropInfo.h"

#include "model/kestCustPropDefsInfo.h"
#include "protocol/XMLStore.h"

kestRequestSetCustPropInfo::~kestRequestSetCustPropInfo()
{
    // Frees the list only when the request made it; a borrowed list is left to its owner.
    release();
}

void kestRequestSetCustPropInfo::release()
{
    if (m_owns)
        delete m_info;
    // Both fields are cleared, so a later release or the destructor does nothing more.
    m_info = nullptr;
    m_owns = false;
}

bool kestRequestSetCustPropInfo::SetPayload(kestCustPropDefsInfo* info)
{
    if (!info)
        return false;
    // Releasing only a different list keeps an owned list from being freed and then installed
    // again as a dangling pointer.
    if (info != m_info)
        release();
    m_info = info;
    m_owns = false;
    return true;
}

kestCustPropDefsInfo* kestRequestSetCustPropInfo::GetPayload()
{
    if (!m_info) {
        m_info = new kestCustPropDefsInfo();
        m_owns = true;
    }
    return m_info;
}

int kestRequestSetCustPropInfo::IsValid() const
{
    // With a list held, the request is valid only when the list's Validate code is 0.
    return !m_info || m_info->Validate().GetCode() == 0;
}

int kestRequestSetCustPropInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    kestRequestInfo::Write(store);
    // Without a list of its own the request sends an empty one.
    const kestCustPropDefsInfo empty;
    (m_info ? m_info : &empty)->Write(store);
    return 1;
}

int kestRequestSetCustPropInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    kestRequestInfo::Read(store);
    // GetPayload makes a list when none is held, so Read always has somewhere to put the
    // definitions.
    GetPayload()->Read(store);
    return 1;
}
