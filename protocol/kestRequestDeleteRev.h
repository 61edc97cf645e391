#pragma once
// Deletes revisions. Without a document, a project or archive data there is
// nothing to name, whatever the revision list holds.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>
#include <QStringList>

class kestRequestDeleteRev : public kestRequestInfo
{
public:
    kestRequestDeleteRev() = default;

    void SetProject(const QString& project) { m_Project = project; }
    QString GetProject() const { return m_Project; }
    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetRevs(const QStringList& revs) { m_Revs = revs; }
    int GetRevs(QStringList& revsOut) const
    {
        revsOut = m_Revs;
        return int(revsOut.size());
    }
    void SetArchiveData(const QStringList& archiveData) { m_ArchiveData = archiveData; }
    int GetArchiveData(QStringList& archiveDataOut) const
    {
        archiveDataOut = m_ArchiveData;
        return int(archiveDataOut.size());
    }

    int IsValid() const override
    {
        return !m_Doc.isEmpty() || !m_Project.isEmpty() || !m_ArchiveData.isEmpty();
    }
    int GetRequestCode() const override { return 64; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Project", m_Project);
        store.WriteString("Doc", m_Doc);
        store.WriteArray("Revs", m_Revs);
        store.WriteArray("ArchiveData", m_ArchiveData);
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
        store.ReadArray("ArchiveData", m_ArchiveData);
        return 1;
    }

private:
    QString m_Project;
    QString m_Doc;
    QStringList m_Revs;
    QStringList m_ArchiveData;
};
