#include "model/kestDeleteRevInfo.h"

#include "model/kestRecordArchive.h"

IMPLEMENT_SERIAL(kestDeleteRevInfo, 1)

void kestDeleteRevInfo::Serialize(CArchive& ar)
{
    kestRecordArchive::SerializeString(ar, m_Project);
    kestRecordArchive::SerializeString(ar, m_Doc);
    kestRecordArchive::SerializeList(ar, m_Revs);
    kestRecordArchive::SerializeList(ar, m_ArchiveData);
    kestRecordArchive::SerializeList(ar, m_RestoreData);
    kestRecordArchive::SerializeList(ar, m_MissingDirs);
}
