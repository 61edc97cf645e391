/*
 * One sequence serves storing and loading alike, since nothing here branches on the direction, so
 * the field order below is the archive layout.
 */
#include "model/kestDeleteRevInfo.h"

#include "model/kestRecordArchive.h"
#include "protocol/kestStringUtils.h"

IMPLEMENT_SERIAL(kestDeleteRevInfo, 1)

void kestDeleteRevInfo::Serialize(CArchive& ar)
{
    kestRecordArchive::SerializeString(ar, m_Project);
    kestRecordArchive::SerializeString(ar, m_Doc);
    SerializeStringArray(m_Revs, ar);
    SerializeStringArray(m_ArchiveData, ar);
    SerializeStringArray(m_RestoreData, ar);
    SerializeStringArray(m_MissingDirs, ar);
}
