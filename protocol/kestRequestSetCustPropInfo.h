#pragma once
// Stores the custom property definitions. The definitions always follow the
// code, with no presence word; definitions that do not validate are never sent.

#include "protocol/kestRequestInfo.h"

class kestCustPropDefsInfo;

class kestRequestSetCustPropInfo : public kestRequestInfo
{
public:
    explicit kestRequestSetCustPropInfo(int requestCode) : m_requestCode(requestCode) {}
    ~kestRequestSetCustPropInfo() override;

    kestRequestSetCustPropInfo(const kestRequestSetCustPropInfo&) = delete;
    kestRequestSetCustPropInfo& operator=(const kestRequestSetCustPropInfo&) = delete;

    // False for a null list; otherwise installs the caller's list, borrowed.
    bool SetPayload(kestCustPropDefsInfo* info);
    // Makes an empty list of its own when none is held.
    kestCustPropDefsInfo* GetPayload();

    // Valid without a list, or when the list validates.
    int IsValid() const override;
    int GetRequestCode() const override { return m_requestCode; }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    void release();

    bool m_owns = false;
    kestCustPropDefsInfo* m_info = nullptr;
    int m_requestCode;
};
