#pragma once
// The parameters and answers of the revision deletion and restoring requests.

#include "platform/CObject.h"

#include <QString>
#include <QStringList>

class kestDeleteRevInfo : public CObject
{
    DECLARE_SERIAL(kestDeleteRevInfo)

public:
    kestDeleteRevInfo() = default;
    ~kestDeleteRevInfo() override = default;

    // Project, Doc, then the four lists; loading appends to the lists.
    void Serialize(CArchive& ar) override;

    QString m_Project;
    QString m_Doc;
    QStringList m_Revs;
    QStringList m_ArchiveData;
    QStringList m_RestoreData;
    QStringList m_MissingDirs;
};
