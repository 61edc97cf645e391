/*
 * Request 80 carrying one mode value after the base fields. The default of 1 makes a new request
 * valid. Read accepts any value, and IsValid then refuses all but 1 and 2, so a mode of 3 read
 * from the stream gives 0.
 */
#pragma once
// Sets how the server updates the document tree; only modes 1 and 2 exist.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

class kestRequestSetTreeUpdateMode : public kestRequestInfo
{
public:
    kestRequestSetTreeUpdateMode() = default;

    void SetMode(qint32 mode) { m_Mode = mode; }
    qint32 GetMode() const { return m_Mode; }

    int IsValid() const override { return m_Mode == 1 || m_Mode == 2; }
    int GetRequestCode() const override { return 80; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteInt("Mode", m_Mode);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestRequestInfo::Read(store);
        m_Mode = store.ReadInt("Mode");
        return 1;
    }

private:
    qint32 m_Mode = 1;
};
