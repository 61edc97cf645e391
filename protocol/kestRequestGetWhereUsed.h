/*
 * Carries a document, a revision and a project as request 112; the body begins with the base
 * "Request" int, then "Doc", "Rev" and "Project".
 */
#pragma once
// Asks where a revision is used; the caller brings the response.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetWhereUsed : public kestRequestInfo
{
public:
    kestRequestGetWhereUsed() = default;

    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRev(const QString& rev) { m_Rev = rev; }
    QString GetRev() const { return m_Rev; }
    void SetProject(const QString& project) { m_Project = project; }
    QString GetProject() const { return m_Project; }

    // Only the document is checked; an empty revision or project is still sent as an empty string.
    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 112; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Doc", m_Doc);
        store.WriteString("Rev", m_Rev);
        store.WriteString("Project", m_Project);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // The base part is read first because Write puts the request code ahead of the fields, and
        // both sides must keep the same order.
        kestRequestInfo::Read(store);
        m_Doc = store.ReadString("Doc");
        m_Rev = store.ReadString("Rev");
        m_Project = store.ReadString("Project");
        return 1;
    }

private:
    QString m_Doc;
    QString m_Rev;
    QString m_Project;
};
