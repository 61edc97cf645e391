/*
 * Request 1062 naming a project or a document, with an archive list and a restore list. Write and
 * Read carry them after the base fields in the order "Project", "Doc", "ArchiveData",
 * "RestoreData".
 */
#pragma once
// Asks what can be archived or restored for a project or a document; naming
// both at once is refused.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>
#include <QStringList>

class kestRequestRevData : public kestRequestInfo
{
public:
    kestRequestRevData() = default;

    void SetProject(const QString& project) { m_Project = project; }
    QString GetProject() const { return m_Project; }
    void SetDoc(const QString& doc) { m_Doc = doc; }
    QString GetDoc() const { return m_Doc; }
    void SetArchiveData(const QStringList& archiveData) { m_ArchiveData = archiveData; }
    int GetArchiveData(QStringList& archiveDataOut) const
    {
        // Both list getters copy into the caller's list and return its size, 0 for an empty list.
        archiveDataOut = m_ArchiveData;
        return int(archiveDataOut.size());
    }
    void SetRestoreData(const QStringList& restoreData) { m_RestoreData = restoreData; }
    int GetRestoreData(QStringList& restoreDataOut) const
    {
        restoreDataOut = m_RestoreData;
        return int(restoreDataOut.size());
    }

    // Valid whenever at least one name is empty. Project "P" with doc "D" gives 0, project "P"
    // alone gives 1, and with neither name given the result is also 1.
    int IsValid() const override { return m_Doc.isEmpty() || m_Project.isEmpty(); }
    int GetRequestCode() const override { return 1062; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Project", m_Project);
        store.WriteString("Doc", m_Doc);
        store.WriteArray("ArchiveData", m_ArchiveData);
        store.WriteArray("RestoreData", m_RestoreData);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestRequestInfo::Read(store);
        m_Project = store.ReadString("Project");
        m_Doc = store.ReadString("Doc");
        store.ReadArray("ArchiveData", m_ArchiveData);
        store.ReadArray("RestoreData", m_RestoreData);
        return 1;
    }

private:
    QString m_Project;
    QString m_Doc;
    QStringList m_ArchiveData;
    QStringList m_RestoreData;
};
