#pragma once
// The body that deleting and restoring revisions share: project, document,
// the revisions and one list of the server's own bookkeeping (archive data
// when deleting, restore data when restoring). Without a document, a project
// or that list there is nothing to name, whatever the revision list holds.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>
#include <QStringList>

class kestRequestRevisionList : public kestRequestInfo
{
public:
    void SetProject(const QString& project) { m_Project = project; }
    QString GetProject() const { return m_Project; }
    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRevs(const QStringList& revs) { m_Revs = revs; }
    int GetRevs(QStringList& revsOut) const { return copyOut(m_Revs, revsOut); }

    int IsValid() const override { return !m_Doc.isEmpty() || !m_Project.isEmpty() || !m_Data.isEmpty(); }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Project", m_Project);
        store.WriteString("Doc", m_Doc);
        store.WriteArray("Revs", m_Revs);
        store.WriteArray(m_dataTag, m_Data);
        WriteMore(store);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestRequestInfo::Read(store);
        m_Project = store.ReadString("Project");
        m_Doc = store.ReadString("Doc");
        store.ReadArray("Revs", m_Revs);
        store.ReadArray(m_dataTag, m_Data);
        ReadMore(store);
        return 1;
    }

protected:
    explicit kestRequestRevisionList(const char* dataTag) : m_dataTag(dataTag) {}

    // Fields a request adds behind the shared ones.
    virtual void WriteMore(XMLStore&) const {}
    virtual void ReadMore(XMLStore&) {}

    static int copyOut(const QStringList& from, QStringList& out)
    {
        out = from;
        return int(out.size());
    }

    QStringList m_Data;

private:
    const char* m_dataTag;
    QString m_Project;
    QString m_Doc;
    QStringList m_Revs;
};
