/*
 * Carries a list of document names as request 105, written and read as a single "Docs" array with
 * no request code ahead of it.
 */
#pragma once
// Asks which statuses each document may take.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QStringList>

class kestRequestArrayValidStatuses : public kestRequestInfo
{
public:
    kestRequestArrayValidStatuses() = default;

    void SetDocs(const QStringList& docs) { m_Docs = docs; }
    int GetDocs(QStringList& docsOut) const
    {
        docsOut = m_Docs;
        return int(docsOut.size());
    }

    // A request with no documents is refused; duplicate names are not checked and go out as given.
    int IsValid() const override { return !m_Docs.isEmpty(); }
    int GetRequestCode() const override { return 105; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteArray("Docs", m_Docs);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        store.ReadArray("Docs", m_Docs);
        return 1;
    }

private:
    QStringList m_Docs;
};
