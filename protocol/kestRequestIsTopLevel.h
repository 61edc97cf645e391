/*
 * Request 76 naming one document. IsValid holds it only when that name is non-empty.
 */
#pragma once
// Asks whether a document is used by no other document.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestIsTopLevel : public kestRequestInfo
{
public:
    kestRequestIsTopLevel() = default;

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }

    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 76; }

    int Write(XMLStore& store) const override
    {
        // A store going the other way gets 0 and nothing written. Otherwise the base fields go
        // first and "Doc" after them, the same order Read takes them back in.
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Doc", m_Doc);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestRequestInfo::Read(store);
        m_Doc = store.ReadString("Doc");
        return 1;
    }

private:
    QString m_Doc;
};
