/*
 * Carries a list of folder names after the base error record, stored as the array "MissingDirs".
 * Each direction returns 0 when the store is set the other way.
 */
#pragma once
// The folders the server missed while restoring; a read replaces the list,
// also with an empty one.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

#include <QStringList>

class kestResponseRestoreRev : public kestResponseInfo
{
public:
    void SetMissingDirs(const QStringList& missingDirs) { m_MissingDirs = missingDirs; }
    // Copies the list into the caller's list, replacing its contents, and returns how many names
    // it holds, which is 0 for none.
    int GetMissingDirs(QStringList& missingDirsOut) const
    {
        missingDirsOut = m_MissingDirs;
        return int(missingDirsOut.size());
    }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteArray("MissingDirs", m_MissingDirs);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        store.ReadArray("MissingDirs", m_MissingDirs);
        return 1;
    }

private:
    QStringList m_MissingDirs;
};
