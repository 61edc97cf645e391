/*
 * Moves fourteen notification switches and the format name to and from the tagged value store.
 * Write and Read walk one table of tags and member pointers, so they cannot disagree on order or
 * tags.
 */
#include "model/kestNotificationInfo.h"

#include "protocol/XMLStore.h"

// The order of this table is the order the switches are written and read, each as a boolean under
// its tag.
const kestNotificationInfo::Flag kestNotificationInfo::kFlags[14] = {
    {"ChangeDocStatusNotify", &kestNotificationInfo::m_ChangeDocStatusNotify},
    {"CheckInNotify", &kestNotificationInfo::m_CheckInNotify},
    {"CreateProjectNotify", &kestNotificationInfo::m_CreateProjectNotify},
    {"DeleteDocNotify", &kestNotificationInfo::m_DeleteDocNotify},
    {"DeleteProjectNotify", &kestNotificationInfo::m_DeleteProjectNotify},
    {"ModifyProjectNotify", &kestNotificationInfo::m_ModifyProjectNotify},
    {"MoveDocNotify", &kestNotificationInfo::m_MoveDocNotify},
    {"ReleaseOwnershipNotify", &kestNotificationInfo::m_ReleaseOwnershipNotify},
    {"TakeOwnershipNotify", &kestNotificationInfo::m_TakeOwnershipNotify},
    {"ModifyCustomPropertyNotify", &kestNotificationInfo::m_ModifyCustomPropertyNotify},
    {"OpenDocumentNotify", &kestNotificationInfo::m_OpenDocumentNotify},
    {"BumpRevisionNotify", &kestNotificationInfo::m_BumpRevisionNotify},
    {"RenameDocumentNotify", &kestNotificationInfo::m_RenameDocumentNotify},
    {"DetailedModifyProjectNotify", &kestNotificationInfo::m_DetailedModifyProjectNotify},
};

int kestNotificationInfo::Write(XMLStore& store) const
{
    // A store that is not writing is refused with 0; otherwise the format name always follows the
    // last switch.
    if (!store.IsWriting())
        return 0;
    for (const Flag& flag : kFlags)
        store.WriteBool(flag.tag, this->*flag.member);
    store.WriteString("FormatName", m_FormatName);
    return 1;
}

int kestNotificationInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Uses the same table in the same order as Write, so a stream written by one is read field for
    // field by the other.
    for (const Flag& flag : kFlags)
        this->*flag.member = store.ReadBool(flag.tag);
    m_FormatName = store.ReadString("FormatName");
    return 1;
}
