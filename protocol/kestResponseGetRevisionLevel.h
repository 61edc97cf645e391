/*
 * Carries a revision level and a working-copy flag after the base error record. Write and Read
 * mirror each other, and each returns 0 without touching the store when the store runs in the
 * other direction.
 */
#pragma once
// The level of a revision name and whether it names a working copy.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

class kestResponseGetRevisionLevel : public kestResponseInfo
{
public:
    void SetRevLevel(qint32 revLevel) { m_RevLevel = revLevel; }
    qint32 GetRevLevel() const { return m_RevLevel; }
    void SetWorkingCopy(bool workingCopy) { m_WorkingCopy = workingCopy; }
    bool GetWorkingCopy() const { return m_WorkingCopy; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteInt("RevLevel", m_RevLevel);
        store.WriteBool("WorkingCopy", m_WorkingCopy);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // Reads the error first, then the fields in Write's order and under the same keys.
        kestResponseInfo::Read(store);
        m_RevLevel = store.ReadInt("RevLevel");
        m_WorkingCopy = store.ReadBool("WorkingCopy");
        return 1;
    }

private:
    qint32 m_RevLevel = 0;
    bool m_WorkingCopy = false;
};
