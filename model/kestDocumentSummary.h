#pragma once
// The short description of one vault document that the server gives for a
// name: number, description, revisions, project, owner, status property and
// a few codes. It travels in the positional stream and in the framework
// archive, with the fields in a different order in each.

#include "platform/CObject.h"
#include "protocol/XMLObj.h"

#include <QString>

class kestDocumentSummary : public CObject, public XMLObj
{
    DECLARE_SERIAL(kestDocumentSummary)
public:
    kestDocumentSummary() = default;

    void Clear();

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;
    void Serialize(CArchive& ar) override;

    QString m_Number;
    QString m_Description;
    QString m_CurrentRevision;
    QString m_Project;
    QString m_ProjectDescription;
    QString m_ModifiedDateTime;
    QString m_DocName;
    QString m_Owner;
    QString m_PrimaryRev;
    QString m_SecondaryRev;
    QString m_TertiaryRev;
    QString m_WorkingRev;
    QString m_DefaultRev;
    // Both forms carry only the low 32 bits; reading sign-extends them.
    qint64 m_SavedTime = 0;
    qint64 m_CreatedTime = 0;
    QString m_StatusPropertyName;
    QString m_StatusPropertyValue;
    qint32 m_Access = 0;
    qint32 m_ItemType = 0;
    qint32 m_IsLatestRevObsolete = 0;
};
