/*
 * Archives the start-up values as integers in a fixed order: enabled, first choice, then second
 * choice.
 */
#include "model/kestVaultStartupInfo.h"

#include "model/kestRecordArchive.h"

IMPLEMENT_SERIAL(kestVaultStartupInfo, 1)

void kestVaultStartupInfo::Serialize(CArchive& ar)
{
    for (qint32* value : {&m_Enabled, &m_FirstChoice, &m_SecondChoice})
        kestRecordArchive::SerializeInt(ar, *value);
}
