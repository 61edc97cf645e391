/*
 * Implements the request header's two encodings. Write and Read go through an XMLStore, and
 * Serialize goes through a CArchive. Each of them handles the same seven fields in the same order.
 */
#include "protocol/kestRequestHeader.h"

#include "platform/CArchive.h"
#include "protocol/ClientVersion.h"
#include "protocol/XMLStore.h"

IMPLEMENT_SERIAL(kestRequestHeader, 1)

kestRequestHeader::kestRequestHeader() : m_build(qint32(GetClientVersion())) {}

int kestRequestHeader::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("User", m_user);
    store.WriteString("Password", m_password);
    store.WriteString("Project", m_project);
    store.WriteInt("Request", m_request);
    store.WriteInt("Build", m_build);
    store.WriteInt("BodyLength", m_bodyLength);
    store.WriteInt("ClientType", m_clientType);
    return 1;
}

int kestRequestHeader::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_user = store.ReadString("User");
    m_password = store.ReadString("Password");
    m_project = store.ReadString("Project");
    m_request = store.ReadInt("Request");
    m_build = store.ReadInt("Build");
    m_bodyLength = store.ReadInt("BodyLength");
    m_clientType = store.ReadInt("m_clientType");
    return 1;
}

void kestRequestHeader::Serialize(CArchive& ar)
{
    // One branch stores and the other loads the same fields in the same order; a field added to
    // one chain must go in the other at the same place.
    if (ar.IsStoring()) {
        ar << m_user << m_password << m_project << m_request << m_build << m_bodyLength << m_clientType;
    } else {
        ar >> m_user >> m_password >> m_project >> m_request >> m_build >> m_bodyLength >> m_clientType;
    }
}
