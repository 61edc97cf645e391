/*
 * Carries one version integer after the base error record, under the key "Tavrin Version". Each
 * direction returns 0 when the store is set for the other.
 */
#pragma once
// The CAD version that saved a revision.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

class kestResponseGetTavrinVersion : public kestResponseInfo
{
public:
    void SetTavrinVersion(qint32 tavrinVersion) { m_TavrinVersion = tavrinVersion; }
    qint32 GetTavrinVersion() const { return m_TavrinVersion; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteInt("Tavrin Version", m_TavrinVersion);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // The base's read turns a failed error record into code 40 and still goes on to read the
        // version.
        kestResponseInfo::Read(store);
        m_TavrinVersion = store.ReadInt("Tavrin Version");
        return 1;
    }

private:
    qint32 m_TavrinVersion = 0;
};
