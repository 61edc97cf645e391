#pragma once
// Asks for a document with its revisions and history, or with its latest
// revision only.

#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestDocumentInfo : public kestRequestInfo
{
public:
    kestRequestDocumentInfo() = default;

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetLatestOnly(bool latestOnly) { m_LatestOnly = latestOnly; }
    bool GetLatestOnly() const { return m_LatestOnly; }

    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 60; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        // A failing stream ends the body here; what went before stays.
        try {
            store.WriteString("Doc", m_Doc);
            store.WriteBool("LatestOnly", m_LatestOnly);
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
            m_LatestOnly = store.ReadBool("LatestOnly");
        } catch (XMLStoreException* e) {
            XMLStoreException::Delete(e);
            return 0;
        }
        return 1;
    }

private:
    QString m_Doc;
    bool m_LatestOnly = false;
};
