#pragma once
// A question about one revision of one document: the document and the
// revision, both required. Each request of this shape differs only in its code.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

template <int Code>
class kestRequestDocRev : public kestRequestInfo
{
public:
    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRev(const QString& rev) { m_Rev = rev; }
    QString GetRev() const { return m_Rev; }

    int IsValid() const override { return !m_Doc.isEmpty() && !m_Rev.isEmpty(); }
    int GetRequestCode() const override { return Code; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Doc", m_Doc);
        store.WriteString("Rev", m_Rev);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestRequestInfo::Read(store);
        m_Doc = store.ReadString("Doc");
        m_Rev = store.ReadString("Rev");
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
};
