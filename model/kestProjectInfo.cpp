/*
 * Stores or loads one project's settings through the framework archive, one field after another,
 * in the same order in both directions.
 */
#include "model/kestProjectInfo.h"

#include "model/kestRecordArchive.h"
#include "platform/CArchive.h"

IMPLEMENT_SERIAL(kestProjectInfo, 1)

void kestProjectInfo::Serialize(CArchive& ar)
{
    // m_Access is unsigned, so it goes through the archive operators directly rather than through
    // SerializeInt, which takes a qint32.
    if (ar.IsStoring())
        ar << m_Access;
    else
        ar >> m_Access;
    kestRecordArchive::SerializeString(ar, m_Description);
    kestRecordArchive::SerializeString(ar, m_Parent);
    kestRecordArchive::SerializeString(ar, m_ArchiveFolder);
    kestRecordArchive::SerializeString(ar, m_Extra);
    kestRecordArchive::SerializeInt(ar, m_RevisionManaged);
    kestRecordArchive::SerializeString(ar, m_Folder);
    kestRecordArchive::SerializeInt(ar, m_Modified);
}
