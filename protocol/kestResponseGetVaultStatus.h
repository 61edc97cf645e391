#pragma once
// The progress of a long server operation. The body is the progress record
// alone: no error of the response's own travels, the record carries its own.

#include "model/kestVaultStatusInfo.h"
#include "protocol/kestResponseInfo.h"

class kestResponseGetVaultStatus : public kestResponseInfo
{
public:
    kestVaultStatusInfo& GetInfo() { return m_info; }
    const kestVaultStatusInfo& GetInfo() const { return m_info; }

    int Write(XMLStore& store) const override { return m_info.Write(store); }
    int Read(XMLStore& store) override { return m_info.Read(store); }

private:
    kestVaultStatusInfo m_info;
};
