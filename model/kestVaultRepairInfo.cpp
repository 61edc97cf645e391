/*
 * Archives the three repair options as integers, always in the order 1, 2, 3, which the stored
 * record follows.
 */
#include "model/kestVaultRepairInfo.h"

#include "model/kestRecordArchive.h"

IMPLEMENT_SERIAL(kestVaultRepairInfo, 1)

void kestVaultRepairInfo::Serialize(CArchive& ar)
{
    for (qint32* option : {&m_RepairOption1, &m_RepairOption2, &m_RepairOption3})
        kestRecordArchive::SerializeInt(ar, *option);
}
