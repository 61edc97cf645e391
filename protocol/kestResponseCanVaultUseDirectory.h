/*
 * Response carrying one flag, "CanUseDirectory", after the base fields. A new response says false
 * until the flag is set or read.
 */
#pragma once
// Whether the vault may use the folder.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

class kestResponseCanVaultUseDirectory : public kestResponseInfo
{
public:
    void SetCanUseDirectory(bool canUseDirectory) { m_CanUseDirectory = canUseDirectory; }
    bool GetCanUseDirectory() const { return m_CanUseDirectory; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteBool("CanUseDirectory", m_CanUseDirectory);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        m_CanUseDirectory = store.ReadBool("CanUseDirectory");
        return 1;
    }

private:
    bool m_CanUseDirectory = false;
};
