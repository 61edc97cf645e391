#pragma once
// The three options of a vault repair, 1 for each one ticked.

#include "platform/CObject.h"

class kestVaultRepairInfo : public CObject
{
    DECLARE_SERIAL(kestVaultRepairInfo)

public:
    void Serialize(CArchive& ar) override;

    qint32 m_RepairOption1 = 0;
    qint32 m_RepairOption2 = 0;
    qint32 m_RepairOption3 = 0;
};
