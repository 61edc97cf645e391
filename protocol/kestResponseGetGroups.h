/*
 * Response with one list of group names, sent under "Array" after the base fields and read back
 * the same way.
 */
#pragma once
// The group names.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

#include <QStringList>

class kestResponseGetGroups : public kestResponseInfo
{
public:
    void SetArray(const QStringList& array) { m_Array = array; }
    // Copies the list into the caller's list and returns its size, 0 when there are no groups.
    int GetArray(QStringList& arrayOut) const
    {
        arrayOut = m_Array;
        return int(arrayOut.size());
    }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteArray("Array", m_Array);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        store.ReadArray("Array", m_Array);
        return 1;
    }

private:
    QStringList m_Array;
};
