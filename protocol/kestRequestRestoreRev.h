/*
 * Request 73 built on the shared revision body, whose extra list travels under the tag
 * "RestoreData". The folders found missing ride behind all shared fields through WriteMore and
 * ReadMore.
 */
#pragma once
// Restores deleted revisions; the server names the folders it found missing.

#include "protocol/kestRequestRevisionList.h"

class kestRequestRestoreRev : public kestRequestRevisionList
{
public:
    kestRequestRestoreRev() : kestRequestRevisionList("RestoreData") {}

    void SetRestoreData(const QStringList& restoreData) { m_Data = restoreData; }
    // Copies the list out and returns its count, 0 when it is empty.
    int GetRestoreData(QStringList& restoreDataOut) const { return copyOut(m_Data, restoreDataOut); }
    void SetMissingDirs(const QStringList& missingDirs) { m_MissingDirs = missingDirs; }
    int GetMissingDirs(QStringList& missingDirsOut) const { return copyOut(m_MissingDirs, missingDirsOut); }

    int GetRequestCode() const override { return 73; }

protected:
    // Runs after the shared fields, so "MissingDirs" is always the last item of the body.
    void WriteMore(XMLStore& store) const override { store.WriteArray("MissingDirs", m_MissingDirs); }
    void ReadMore(XMLStore& store) override { store.ReadArray("MissingDirs", m_MissingDirs); }

private:
    QStringList m_MissingDirs;
};
