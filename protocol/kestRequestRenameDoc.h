/*
 * Request 70 that gives a document a new name, with an optional project. Write and Read move the
 * base fields, then "Project", "Doc" and "NewDoc" in that order, so both sides must list them
 * alike.
 */
#pragma once
// Renames a document.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestRenameDoc : public kestRequestInfo
{
public:
    kestRequestRenameDoc() = default;

    void SetProject(const QString& project) { m_Project = project; }
    QString GetProject() const { return m_Project; }
    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetNewDoc(const QString& newDoc) { m_NewDoc = newDoc; }
    QString GetNewDoc() const { return m_NewDoc; }

    // The project is not checked and may stay empty. The old and new names must both be given, so
    // a rename to an empty name is refused with 0.
    int IsValid() const override { return !m_Doc.isEmpty() && !m_NewDoc.isEmpty(); }
    int GetRequestCode() const override { return 70; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Project", m_Project);
        store.WriteString("Doc", m_Doc);
        store.WriteString("NewDoc", m_NewDoc);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestRequestInfo::Read(store);
        m_Project = store.ReadString("Project");
        m_Doc = store.ReadString("Doc");
        m_NewDoc = store.ReadString("NewDoc");
        return 1;
    }

private:
    QString m_Project;
    QString m_Doc;
    QString m_NewDoc;
};
