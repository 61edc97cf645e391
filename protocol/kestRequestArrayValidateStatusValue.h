/*
 * Pairs a list of document names with a list of statuses by index and sends them as request 104.
 * The body is "Docs" then "Statuses", each written as one array, with no request code first.
 */
#pragma once
// Asks whether each document may take the status at the same index.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QStringList>

class kestRequestArrayValidateStatusValue : public kestRequestInfo
{
public:
    kestRequestArrayValidateStatusValue() = default;

    void SetDocs(const QStringList& docs) { m_Docs = docs; }
    int GetDocs(QStringList& docsOut) const
    {
        docsOut = m_Docs;
        return int(docsOut.size());
    }
    void SetStatuses(const QStringList& statuses) { m_Statuses = statuses; }
    int GetStatuses(QStringList& statusesOut) const
    {
        statusesOut = m_Statuses;
        return int(statusesOut.size());
    }

    // Both lists must be non-empty and the same length: three docs with three statuses passes, but
    // three with two is refused. Because the sizes must match, a non-empty Docs also means a
    // non-empty Statuses.
    int IsValid() const override { return !m_Docs.isEmpty() && m_Docs.size() == m_Statuses.size(); }
    int GetRequestCode() const override { return 104; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteArray("Docs", m_Docs);
        store.WriteArray("Statuses", m_Statuses);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        store.ReadArray("Docs", m_Docs);
        store.ReadArray("Statuses", m_Statuses);
        return 1;
    }

private:
    QStringList m_Docs;
    QStringList m_Statuses;
};
