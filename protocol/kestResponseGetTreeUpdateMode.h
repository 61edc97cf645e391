/*
 * Carries one mode integer after the base error record, under the key "Mode". Write and Read
 * return 0 when the store runs the other way.
 */
#pragma once
// The tree update mode; 1 until the server's answer is read.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

class kestResponseGetTreeUpdateMode : public kestResponseInfo
{
public:
    // No range is checked, so any value set is written as it is.
    void SetMode(qint32 mode) { m_Mode = mode; }
    qint32 GetMode() const { return m_Mode; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteInt("Mode", m_Mode);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        m_Mode = store.ReadInt("Mode");
        return 1;
    }

private:
    qint32 m_Mode = 1;
};
