#pragma once
// Asks for the record of one revision of a document.

#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestDocumentRevInfo : public kestRequestInfo
{
public:
    kestRequestDocumentRevInfo() = default;

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRev(const QString& rev) { m_Rev = rev; }
    QString GetRev() const { return m_Rev; }

    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 92; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        // A failing stream ends the body here; what went before stays.
        try {
            store.WriteString("Doc", m_Doc);
            store.WriteString("Rev", m_Rev);
        } catch (XMLStoreException* e) {
            XMLStoreException::Delete(e);
            return 0;
        }
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // A failing stream ends the body here; what went before stays.
        try {
            m_Doc = store.ReadString("Doc");
            m_Rev = store.ReadString("Rev");
        } catch (XMLStoreException* e) {
            XMLStoreException::Delete(e);
            return 0;
        }
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
};
