// Seeding of large vaults: the requests look names up one by one, which a
// vault of a hundred thousand projects or twenty thousand users would make
// slow to build; these take whole lists and check names against sets.

#include "testvault/TestVaultState.h"

#include <QSet>

namespace {

// Folding each Name to lower case lets the set answer the same case-insensitive question the
// seeding loops ask; T needs only a QString member Name.
template <class T> QSet<QString> lowerNames(const QList<T>& list)
{
    QSet<QString> names;
    names.reserve(list.size());
    for (const T& entry : list)
        names.insert(entry.Name.toLower());
    return names;
}

} // namespace

void TestVaultState::AddProjects(const QList<std::pair<QString, QString>>& projects)
{
    std::lock_guard lock(m_mutex);
    // Starting from the projects already present makes a seeded name that clashes with one of
    // them, in any case, be skipped rather than duplicated.
    QSet<QString> taken = lowerNames(m_projects);
    m_projects.reserve(m_projects.size() + projects.size());
    for (const auto& [name, parent] : projects) {
        const QString key = name.toLower();
        // A parent must already be taken, in the vault or earlier in this list: [A, B under A]
        // keeps B, but [B under A, A] drops B because A is not yet in the set when B is checked.
        // Invalid names and duplicates are skipped silently.
        if (!validName(name) || taken.contains(key) ||
            (!parent.isEmpty() && !taken.contains(parent.toLower())))
            continue;
        // Adding the key now lets later entries name this project as parent and stops a repeated
        // name in the list from being added twice.
        taken.insert(key);
        Project project;
        project.Name = name;
        project.Info.Description = name;
        project.Info.Parent = parent;
        m_projects.append(project);
    }
}

void TestVaultState::AddUsersAndGroups(const QStringList& users,
                                       const QList<std::pair<QString, QStringList>>& groups)
{
    std::lock_guard lock(m_mutex);
    QSet<QString> takenUsers = lowerNames(m_users);
    for (const QString& name : users) {
        if (!validName(name) || takenUsers.contains(name.toLower()))
            continue;
        takenUsers.insert(name.toLower());
        User user;
        user.Name = name;
        m_users.append(user);
    }
    // Called once after all users are appended instead of once per user, and before the groups are
    // built.
    reindexUsers();
    QSet<QString> takenGroups = lowerNames(m_groups);
    for (const auto& [name, members] : groups) {
        if (!validName(name) || takenGroups.contains(name.toLower()))
            continue;
        takenGroups.insert(name.toLower());
        Group group;
        group.Name = name;
        // A member is kept only if it names a user present now, existing or just seeded; the match
        // ignores case but the text is stored as given.
        for (const QString& member : members)
            if (takenUsers.contains(member.toLower()))
                group.Members.append(member);
        m_groups.append(group);
    }
}

void TestVaultState::AddStatuses(const QStringList& names)
{
    std::lock_guard lock(m_mutex);
    QSet<QString> taken;
    taken.reserve(m_statuses.size() + names.size());
    for (const QString& status : std::as_const(m_statuses))
        taken.insert(status.toLower());
    // Statuses skip validName; only case-insensitive duplicates, against the vault or earlier in
    // the list, are dropped.
    for (const QString& name : names) {
        if (!taken.contains(name.toLower())) {
            taken.insert(name.toLower());
            m_statuses.append(name);
        }
    }
}
