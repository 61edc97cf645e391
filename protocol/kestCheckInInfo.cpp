/*
 * Builds, serialises and takes down the check-in request. The constructor borrows the caller's
 * revision record and makes itself that record's parent query. Write and Read move the fields
 * through the XML store under the same tags in the same order. GetQueryValue answers lookups
 * coming up from the record. Whether the record is borrowed or owned is held in m_ownsDocRevInfo,
 * and releaseRecord is the one place that lets go of it, for both the destructor and Read.
 */
#include "protocol/kestCheckInInfo.h"

#include "model/kestDocRevInfo2.h"
#include "protocol/XMLStore.h"
#include "protocol/kestBodyValues.h"

kestCheckInInfo::kestCheckInInfo(const QString& doc, const QString& rev, const QString& project,
                                 const QString& user, const QString& note, qint64 modTime, qint64 createTime,
                                 kestDocRevInfo2* docRevInfo, int stored, int stdLibraryType,
                                 const QString& lifecycle, bool releaseOwnership)
    : m_Doc(doc), m_Rev(rev), m_Project(project), m_Note(note), m_User(user), m_Lifecycle(lifecycle),
      m_ModTime(modTime), m_CreateTime(createTime), m_DocRevInfo(docRevInfo), m_stored(stored),
      m_StdLibraryType(stdLibraryType), m_ReleaseOwnership(releaseOwnership)
{
    // A null record is accepted. Only a record that is present is pointed back at this check-in,
    // and it stays unowned.
    if (m_DocRevInfo)
        m_DocRevInfo->SetParentQuery(this);
}

kestCheckInInfo::~kestCheckInInfo()
{
    releaseRecord();
}

// Every path leaves the pointer null and unowned, so a second call returns at once.
void kestCheckInInfo::releaseRecord()
{
    if (!m_DocRevInfo)
        return;
    // An owned record is freed. A borrowed one is unhooked only while it still names this check-in
    // as parent, so a record the caller has since given another parent is left as it is.
    if (m_ownsDocRevInfo) {
        delete m_DocRevInfo;
    } else if (m_DocRevInfo->GetParentQuery() == this) {
        // The caller's record outlives us; it must not keep asking a check-in
        // that is gone.
        m_DocRevInfo->SetParentQuery(nullptr);
    }
    m_DocRevInfo = nullptr;
    m_ownsDocRevInfo = false;
}

int kestCheckInInfo::Write(XMLStore& store) const
{
    // A store in read mode gets nothing and the call gives 0; otherwise the call gives 1. m_stored
    // is never written.
    if (!store.IsWriting())
        return 0;
    store.WriteString("Doc", m_Doc);
    store.WriteString("Rev", m_Rev);
    store.WriteString("Project", m_Project);
    store.WriteString("User", m_User);
    store.WriteString("Note", m_Note);
    // Only the low 32 bits survive. For example, a time of 0x100000005 goes out as 5 and Read
    // gives back 5.
    WriteTime(store, "ModTime", m_ModTime);
    WriteTime(store, "CreateTime", m_CreateTime);
    // The flag goes out either way, and the record's own fields follow only when it is true,
    // matching the branch in Read.
    if (store.WriteBool("DocRevInfo", m_DocRevInfo != nullptr))
        m_DocRevInfo->Write(store);
    store.WriteInt("StdLibraryType", m_StdLibraryType);
    store.WriteBool("IsUnManagedMarker", m_IsUnManagedMarker);
    store.WriteBool("CreatePreviewBitmap", m_CreatePreviewBitmap);
    store.WriteString("ExtraSubPath", m_ExtraSubPath);
    store.WriteString("Lifecycle", m_Lifecycle);
    store.WriteBool("ReleaseOwnership", m_ReleaseOwnership);
    return 1;
}

int kestCheckInInfo::Read(XMLStore& store)
{
    // A store in write mode is left unread and the call gives 0, with every field unchanged.
    if (!store.IsReading())
        return 0;
    m_Doc = store.ReadString("Doc");
    m_Rev = store.ReadString("Rev");
    m_Project = store.ReadString("Project");
    m_User = store.ReadString("User");
    m_Note = store.ReadString("Note");
    m_ModTime = ReadTime(store, "ModTime");
    m_CreateTime = ReadTime(store, "CreateTime");
    // When the flag is false, the record already held, borrowed or owned, is kept untouched.
    if (store.ReadBool("DocRevInfo")) {
        // The old record is freed or unhooked before the new one is made. The new one is marked
        // owned so that the destructor frees it.
        releaseRecord();
        m_DocRevInfo = new kestDocRevInfo2(this);
        m_ownsDocRevInfo = true;
        m_DocRevInfo->Read(store);
    }
    m_StdLibraryType = store.ReadInt("StdLibraryType");
    m_IsUnManagedMarker = store.ReadBool("IsUnManagedMarker");
    m_CreatePreviewBitmap = store.ReadBool("CreatePreviewBitmap");
    m_ExtraSubPath = store.ReadString("ExtraSubPath");
    m_Lifecycle = store.ReadString("Lifecycle");
    m_ReleaseOwnership = store.ReadBool("ReleaseOwnership");
    return 1;
}

QString kestCheckInInfo::GetQueryValue(QueryParams params)
{
    // Every other mode gets an empty string, as does any field other than these four.
    if (params.m_Mode != QueryParams::modeAnswer)
        return QString();
    switch (params.m_FieldId) {
    case QueryParams::fieldName:
        return m_Doc;
    case QueryParams::fieldRevision:
        return m_Rev;
    case QueryParams::fieldProject:
        return m_Project;
    case QueryParams::fieldUser:
        return m_User;
    default:
        return QString();
    }
}
