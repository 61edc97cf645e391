/*
 * Carries a status through an XMLStore: four named values, then the error's own values in the same
 * store.
 */
#include "model/kestVaultStatusInfo.h"

#include "protocol/XMLStore.h"

int kestVaultStatusInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Request", m_Request);
    store.WriteString("Value", m_Value);
    store.WriteInt("Pos", m_Pos);
    store.WriteInt("MaxPos", m_MaxPos);
    // The error goes last in both directions, so its values follow MaxPos.
    m_error.Write(store);
    return 1;
}

int kestVaultStatusInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Request = store.ReadInt("Request");
    m_Value = store.ReadString("Value");
    m_Pos = store.ReadInt("Pos");
    m_MaxPos = store.ReadInt("MaxPos");
    m_error.Read(store);
    return 1;
}
