/*
 * Carries one document name as request 113; the body is the "Doc" string alone, with no request
 * code before it.
 */
#pragma once
// Asks for the access of a document; the caller brings the response.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetDocAccessInfo : public kestRequestInfo
{
public:
    kestRequestGetDocAccessInfo() = default;

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }

    // An empty name is refused; nothing else about the name is checked.
    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 113; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("Doc", m_Doc);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_Doc = store.ReadString("Doc");
        return 1;
    }

private:
    QString m_Doc;
};
