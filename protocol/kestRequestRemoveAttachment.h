/*
 * Request 110 naming a document and the attachment to take off it. The body is the two names
 * alone, with no base request fields before them. Write and Read agree on the order "DocToRemove"
 * then "RemoveFromDocument", which is the reverse of the order the setters are declared in.
 */
#pragma once
// Removes an attached document from one document.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestRemoveAttachment : public kestRequestInfo
{
public:
    kestRequestRemoveAttachment() = default;

    void SetRemoveFromDocument(const QString& removeFromDocument)
    {
        m_RemoveFromDocument = removeFromDocument;
    }
    QString GetRemoveFromDocument() const { return m_RemoveFromDocument; }
    void SetDocToRemove(const QString& docToRemove) { m_DocToRemove = docToRemove; }
    QString GetDocToRemove() const { return m_DocToRemove; }

    // Both names are needed: an empty attachment name gives 0 even when the document is named, and
    // an empty document name gives 0 even when the attachment is named.
    int IsValid() const override { return !m_DocToRemove.isEmpty() && !m_RemoveFromDocument.isEmpty(); }
    int GetRequestCode() const override { return 110; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("DocToRemove", m_DocToRemove);
        store.WriteString("RemoveFromDocument", m_RemoveFromDocument);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_DocToRemove = store.ReadString("DocToRemove");
        m_RemoveFromDocument = store.ReadString("RemoveFromDocument");
        return 1;
    }

private:
    QString m_RemoveFromDocument;
    QString m_DocToRemove;
};
