#pragma once
// A request whose body is its code alone; the code is given at construction.

#include "protocol/kestRequestInfo.h"

class kestRequestInfoNoParams : public kestRequestInfo
{
public:
    explicit kestRequestInfoNoParams(int requestCode) : m_requestCode(requestCode) {}

    int Write(XMLStore& store) const override { return kestRequestInfo::Write(store); }
    int Read(XMLStore& store) override { return kestRequestInfo::Read(store); }
    int IsValid() const override { return 1; }
    int GetRequestCode() const override { return m_requestCode; }

private:
    int m_requestCode;
};
