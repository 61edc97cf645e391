#pragma once
// Restores deleted revisions.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>
#include <QStringList>

class kestRequestRestoreRev : public kestRequestInfo
{
public:
    kestRequestRestoreRev() = default;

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
    void SetRestoreData(const QStringList& restoreData) { m_RestoreData = restoreData; }
    int GetRestoreData(QStringList& restoreDataOut) const
    {
        restoreDataOut = m_RestoreData;
        return int(restoreDataOut.size());
    }
    void SetMissingDirs(const QStringList& missingDirs) { m_MissingDirs = missingDirs; }
    int GetMissingDirs(QStringList& missingDirsOut) const
    {
        missingDirsOut = m_MissingDirs;
        return int(missingDirsOut.size());
    }

    int IsValid() const override
    {
        return !m_Doc.isEmpty() || !m_Project.isEmpty() || !m_RestoreData.isEmpty();
    }
    int GetRequestCode() const override { return 73; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Project", m_Project);
        store.WriteString("Doc", m_Doc);
        store.WriteArray("Revs", m_Revs);
        store.WriteArray("RestoreData", m_RestoreData);
        store.WriteArray("MissingDirs", m_MissingDirs);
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
        store.ReadArray("RestoreData", m_RestoreData);
        store.ReadArray("MissingDirs", m_MissingDirs);
        return 1;
    }

private:
    QString m_Project;
    QString m_Doc;
    QStringList m_Revs;
    QStringList m_RestoreData;
    QStringList m_MissingDirs;
};
