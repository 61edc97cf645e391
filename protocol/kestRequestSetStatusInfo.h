#pragma once
// Stores the workflow. What arrives is always read into a new record that the
// request owns, never into one a caller lent.

#include "protocol/kestRequestInfo.h"

class kestStatusInfo;

class kestRequestSetStatusInfo : public kestRequestInfo
{
public:
    kestRequestSetStatusInfo() = default;
    ~kestRequestSetStatusInfo() override;

    kestRequestSetStatusInfo(const kestRequestSetStatusInfo&) = delete;
    kestRequestSetStatusInfo& operator=(const kestRequestSetStatusInfo&) = delete;

    // Installs the caller's record, borrowed; a record the request made is freed.
    bool SetPayload(kestStatusInfo* info);
    kestStatusInfo* GetPayload() const { return m_info; }

    int IsValid() const override { return 1; }
    int GetRequestCode() const override { return 1046; }

    // "Request", then the workflow behind the presence word "Info".
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    void release();

    kestStatusInfo* m_info = nullptr;
    bool m_owns = true;
};
