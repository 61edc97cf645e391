#include "testvault/TestVaultState.h"

#include <QSysInfo>

namespace {

constexpr qsizetype kMaxNameLength = 64;

template <class T> int indexByName(const QList<T>& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

template <class T> QStringList namesOf(const QList<T>& list)
{
    QStringList names;
    for (const T& entry : list)
        names.append(entry.Name);
    return names;
}

} // namespace

bool TestVaultState::validName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

bool TestVaultState::contains(const QStringList& list, const QString& name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

void TestVaultState::renameIn(QStringList& list, const QString& oldName, const QString& newName)
{
    for (QString& entry : list) {
        if (entry.compare(oldName, Qt::CaseInsensitive) == 0)
            entry = newName;
    }
}

void TestVaultState::removeFrom(QStringList& list, const QString& name)
{
    list.removeIf([&](const QString& entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; });
}

int TestVaultState::findUser(const QString& name) const
{
    return indexByName(m_users, name);
}

int TestVaultState::findGroup(const QString& name) const
{
    return indexByName(m_groups, name);
}

qint32 TestVaultState::canonicalUsers(const QStringList& names, QStringList* out) const
{
    out->clear();
    for (const QString& name : names) {
        const int user = findUser(name);
        if (user < 0)
            return kUnknownUser;
        if (!contains(*out, name))
            out->append(m_users[user].Name);
    }
    return kOk;
}

qint32 TestVaultState::AddUser(const QString& name, const QString& password)
{
    std::lock_guard lock(m_mutex);
    if (!validName(name))
        return kBadUserName;
    if (findUser(name) >= 0)
        return kUserExists;
    m_users.append(User{name, password, {}, {}, {}, {}, {}});
    return kOk;
}

qint32 TestVaultState::RenameUser(const QString& oldName, const QString& newName)
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(oldName);
    if (index < 0)
        return kUnknownUser;
    if (!validName(newName))
        return kBadUserName;
    const int other = findUser(newName);
    if (other >= 0 && other != index)
        return kUserExists;
    const QString current = m_users[index].Name;
    m_users[index].Name = newName;
    renameIn(m_admins, current, newName);
    for (Group& group : m_groups) {
        renameIn(group.Members, current, newName);
        renameIn(group.Second, current, newName);
    }
    return kOk;
}

qint32 TestVaultState::DeleteUser(const QString& name)
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(name);
    if (index < 0)
        return kUnknownUser;
    m_users.removeAt(index);
    removeFrom(m_admins, name);
    for (Group& group : m_groups) {
        removeFrom(group.Members, name);
        removeFrom(group.Second, name);
    }
    return kOk;
}

qint32 TestVaultState::SetPassword(const QString& name, const QString& password)
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(name);
    if (index < 0)
        return kUnknownUser;
    m_users[index].Password = password;
    return kOk;
}

bool TestVaultState::HasUser(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return findUser(name) >= 0;
}

QStringList TestVaultState::Users() const
{
    std::lock_guard lock(m_mutex);
    return namesOf(m_users);
}

bool TestVaultState::FindUser(const QString& name, User* user) const
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(name);
    if (index < 0)
        return false;
    if (user)
        *user = m_users[index];
    return true;
}

qint32 TestVaultState::UpdateUser(const User& user)
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(user.Name);
    if (index < 0)
        return kUnknownUser;
    User& stored = m_users[index];
    const QString password = user.Password.isEmpty() ? stored.Password : user.Password;
    const QString name = stored.Name;
    stored = user;
    stored.Name = name;
    stored.Password = password;
    return kOk;
}

qint32 TestVaultState::AddGroup(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (!validName(name))
        return kBadGroupName;
    if (findGroup(name) >= 0)
        return kGroupExists;
    m_groups.append(Group{name, {}, {}});
    return kOk;
}

qint32 TestVaultState::RenameGroup(const QString& oldName, const QString& newName)
{
    std::lock_guard lock(m_mutex);
    const int index = findGroup(oldName);
    if (index < 0)
        return kUnknownGroup;
    if (!validName(newName))
        return kBadGroupName;
    const int other = findGroup(newName);
    if (other >= 0 && other != index)
        return kGroupExists;
    m_groups[index].Name = newName;
    return kOk;
}

qint32 TestVaultState::DeleteGroup(const QString& name)
{
    std::lock_guard lock(m_mutex);
    const int index = findGroup(name);
    if (index < 0)
        return kUnknownGroup;
    m_groups.removeAt(index);
    return kOk;
}

bool TestVaultState::HasGroup(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return findGroup(name) >= 0;
}

QStringList TestVaultState::Groups() const
{
    std::lock_guard lock(m_mutex);
    return namesOf(m_groups);
}

qint32 TestVaultState::GetGroupMembers(const QString& group, QStringList* members, QStringList* second) const
{
    std::lock_guard lock(m_mutex);
    const int index = findGroup(group);
    if (index < 0)
        return kUnknownGroup;
    if (members)
        *members = m_groups[index].Members;
    if (second)
        *second = m_groups[index].Second;
    return kOk;
}

qint32 TestVaultState::SetGroupMembers(const QString& group, const QStringList& members,
                                       const QStringList& second)
{
    std::lock_guard lock(m_mutex);
    const int index = findGroup(group);
    if (index < 0)
        return kUnknownGroup;
    QStringList canonical;
    if (const qint32 code = canonicalUsers(members, &canonical))
        return code;
    m_groups[index].Members = canonical;
    m_groups[index].Second = second;
    return kOk;
}

qint32 TestVaultState::SetAdminUsers(const QString& text, const QStringList& admins)
{
    std::lock_guard lock(m_mutex);
    QStringList canonical;
    if (const qint32 code = canonicalUsers(admins, &canonical))
        return code;
    m_admins = canonical;
    m_adminText = text;
    return kOk;
}

QStringList TestVaultState::AdminUsers() const
{
    std::lock_guard lock(m_mutex);
    return m_admins;
}

bool TestVaultState::IsAdmin(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return contains(m_admins, name);
}

QString TestVaultState::LastAdminText() const
{
    std::lock_guard lock(m_mutex);
    return m_adminText;
}

qint32 TestVaultState::CheckLogin(const QString& user, const QString& password) const
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(user);
    if (index < 0)
        return kUnknownUser;
    // Passwords compare exactly.
    return m_users[index].Password == password ? kOk : kWrongPassword;
}

qint32 TestVaultState::CheckAdmin(const QString& user, const QString& password) const
{
    const qint32 code = CheckLogin(user, password);
    if (code != kOk)
        return code;
    return IsAdmin(user) ? kOk : kNotAdministrator;
}

void TestVaultState::AddProject(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (!contains(m_projects, name))
        m_projects.append(name);
}

QStringList TestVaultState::Projects() const
{
    std::lock_guard lock(m_mutex);
    return m_projects;
}

void TestVaultState::AddStatus(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (!contains(m_statuses, name))
        m_statuses.append(name);
}

QStringList TestVaultState::Statuses() const
{
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

TestVaultGlobalSettings TestVaultState::GlobalSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void TestVaultState::SetGlobalSettings(const TestVaultGlobalSettings& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

void TestVaultState::InjectError(qint32 request, qint32 code, int times)
{
    std::lock_guard lock(m_mutex);
    m_injected.insert(request, Injection{code, times});
}

void TestVaultState::InjectHeaderError(qint32 request, qint32 code, int times)
{
    std::lock_guard lock(m_mutex);
    m_injectedHeader.insert(request, Injection{code, times});
}

void TestVaultState::ClearInjectedErrors()
{
    std::lock_guard lock(m_mutex);
    m_injected.clear();
    m_injectedHeader.clear();
}

qint32 TestVaultState::take(QHash<qint32, Injection>& map, qint32 request)
{
    auto it = map.find(request);
    if (it == map.end())
        return 0;
    const qint32 code = it->code;
    if (it->times > 0 && --it->times == 0)
        map.erase(it);
    return code;
}

qint32 TestVaultState::TakeInjectedError(qint32 request)
{
    std::lock_guard lock(m_mutex);
    return take(m_injected, request);
}

qint32 TestVaultState::TakeInjectedHeaderError(qint32 request)
{
    std::lock_guard lock(m_mutex);
    return take(m_injectedHeader, request);
}

void TestVaultState::SetLoginReply(qint32 code)
{
    std::lock_guard lock(m_mutex);
    m_loginReply = code;
}

qint32 TestVaultState::LoginReply() const
{
    std::lock_guard lock(m_mutex);
    return m_loginReply;
}

void TestVaultState::SetRequiredUpdate(qint32 code)
{
    std::lock_guard lock(m_mutex);
    m_requiredUpdate = code;
}

qint32 TestVaultState::RequiredUpdate() const
{
    std::lock_guard lock(m_mutex);
    return m_requiredUpdate;
}

void TestVaultState::SetStarting(bool starting, int readyAfterPolls)
{
    std::lock_guard lock(m_mutex);
    m_starting = starting;
    m_readyAfterPolls = readyAfterPolls;
    m_polls = 0;
}

bool TestVaultState::IsStarting() const
{
    std::lock_guard lock(m_mutex);
    return m_starting;
}

TestVaultState::StartupStatus TestVaultState::PollStartupStatus()
{
    std::lock_guard lock(m_mutex);
    StartupStatus status;
    if (!m_starting)
        return status;
    ++m_polls;
    if (m_readyAfterPolls >= 0 && m_polls >= m_readyAfterPolls) {
        m_starting = false;
        return status;
    }
    status.Ready = 0;
    // Progress climbs with each poll and stays short of the end until ready.
    status.Position = qMin(99, m_polls * 10);
    status.Phase = m_polls < 5 ? 1 : 2;
    return status;
}

TestVaultState::ServerVersion TestVaultState::Version() const
{
    std::lock_guard lock(m_mutex);
    return m_version;
}

void TestVaultState::SetVersion(const ServerVersion& version)
{
    std::lock_guard lock(m_mutex);
    m_version = version;
}

TestVaultState::TestVaultState()
{
    m_info.ServerComputerName = QSysInfo::machineHostName();
    if (m_info.ServerComputerName.isEmpty())
        m_info.ServerComputerName = QStringLiteral("localhost");
}

TestVaultState::ServerInfo TestVaultState::Info() const
{
    std::lock_guard lock(m_mutex);
    return m_info;
}

void TestVaultState::SetInfo(const ServerInfo& info)
{
    std::lock_guard lock(m_mutex);
    m_info = info;
}

bool TestVaultState::HasPendingEmail() const
{
    std::lock_guard lock(m_mutex);
    return m_pendingEmail;
}

void TestVaultState::SetPendingEmail(bool pending)
{
    std::lock_guard lock(m_mutex);
    m_pendingEmail = pending;
}
