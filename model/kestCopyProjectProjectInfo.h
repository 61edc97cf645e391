#pragma once
// One project of a copied tree paired with the settings of the project to
// create for it. The pair never travels: only its new name and settings are
// sent, by the project-creation request.

#include "model/kestProjectInfo.h"
#include "protocol/XMLObj.h"

#include <QString>

class XMLStore;

class kestCopyProjectProjectInfo : public XMLObj
{
public:
    kestCopyProjectProjectInfo() = default;
    kestCopyProjectProjectInfo(const kestCopyProjectProjectInfo& other) = default;
    kestCopyProjectProjectInfo& operator=(const kestCopyProjectProjectInfo& other) = default;
    ~kestCopyProjectProjectInfo() override = default;

    // Neither touches the store: 1 in the matching mode, else 0.
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString m_OldProject;
    QString m_NewProject;
    // Carried along by copies; nothing sets or reads it.
    QString m_Spare;
    kestProjectInfo m_ProjectInfo;
};
