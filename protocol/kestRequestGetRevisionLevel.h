/*
 * Carries one revision name as request 84; the body is the base "Request" int followed by "Rev".
 */
#pragma once
// Asks for the level of a revision name; no document is named.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetRevisionLevel : public kestRequestInfo
{
public:
    kestRequestGetRevisionLevel() = default;

    void SetRev(const QString& rev) { m_Rev = rev; }
    QString GetRev() const { return m_Rev; }

    // An empty revision name is refused; it is the only field.
    int IsValid() const override { return !m_Rev.isEmpty(); }
    int GetRequestCode() const override { return 84; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Rev", m_Rev);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // Takes the leading request code first so that "Rev" is read in its own place.
        kestRequestInfo::Read(store);
        m_Rev = store.ReadString("Rev");
        return 1;
    }

private:
    QString m_Rev;
};
