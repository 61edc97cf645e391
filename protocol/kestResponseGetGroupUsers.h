/*
 * Response with two name lists, written after the base fields as "Users" then "Groups" and read
 * back in that order. Each getter hands back a copy together with its size.
 */
#pragma once
// The users and the groups that belong to a group.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

#include <QStringList>

class kestResponseGetGroupUsers : public kestResponseInfo
{
public:
    void SetUsers(const QStringList& users) { m_Users = users; }
    // Copies the list into the caller's list and returns its size, 0 when the group has no users.
    int GetUsers(QStringList& usersOut) const
    {
        usersOut = m_Users;
        return int(usersOut.size());
    }
    void SetGroups(const QStringList& groups) { m_Groups = groups; }
    // Works like GetUsers, for the groups inside the group.
    int GetGroups(QStringList& groupsOut) const
    {
        groupsOut = m_Groups;
        return int(groupsOut.size());
    }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        store.WriteArray("Users", m_Users);
        store.WriteArray("Groups", m_Groups);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        store.ReadArray("Users", m_Users);
        store.ReadArray("Groups", m_Groups);
        return 1;
    }

private:
    QStringList m_Users;
    QStringList m_Groups;
};
