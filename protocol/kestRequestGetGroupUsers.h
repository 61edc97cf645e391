/*
 * Carries one group name as request 75; the body is the "GroupName" string alone, without the base
 * request code.
 */
#pragma once
// Asks for the members of one group.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestGetGroupUsers : public kestRequestInfo
{
public:
    kestRequestGetGroupUsers() = default;

    void SetGroupName(const QString& groupName) { m_GroupName = groupName; }
    QString GetGroupName() const { return m_GroupName; }

    // An empty group name is refused, so the request is never sent without a name.
    int IsValid() const override { return !m_GroupName.isEmpty(); }
    int GetRequestCode() const override { return 75; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("GroupName", m_GroupName);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_GroupName = store.ReadString("GroupName");
        return 1;
    }

private:
    QString m_GroupName;
};
