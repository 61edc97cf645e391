/*
 * Request 100 that names a document and its new owner. The body is "Doc" then "Owner", with no
 * base request fields written or read.
 */
#pragma once
// Gives a document a new owner.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestSetOwnership : public kestRequestInfo
{
public:
    kestRequestSetOwnership() = default;

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetOwner(const QString& owner) { m_Owner = owner; }
    QString GetOwner() const { return m_Owner; }

    // Both names must be non-empty; a document with no owner named, for example, gives 0.
    int IsValid() const override { return !m_Doc.isEmpty() && !m_Owner.isEmpty(); }
    int GetRequestCode() const override { return 100; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("Doc", m_Doc);
        store.WriteString("Owner", m_Owner);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_Doc = store.ReadString("Doc");
        m_Owner = store.ReadString("Owner");
        return 1;
    }

private:
    QString m_Doc;
    QString m_Owner;
};
