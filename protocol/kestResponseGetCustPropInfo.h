#pragma once
// The custom property definitions, always behind the error with no presence
// word. A stream failure does not leave this response: it becomes error 40
// with the stream's text, and the list keeps what was read up to it.

#include "protocol/kestResponseInfo.h"

class kestCustPropDefsInfo;

class kestResponseGetCustPropInfo : public kestResponseInfo
{
public:
    kestResponseGetCustPropInfo() = default;
    ~kestResponseGetCustPropInfo() override;

    kestResponseGetCustPropInfo(const kestResponseGetCustPropInfo&) = delete;
    kestResponseGetCustPropInfo& operator=(const kestResponseGetCustPropInfo&) = delete;

    // Installs the caller's list, borrowed; the list held before is handed
    // back and is the caller's from then on.
    kestCustPropDefsInfo* SetPayload(kestCustPropDefsInfo* info);
    // Makes an empty list of its own when none is held.
    kestCustPropDefsInfo* GetPayload();
    void SetOwnsPayload(bool owns) { m_owns = owns; }
    bool GetOwnsPayload() const { return m_owns; }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    bool m_owns = false;
    kestCustPropDefsInfo* m_info = nullptr;
};
