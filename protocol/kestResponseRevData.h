/*
 * Carries two lists of names after the base error record, with the archive list written and read
 * before the restore list. Write and Read return 0 when the store runs the other way.
 */
#pragma once
// What can be archived and what restored.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

#include <QStringList>

class kestResponseRevData : public kestResponseInfo
{
public:
    void SetArchiveData(const QStringList& archiveData) { m_ArchiveData = archiveData; }
    // Both getters copy their list into the caller's, replacing what it held, and return its
    // count, which is 0 when the list is empty.
    int GetArchiveData(QStringList& archiveDataOut) const
    {
        archiveDataOut = m_ArchiveData;
        return int(archiveDataOut.size());
    }
    void SetRestoreData(const QStringList& restoreData) { m_RestoreData = restoreData; }
    int GetRestoreData(QStringList& restoreDataOut) const
    {
        restoreDataOut = m_RestoreData;
        return int(restoreDataOut.size());
    }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteArray("ArchiveData", m_ArchiveData);
        store.WriteArray("RestoreData", m_RestoreData);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        // Kept in Write's order, archive first and then restore.
        store.ReadArray("ArchiveData", m_ArchiveData);
        store.ReadArray("RestoreData", m_RestoreData);
        return 1;
    }

private:
    QStringList m_ArchiveData;
    QStringList m_RestoreData;
};
