/*
 * Sends a list of archive data strings as request 64. It passes "ArchiveData" to the
 * kestRequestRevisionList constructor and keeps the list in the inherited m_Data.
 */
#pragma once
// Deletes revisions.

#include "protocol/kestRequestRevisionList.h"

class kestRequestDeleteRev : public kestRequestRevisionList
{
public:
    kestRequestDeleteRev() : kestRequestRevisionList("ArchiveData") {}

    void SetArchiveData(const QStringList& archiveData) { m_Data = archiveData; }
    int GetArchiveData(QStringList& archiveDataOut) const { return copyOut(m_Data, archiveDataOut); }

    int GetRequestCode() const override { return 64; }
};
