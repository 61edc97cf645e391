#pragma once
// The settings of one project, read from and sent to the server through the
// framework archive.

#include "platform/CObject.h"

#include <QString>

class kestProjectInfo : public CObject
{
    DECLARE_SERIAL(kestProjectInfo)

public:
    kestProjectInfo() = default;
    kestProjectInfo(const kestProjectInfo& other) = default;
    kestProjectInfo& operator=(const kestProjectInfo& other) = default;
    ~kestProjectInfo() override = default;

    // Access, Description, Parent, ArchiveFolder, Extra, RevisionManaged,
    // Folder, Modified: the server's order, not the declaration order.
    void Serialize(CArchive& ar) override;

    QString m_Description;
    // Empty for a top-level project.
    QString m_Parent;
    // The server's access value; bulk loads take a target only at 1.
    quint32 m_Access = 0;
    qint32 m_RevisionManaged = 1;
    QString m_Folder;
    qint32 m_Modified = 0;
    QString m_ArchiveFolder;
    QString m_Extra;
};
