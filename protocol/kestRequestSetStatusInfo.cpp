/*
 * Workflow request whose record is either lent through SetPayload or made and owned by Read.
 * release frees only an owned record and clears the pointer, but it leaves m_owns as it is.
 */
#include "protocol/kestRequestSetStatusInfo.h"

#include "model/kestStatusInfo.h"
#include "protocol/XMLStore.h"

kestRequestSetStatusInfo::~kestRequestSetStatusInfo()
{
    release();
}

void kestRequestSetStatusInfo::release()
{
    if (m_owns)
        delete m_info;
    m_info = nullptr;
}

bool kestRequestSetStatusInfo::SetPayload(kestStatusInfo* info)
{
    // Installing the same record again keeps it instead of freeing it first. A null record is
    // accepted, and the result is always true.
    if (info != m_info)
        release();
    m_info = info;
    m_owns = false;
    return true;
}

int kestRequestSetStatusInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    kestRequestInfo::Write(store);
    // The record is written only when the presence call returns true, so a null record leaves the
    // presence word alone on the wire.
    if (store.WriteBool("Info", m_info != nullptr))
        m_info->Write(store);
    return 1;
}

int kestRequestSetStatusInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    kestRequestInfo::Read(store);
    if (store.ReadBool("Info")) {
        // The held record is released first: an owned one is freed, and a lent one is never
        // written into.
        release();
        m_info = new kestStatusInfo();
        m_owns = true;
        m_info->Read(store);
    }
    return 1;
}
