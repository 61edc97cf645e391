/*
 * Carries a document, a revision and a file extension as request 129. The body starts with the
 * base "Request" int, then "Doc", "Rev" and "Ext" in that order, which Read must follow.
 */
#pragma once
// Asks whether a revision has an associated file of the given extension.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetHasAssociatedFile : public kestRequestInfo
{
public:
    kestRequestGetHasAssociatedFile() = default;

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRev(const QString& rev) { m_Rev = rev; }
    QString GetRev() const { return m_Rev; }
    void SetExt(const QString& ext) { m_Ext = ext; }
    QString GetExt() const { return m_Ext; }

    // The document and the extension are required but the revision may be empty: Doc "a", Rev "",
    // Ext "pdf" passes, while an empty Ext is refused.
    int IsValid() const override { return !m_Doc.isEmpty() && !m_Ext.isEmpty(); }
    int GetRequestCode() const override { return 129; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Doc", m_Doc);
        store.WriteString("Rev", m_Rev);
        store.WriteString("Ext", m_Ext);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestRequestInfo::Read(store);
        m_Doc = store.ReadString("Doc");
        m_Rev = store.ReadString("Rev");
        m_Ext = store.ReadString("Ext");
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
    QString m_Ext;
};
