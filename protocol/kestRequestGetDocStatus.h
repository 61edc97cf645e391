/*
 * Carries a document name and a revision name as request 82; the body is "Doc" then "Rev", with no
 * leading request code.
 */
#pragma once
// Asks for the status of one revision.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetDocStatus : public kestRequestInfo
{
public:
    kestRequestGetDocStatus() = default;

    // Both names are set in one call, so a caller cannot change one without restating the other.
    void SetDocRev(const QString& doc, const QString& rev)
    {
        m_Doc = doc;
        m_Rev = rev;
    }
    QString GetDoc() const { return m_Doc; }
    QString GetRev() const { return m_Rev; }

    // Only the document must be non-empty; an empty revision still passes and is sent as an empty
    // string.
    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 82; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("Doc", m_Doc);
        store.WriteString("Rev", m_Rev);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_Doc = store.ReadString("Doc");
        m_Rev = store.ReadString("Rev");
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
};
