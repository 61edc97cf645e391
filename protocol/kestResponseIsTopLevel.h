/*
 * Carries one flag after the base error record, under the key "IsTopLevel". Write and Read return
 * 0 when the store is set the other way, and 1 otherwise.
 */
#pragma once
// Whether the document is used by no other.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

class kestResponseIsTopLevel : public kestResponseInfo
{
public:
    void SetIsTopLevel(bool isTopLevel) { m_IsTopLevel = isTopLevel; }
    bool GetIsTopLevel() const { return m_IsTopLevel; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteBool("IsTopLevel", m_IsTopLevel);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        m_IsTopLevel = store.ReadBool("IsTopLevel");
        return 1;
    }

private:
    // Stays false until it is set or read.
    bool m_IsTopLevel = false;
};
