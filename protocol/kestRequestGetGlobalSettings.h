#pragma once
// Asks for the vault's global settings; the body is the code alone. Only the
// request port's 29 and the admin port's 1035 ask for them, so any other code
// is refused before it is sent.

#include "protocol/kestRequestInfo.h"

class kestRequestGetGlobalSettings : public kestRequestInfo
{
public:
    explicit kestRequestGetGlobalSettings(int requestCode) : m_requestCode(requestCode) {}

    int Write(XMLStore& store) const override { return kestRequestInfo::Write(store); }
    int Read(XMLStore& store) override { return kestRequestInfo::Read(store); }
    int IsValid() const override { return m_requestCode == 29 || m_requestCode == 1035; }
    int GetRequestCode() const override { return m_requestCode; }

private:
    int m_requestCode;
};
