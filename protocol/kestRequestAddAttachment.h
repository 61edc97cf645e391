/*
 * Holds one document name and a list of target names and moves them through an XMLStore as request
 * 109. The body has no request code in front. Write puts "DocToAttach" first and then the
 * "AttachToDocuments" array. Read takes them back in that same order, so the two methods must
 * change together.
 */
#pragma once
// Attaches one document to several.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>
#include <QStringList>

class kestRequestAddAttachment : public kestRequestInfo
{
public:
    kestRequestAddAttachment() = default;

    void SetAttachToDocuments(const QStringList& attachToDocuments)
    {
        m_AttachToDocuments = attachToDocuments;
    }
    // Copies the list into the out-parameter and returns its length, so an empty list returns 0.
    int GetAttachToDocuments(QStringList& attachToDocumentsOut) const
    {
        attachToDocumentsOut = m_AttachToDocuments;
        return int(attachToDocumentsOut.size());
    }
    void SetDocToAttach(const QString& docToAttach) { m_DocToAttach = docToAttach; }
    QString GetDocToAttach() const { return m_DocToAttach; }

    int IsValid() const override { return !m_AttachToDocuments.isEmpty() && !m_DocToAttach.isEmpty(); }
    int GetRequestCode() const override { return 109; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("DocToAttach", m_DocToAttach);
        store.WriteArray("AttachToDocuments", m_AttachToDocuments);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_DocToAttach = store.ReadString("DocToAttach");
        store.ReadArray("AttachToDocuments", m_AttachToDocuments);
        return 1;
    }

private:
    QStringList m_AttachToDocuments;
    QString m_DocToAttach;
};
