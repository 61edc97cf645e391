#pragma once
// The header ahead of every request: who asks, for which project, what, and
// from which client build. The request port sends it in the positional
// stream, the admin port in the framework archive; both carry the seven
// values in one order: User, Password, Project, Request, Build, BodyLength,
// ClientType.

#include "platform/CObject.h"
#include "protocol/XMLObj.h"

#include <QString>

class kestRequestHeader : public CObject, public XMLObj
{
    DECLARE_SERIAL(kestRequestHeader)

public:
    // Texts empty, BodyLength and ClientType 0, Build the client version code.
    kestRequestHeader();

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;
    // Called directly on an archive: no class tag or schema precedes the values.
    void Serialize(CArchive& ar) override;

    qint32 m_bodyLength = 0;
    qint32 m_request = 0;
    QString m_project;
    QString m_password;
    QString m_user;
    qint32 m_build;
    qint32 m_clientType = 0;
};
