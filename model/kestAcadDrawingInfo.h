#pragma once
// The title-block definitions and the search options as one payload. The
// requests attach the caller's own objects without owning them, so an
// answer is read straight into them.

#include "protocol/XMLObj.h"

class XMLStore;
class kestAcadDrawingDataMap;
class kestAcadTitleBlockOptions;

class kestAcadDrawingInfo : public XMLObj
{
public:
    kestAcadDrawingInfo() = default;
    ~kestAcadDrawingInfo() override;
    kestAcadDrawingInfo(const kestAcadDrawingInfo&) = delete;
    kestAcadDrawingInfo& operator=(const kestAcadDrawingInfo&) = delete;

    // Attaches both; with owns set they are deleted with this record. Objects
    // owned before are released first.
    void Init(kestAcadDrawingDataMap* list, kestAcadTitleBlockOptions* options, int owns);
    kestAcadDrawingDataMap* GetDrawingDataMap() const { return m_list; }
    kestAcadTitleBlockOptions* GetOptions() const { return m_options; }

    // The list, then the options; 0 and nothing written when either is missing.
    int Write(XMLStore& store) const override;
    // An owning record makes what is missing; otherwise 0 and nothing read
    // when either is missing.
    int Read(XMLStore& store) override;

private:
    void release();

    kestAcadDrawingDataMap* m_list = nullptr;
    kestAcadTitleBlockOptions* m_options = nullptr;
    int m_owns = 0;
};
