/*
 * Carries one stamp integer after the base error record, under the key "Update Stamp". Write and
 * Read each return 0 without touching the store in the wrong mode, and 1 otherwise.
 */
#pragma once
// The update stamp of a revision.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

class kestResponseGetUpdateStamp : public kestResponseInfo
{
public:
    void SetUpdateStamp(qint32 updateStamp) { m_UpdateStamp = updateStamp; }
    qint32 GetUpdateStamp() const { return m_UpdateStamp; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteInt("Update Stamp", m_UpdateStamp);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // The error comes first, matching Write's order.
        kestResponseInfo::Read(store);
        m_UpdateStamp = store.ReadInt("Update Stamp");
        return 1;
    }

private:
    qint32 m_UpdateStamp = 0;
};
