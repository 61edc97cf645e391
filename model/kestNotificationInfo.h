#pragma once
// Which events the server reports, and the message queue it reports to.

#include "protocol/XMLObj.h"

#include <QString>

class kestNotificationInfo : public XMLObj
{
public:
    kestNotificationInfo() = default;
    ~kestNotificationInfo() override = default;

    // The fourteen flags as 1 or 0, then "FormatName".
    int Write(XMLStore& store) const override;
    // Any non-zero flag counts as set.
    int Read(XMLStore& store) override;

    bool m_ChangeDocStatusNotify = false;
    bool m_CheckInNotify = false;
    bool m_CreateProjectNotify = false;
    bool m_DeleteDocNotify = false;
    bool m_DeleteProjectNotify = false;
    bool m_ModifyProjectNotify = false;
    bool m_MoveDocNotify = false;
    bool m_ReleaseOwnershipNotify = false;
    bool m_TakeOwnershipNotify = false;
    bool m_ModifyCustomPropertyNotify = false;
    bool m_OpenDocumentNotify = false;
    bool m_BumpRevisionNotify = false;
    bool m_RenameDocumentNotify = false;
    bool m_DetailedModifyProjectNotify = false;
    // The message-queue format name of the queue that receives the reports.
    QString m_FormatName;

private:
    struct Flag
    {
        const char* tag;
        bool kestNotificationInfo::*member;
    };
    static const Flag kFlags[14];
};
