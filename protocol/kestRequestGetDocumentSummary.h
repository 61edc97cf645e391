/*
 * Carries one name as request 12; the body is the base "Request" int followed by "Name".
 */
#pragma once
// Asks for the summary of one document; an empty name is sent as it stands.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetDocumentSummary : public kestRequestInfo
{
public:
    kestRequestGetDocumentSummary() = default;

    void SetName(const QString& name) { m_Name = name; }
    QString GetName() const { return m_Name; }

    // No field is checked, so this request is never refused before sending.
    int IsValid() const override { return 1; }
    int GetRequestCode() const override { return 12; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Name", m_Name);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // The base Read takes the leading "Request" int so that "Name" comes next; the code read
        // there is dropped, not checked against 12.
        kestRequestInfo::Read(store);
        m_Name = store.ReadString("Name");
        return 1;
    }

private:
    QString m_Name;
};
