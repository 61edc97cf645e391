/*
 * Response with one flag, "HasAssociatedFile", after the base fields. The flag stays false until
 * it is set or read.
 */
#pragma once
// Whether the revision has the associated file asked for.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

class kestResponseGetHasAssociatedFile : public kestResponseInfo
{
public:
    void SetHasAssociatedFile(bool hasAssociatedFile) { m_HasAssociatedFile = hasAssociatedFile; }
    bool GetHasAssociatedFile() const { return m_HasAssociatedFile; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteBool("HasAssociatedFile", m_HasAssociatedFile);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        m_HasAssociatedFile = store.ReadBool("HasAssociatedFile");
        return 1;
    }

private:
    bool m_HasAssociatedFile = false;
};
