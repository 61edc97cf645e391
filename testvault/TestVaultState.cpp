/*
 * Holds the whole in-memory vault the test server answers from: users, groups and administrators,
 * the project tree, documents and their revisions, vault-wide settings, the vault lock,
 * single-user mode, server files and errors a test injects. Each public method takes m_mutex for
 * its whole body, while lower-case helpers such as findUser, findGroup, resolveProject,
 * projectPath, projectList and logLocked run under a lock the caller already holds. Public methods
 * that need other public ones, such as RevisionData, DeleteRevisions and CatalogStatus, call them
 * before taking the lock or without it. Names of users, groups and projects compare without regard
 * to case everywhere. Results come back as qint32 codes, and callers stop at the first nonzero one
 * with if (code = ...) return code.
 */
#include "testvault/TestVaultState.h"

#include <QSet>

#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultWriter.h"

#include <QDateTime>
#include <QSysInfo>

#include <algorithm>
#include <functional>

namespace {

// Longest user, group or project name validName accepts, counted in UTF-16 units.
constexpr qsizetype kMaxNameLength = 64;

// Linear case-insensitive scan that returns the first entry whose Name matches, or -1; used for
// projects, which have no hash index.
template <class T> int indexByName(const QList<T>& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Names in list order, with the spelling each entry was stored with.
template <class T> QStringList namesOf(const QList<T>& list)
{
    QStringList names;
    for (const T& entry : list)
        names.append(entry.Name);
    return names;
}

} // namespace

// Rejects a name that is blank after trimming, longer than kMaxNameLength, or holds a control
// character below 0x20 or any of the listed path and wildcard characters. Inner spaces are
// allowed, so "Main Part" passes while "a/b" and a 65-character name fail.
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

// Membership test without regard to case, so "ANN" is found in a list holding "ann".
bool TestVaultState::contains(const QStringList& list, const QString& name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

// Replaces every case-insensitive match of oldName, not only the first, so a list holding a name
// twice keeps both places.
void TestVaultState::renameIn(QStringList& list, const QString& oldName, const QString& newName)
{
    for (QString& entry : list) {
        if (entry.compare(oldName, Qt::CaseInsensitive) == 0)
            entry = newName;
    }
}

// Drops every spelling of the name, so "Ann" also removes "ann" and "ANN".
void TestVaultState::removeFrom(QStringList& list, const QString& name)
{
    list.removeIf([&](const QString& entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; });
}

// Carries a user or group rename into the read and write lists of every project.
void TestVaultState::renameInAccess(const QString& oldName, const QString& newName)
{
    for (Project& project : m_projects) {
        renameIn(project.ReadAccess, oldName, newName);
        renameIn(project.WriteAccess, oldName, newName);
    }
}

// Takes a deleted user or group out of the read and write lists of every project.
void TestVaultState::removeFromAccess(const QString& name)
{
    for (Project& project : m_projects) {
        removeFrom(project.ReadAccess, name);
        removeFrom(project.WriteAccess, name);
    }
}

// Looks up the case-folded name in m_userIndex, which AddUser and reindexUsers keep in step with
// m_users; -1 when absent.
int TestVaultState::findUser(const QString& name) const
{
    return m_userIndex.value(name.toCaseFolded(), -1);
}

// Rebuilt from the highest index down, so where two stored names fold alike the later insert, the
// lower index, wins, matching the first-match rule of indexByName. Needed after any rename or
// removal, since removeAt shifts every later index.
void TestVaultState::reindexUsers()
{
    m_userIndex.clear();
    for (int i = int(m_users.size()) - 1; i >= 0; --i)
        m_userIndex.insert(m_users[i].Name.toCaseFolded(), i);
}

// The group index is rebuilt lazily whenever its recorded size differs from m_groups. AddGroup
// changes the size by appending, and RenameGroup and DeleteGroup set m_groupsIndexed to -1, so the
// next lookup after any change rebuilds. Lookups are const, which is why the cache fields are
// written here.
int TestVaultState::findGroup(const QString& name) const
{
    if (m_groupsIndexed != m_groups.size()) {
        m_groupIndex.clear();
        for (int i = int(m_groups.size()) - 1; i >= 0; --i)
            m_groupIndex.insert(m_groups[i].Name.toCaseFolded(), i);
        m_groupsIndexed = m_groups.size();
    }
    return m_groupIndex.value(name.toCaseFolded(), -1);
}

// Maps each given name to the stored spelling of an existing user and drops duplicates. The first
// unknown name makes the whole call fail with kUnknownUser, leaving out partly filled. For example
// {"ANN", "ann"} with user "Ann" gives {"Ann"}.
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

// The name is appended to the index at its new position, so no full reindex is needed for an add.
qint32 TestVaultState::AddUser(const QString& name, const QString& password)
{
    std::lock_guard lock(m_mutex);
    if (!validName(name))
        return kBadUserName;
    if (findUser(name) >= 0)
        return kUserExists;
    m_users.append(User{name, password, {}, {}, {}, {}, {}});
    m_userIndex.insert(name.toCaseFolded(), int(m_users.size()) - 1);
    return kOk;
}

// A rename that only changes case finds the same user as other and is allowed. The old stored
// spelling is captured first because the admin list, group lists and project access lists are
// renamed by it after the user record changes.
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
    // The folded key changed, so the index must be rebuilt before later lookups.
    reindexUsers();
    renameIn(m_admins, current, newName);
    for (Group& group : m_groups) {
        renameIn(group.Members, current, newName);
        renameIn(group.Second, current, newName);
    }
    renameInAccess(current, newName);
    return kOk;
}

// Removes the user, then every reference to them in the admin list, both member lists of each
// group and every project's access lists.
qint32 TestVaultState::DeleteUser(const QString& name)
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(name);
    if (index < 0)
        return kUnknownUser;
    m_users.removeAt(index);
    // removeAt shifted the later users down one place, so the whole index is rebuilt.
    reindexUsers();
    removeFrom(m_admins, name);
    for (Group& group : m_groups) {
        removeFrom(group.Members, name);
        removeFrom(group.Second, name);
    }
    removeFromAccess(name);
    return kOk;
}

// Replaces the password as given; nothing checks its form.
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

// Copies the whole record out when user is non-null; a null user just tests existence.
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

// A new group starts with empty member lists; the size change makes findGroup rebuild its index on
// the next lookup.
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

// Mirrors RenameUser for groups: a case-only rename of the same group is allowed, and project
// access lists are renamed before the stored name changes so they can still be matched by the old
// one.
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
    renameInAccess(m_groups[index].Name, newName);
    m_groups[index].Name = newName;
    // Forces findGroup to rebuild, since the size alone has not changed.
    m_groupsIndexed = -1;
    return kOk;
}

// Access lists are cleaned using the stored spelling before the group is removed; the index is
// then invalidated because later groups shifted.
qint32 TestVaultState::DeleteGroup(const QString& name)
{
    std::lock_guard lock(m_mutex);
    const int index = findGroup(name);
    if (index < 0)
        return kUnknownGroup;
    removeFromAccess(m_groups[index].Name);
    m_groups.removeAt(index);
    m_groupsIndexed = -1;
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

// Either out pointer may be null to skip that list.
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

// Members must all be known users and are stored in their canonical spelling without duplicates;
// the second list is stored exactly as given, with no check. On an unknown member nothing changes.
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

// Admins may name users or groups, resolved through canonicalMembers; the free text is stored
// alongside and returned by LastAdminText. An unknown name leaves both the list and the text
// unchanged.
qint32 TestVaultState::SetAdminUsers(const QString& text, const QStringList& admins)
{
    std::lock_guard lock(m_mutex);
    // Groups may hold the right too: their members are administrators.
    QStringList canonical;
    if (const qint32 code = canonicalMembers(admins, &canonical))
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

// True when the user is named directly in the admin list, or is a member of a group that the admin
// list names.
bool TestVaultState::IsAdmin(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    if (contains(m_admins, name))
        return true;
    for (const Group& group : m_groups)
        if (contains(m_admins, group.Name) && contains(group.Members, name))
            return true;
    return false;
}

QString TestVaultState::LastAdminText() const
{
    std::lock_guard lock(m_mutex);
    return m_adminText;
}

// The user name matches without regard to case, the password exactly; an unknown user is reported
// before any password check.
qint32 TestVaultState::CheckLogin(const QString& user, const QString& password) const
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(user);
    if (index < 0)
        return kUnknownUser;
    // Passwords compare exactly.
    return m_users[index].Password == password ? kOk : kWrongPassword;
}

// Remembers an address, in its 32-bit form, that has logged in; nothing here ever removes one.
void TestVaultState::NoteLogin(quint32 address)
{
    std::lock_guard lock(m_mutex);
    m_loggedIn.insert(address);
}

bool TestVaultState::HasLoggedIn(quint32 address) const
{
    std::lock_guard lock(m_mutex);
    return m_loggedIn.contains(address);
}

// CheckLogin and IsAdmin each take the lock on their own, so this method does not lock and a login
// change between the two calls is possible. Login errors take precedence over kNotAdministrator.
qint32 TestVaultState::CheckAdmin(const QString& user, const QString& password) const
{
    const qint32 code = CheckLogin(user, password);
    if (code != kOk)
        return code;
    return IsAdmin(user) ? kOk : kNotAdministrator;
}

// Statuses are kept unique without regard to case, in the order first added.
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

// times counts how many requests the error answers before it is removed; zero or less keeps it
// until ClearInjectedErrors. A second injection for the same request replaces the first.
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

// Keyed by case-folded name, so GetUserInfo for any spelling of the user fails with this code.
void TestVaultState::InjectUserInfoError(const QString& name, qint32 code)
{
    std::lock_guard lock(m_mutex);
    m_unreadableUsers.insert(name.toCaseFolded(), code);
}

void TestVaultState::ClearInjectedErrors()
{
    std::lock_guard lock(m_mutex);
    m_injected.clear();
    m_injectedHeader.clear();
    m_unreadableUsers.clear();
}

// Returns the injected code for the request, or 0 when none is set. With times 2 the first call
// leaves 1 and the second removes the entry, each returning the code; with times 0 the entry never
// runs out.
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

// Resets the poll count, so readyAfterPolls counts from this call. A negative readyAfterPolls
// keeps the server starting until SetStarting is called again.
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

// When not starting, the default StartupStatus is returned. Otherwise each poll counts once, and
// the poll that reaches readyAfterPolls ends starting and also returns the default.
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
    // With readyAfterPolls 3, poll 1 gives position 10 in phase 1, poll 2 gives 20, and poll 3
    // returns ready. With no limit, poll 12 and later stay at 99, and poll 5 onwards is phase 2.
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

// The copy job is handed this state at construction. The server's computer name starts as the
// machine's host name, with "localhost" when the platform reports none.
TestVaultState::TestVaultState() : m_copyJob(std::make_unique<TestVaultCopyJob>(*this))
{
    m_info.ServerComputerName = QSysInfo::machineHostName();
    if (m_info.ServerComputerName.isEmpty())
        m_info.ServerComputerName = QStringLiteral("localhost");
}

TestVaultState::~TestVaultState() = default;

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

// Pending email is not a flag of its own: it is whether the email report holds any bytes.
bool TestVaultState::HasPendingEmail() const
{
    std::lock_guard lock(m_mutex);
    return !m_emailReport.isEmpty();
}

// Turning it on keeps an existing report and fills a short default only when empty; turning it off
// discards the report.
void TestVaultState::SetPendingEmail(bool pending)
{
    std::lock_guard lock(m_mutex);
    if (!pending)
        m_emailReport.clear();
    else if (m_emailReport.isEmpty())
        m_emailReport = QByteArrayLiteral("Vault report\r\n");
}

// --- projects ------------------------------------------------------------------

int TestVaultState::findProject(const QString& name) const
{
    return indexByName(m_projects, name);
}

// Breadth-first collection of a project and all its descendants by index, root first. The list
// grows while it is walked, and the contains check keeps each project once. For A with child B and
// grandchild C, it returns [A, B, C].
QList<int> TestVaultState::subtree(int project) const
{
    QList<int> out{project};
    for (int i = 0; i < out.size(); ++i) {
        const QString& parent = m_projects[out[i]].Name;
        for (int j = 0; j < m_projects.size(); ++j) {
            if (m_projects[j].Info.Parent.compare(parent, Qt::CaseInsensitive) == 0 && !out.contains(j))
                out.append(j);
        }
    }
    return out;
}

// Like canonicalUsers, but a name may also be a group; a user wins when both exist with that name.
// An unknown name fails the whole list with kUnknownUser.
qint32 TestVaultState::canonicalMembers(const QStringList& names, QStringList* out) const
{
    out->clear();
    for (const QString& name : names) {
        const int user = findUser(name);
        const int group = user < 0 ? findGroup(name) : -1;
        if (user < 0 && group < 0)
            return kUnknownUser;
        if (!contains(*out, name))
            out->append(user >= 0 ? m_users[user].Name : m_groups[group].Name);
    }
    return kOk;
}

// Checks the name, then its uniqueness, then the parent. A missing parent gives kUnknownProject
// and nothing is added, and the stored parent takes the existing project's spelling.
qint32 TestVaultState::CreateProject(const QString& name, const TestVaultProjectInfo& info)
{
    std::lock_guard lock(m_mutex);
    if (!validName(name))
        return kBadProjectName;
    if (findProject(name) >= 0)
        return kProjectExists;
    Project project;
    project.Name = name;
    project.Info = info;
    if (!info.Parent.isEmpty()) {
        const int parent = findProject(info.Parent);
        if (parent < 0)
            return kUnknownProject;
        project.Info.Parent = m_projects[parent].Name;
    }
    // The toolbox library and the projects of its folders are library projects.
    const QString library = QStringLiteral("Library Components");
    // Only the library itself and its direct children are marked this way; deeper projects keep
    // the default kind.
    if (name.compare(library, Qt::CaseInsensitive) == 0 ||
        project.Info.Parent.compare(library, Qt::CaseInsensitive) == 0)
        project.Kind = kLibraryProjectKind;
    // The flag says what the client changed; the vault keeps no such state.
    project.Info.Modified = 0;
    m_projects.append(project);
    return kOk;
}

// Convenience for tests: a top-level project with default info; its result code is dropped.
void TestVaultState::AddProject(const QString& name)
{
    CreateProject(name, TestVaultProjectInfo());
}

// Refuses while any document belongs to the project or its descendants, listing each as {document,
// its project, latest revision name or empty, owner}. Only when none remain is the whole subtree
// removed.
qint32 TestVaultState::DeleteProject(const QString& name, QList<QStringList>* blockers)
{
    std::lock_guard lock(m_mutex);
    blockers->clear();
    const int index = findProject(name);
    if (index < 0)
        return kUnknownProject;
    QList<int> doomed = subtree(index);
    for (const TestVaultDocument& document : m_documents.Documents()) {
        const int project = resolveProject(document.Project);
        if (project < 0 || !doomed.contains(project))
            continue;
        const TestVaultRevision* latest = document.FindRevision(QString());
        blockers->append(
            {document.Name, m_projects[project].Name, latest ? latest->Name() : QString(), document.Owner});
    }
    if (!blockers->isEmpty())
        return kProjectHasDocuments;
    // Removing from the highest index down keeps the other doomed indices valid. With doomed {2,
    // 5}, removing 2 first would move 5 to index 4.
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    for (int i : doomed)
        m_projects.removeAt(i);
    return kOk;
}

qint32 TestVaultState::GetProjectInfo(const QString& name, TestVaultProjectInfo* info) const
{
    std::lock_guard lock(m_mutex);
    const int index = findProject(name);
    if (index < 0)
        return kUnknownProject;
    *info = m_projects[index].Info;
    return kOk;
}

// Replaces the whole info, with the parent taken in its stored spelling and Modified cleared. An
// empty Parent makes the project top level.
qint32 TestVaultState::SetProjectInfo(const QString& name, const TestVaultProjectInfo& info)
{
    std::lock_guard lock(m_mutex);
    const int index = findProject(name);
    if (index < 0)
        return kUnknownProject;
    TestVaultProjectInfo stored = info;
    if (!info.Parent.isEmpty()) {
        const int parent = findProject(info.Parent);
        if (parent < 0)
            return kUnknownProject;
        // A project cannot move below itself.
        if (subtree(index).contains(parent))
            return kBadProjectName;
        stored.Parent = m_projects[parent].Name;
    }
    stored.Modified = 0;
    m_projects[index].Info = stored;
    return kOk;
}

qint32 TestVaultState::GetProjectAccess(const QString& name, bool write, QStringList* names) const
{
    std::lock_guard lock(m_mutex);
    const int index = findProject(name);
    if (index < 0)
        return kUnknownProject;
    *names = write ? m_projects[index].WriteAccess : m_projects[index].ReadAccess;
    return kOk;
}

// Replaces one of the two lists with canonical user and group names; an unknown name leaves the
// list as it was.
qint32 TestVaultState::SetProjectAccess(const QString& name, bool write, const QStringList& names)
{
    std::lock_guard lock(m_mutex);
    const int index = findProject(name);
    if (index < 0)
        return kUnknownProject;
    QStringList canonical;
    if (const qint32 code = canonicalMembers(names, &canonical))
        return code;
    (write ? m_projects[index].WriteAccess : m_projects[index].ReadAccess) = canonical;
    return kOk;
}

// Does nothing for an unknown project.
void TestVaultState::SetProjectKind(const QString& name, qint32 kind)
{
    std::lock_guard lock(m_mutex);
    const int index = findProject(name);
    if (index >= 0)
        m_projects[index].Kind = kind;
}

// Keyed by lower-case name; projectList reports this level instead of the project's depth in the
// tree.
void TestVaultState::SetSentProjectLevel(const QString& name, qint32 level)
{
    std::lock_guard lock(m_mutex);
    m_sentProjectLevels.insert(name.toLower(), level);
}

// The document is stored under the project's own spelling with a single revision carrying the
// given revision value; its result is whatever the document store answers.
qint32 TestVaultState::AddDocument(const QString& project, const Document& document)
{
    std::lock_guard lock(m_mutex);
    const int index = findProject(project);
    if (index < 0)
        return kUnknownProject;
    TestVaultDocument added;
    added.Name = document.Name;
    added.Project = m_projects[index].Name;
    added.Owner = document.Owner;
    TestVaultRevision revision;
    revision.Record.Rev = document.Revision;
    added.Revisions = {revision};
    return m_documents.AddDocument(added);
}

// Accepts a plain project name, or a backslash path from the top of the tree. In "A\B\C", A must
// have no parent, B's parent must be A and C's parent B, giving C's index. An empty name, an
// unknown part or a misplaced part gives -1.
int TestVaultState::resolveProject(const QString& nameOrPath) const
{
    if (nameOrPath.isEmpty())
        return -1;
    const int direct = findProject(nameOrPath);
    if (direct >= 0)
        return direct;
    // A path names each project's parent before it, from the top.
    const QStringList parts = nameOrPath.split(QLatin1Char('\\'));
    int index = -1;
    for (const QString& part : parts) {
        const int next = findProject(part);
        if (next < 0)
            return -1;
        const QString& parent = m_projects[next].Info.Parent;
        const bool placed =
            index < 0 ? parent.isEmpty() : parent.compare(m_projects[index].Name, Qt::CaseInsensitive) == 0;
        if (!placed)
            return -1;
        index = next;
    }
    return index;
}

QString TestVaultState::ProjectPath(const QString& documentProject) const
{
    std::lock_guard lock(m_mutex);
    return projectPath(documentProject);
}

// Builds the backslash path from the top down to the resolved project; an input that does not
// resolve is returned unchanged.
QString TestVaultState::projectPath(const QString& documentProject) const
{
    int index = resolveProject(documentProject);
    if (index < 0)
        return documentProject;
    QStringList names;
    // Parents are checked on creation and moves, so the walk ends at the top.
    while (index >= 0 && names.size() <= m_projects.size()) {
        names.prepend(m_projects[index].Name);
        index = m_projects[index].Info.Parent.isEmpty() ? -1 : findProject(m_projects[index].Info.Parent);
    }
    return names.join(QLatin1Char('\\'));
}

QString TestVaultState::ProjectOfDocument(const QString& documentProject) const
{
    std::lock_guard lock(m_mutex);
    const int index = resolveProject(documentProject);
    return index < 0 ? QString() : m_projects[index].Name;
}

bool TestVaultState::FindProject(const QString& name, Project* project) const
{
    std::lock_guard lock(m_mutex);
    const int index = findProject(name);
    if (index < 0)
        return false;
    if (project)
        *project = m_projects[index];
    return true;
}

// Builds the flat project tree list, which projectList's callers send or reduce to names.
QList<TestVaultProjectNode> TestVaultState::projectList() const
{
    // The children of each parent in the order made, so large vaults list in
    // one pass.
    QHash<QString, QList<int>> children;
    for (int i = 0; i < m_projects.size(); ++i)
        children[m_projects[i].Info.Parent.toLower()].append(i);
    QList<TestVaultProjectNode> nodes;
    // Pre-order walk: each project, then its children in the order made.
    std::function<void(const QString&, int)> walk = [&](const QString& parent, int level) {
        for (int index : children.value(parent.toLower())) {
            const Project& project = m_projects[index];
            TestVaultProjectNode node;
            node.Name = project.Name;
            node.Description = project.Info.Description;
            node.Kind = project.Kind;
            node.Level = m_sentProjectLevels.value(project.Name.toLower(), level);
            node.SecondLinkName = project.Info.Parent;
            node.Value = project.Value;
            nodes.append(node);
            const qsizetype at = nodes.size() - 1;
            walk(project.Name, level + 1);
            // After a node's descendants are appended, the one right after it is its first child;
            // a leaf gets no ThirdLinkName.
            if (nodes.size() > at + 1)
                nodes[at].ThirdLinkName = nodes[at + 1].Name;
        }
    };
    walk(QString(), 0);
    // NextName links each node to the one after it in pre-order, across levels; the last has none.
    for (qsizetype i = 0; i + 1 < nodes.size(); ++i)
        nodes[i].NextName = nodes[i + 1].Name;
    return nodes;
}

QList<TestVaultProjectNode> TestVaultState::ProjectList() const
{
    std::lock_guard lock(m_mutex);
    return projectList();
}

QStringList TestVaultState::Projects() const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    for (const TestVaultProjectNode& node : projectList())
        names.append(node.Name);
    return names;
}

// Counts documents in the document store; this method takes no lock of its own.
int TestVaultState::DocumentCount() const
{
    return int(m_documents.Documents().size());
}

// --- revisions -----------------------------------------------------------------

QStringList TestVaultState::DocumentsInProject(const QString& project) const
{
    // A document belongs when its stored project matches the text without regard to case, or
    // resolves to the same project. So both "Child" and "Top\Child" list Child's documents, and an
    // unresolved text still matches documents stored with that exact text.
    std::lock_guard lock(m_mutex);
    const int index = resolveProject(project);
    QStringList names;
    for (const TestVaultDocument& document : m_documents.Documents()) {
        if (document.Project.compare(project, Qt::CaseInsensitive) == 0 ||
            (index >= 0 && resolveProject(document.Project) == index))
            names.append(document.Name);
    }
    return names;
}

namespace {

// Formats seconds as days:hours:minutes:seconds without padding, for example 90061 gives
// "1:1:1:1". Seconds since the epoch yield a large day count.
QString dayTime(qint64 seconds)
{
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds % 86400;
    return QStringLiteral("%1:%2:%3:%4").arg(days).arg(rest / 3600).arg(rest / 60 % 60).arg(rest % 60);
}

// The level of a revision in the scheme: one per part of its name.
QString revisionLevel(const QString& name)
{
    return QString::number(qBound(qsizetype(1), name.split(QLatin1Char('.')).size(), qsizetype(3)));
}

} // namespace

// Fills a flat list: the project name and the current time, then for each matching document its
// name, project, owner, description and revision count. Each active revision follows as name,
// level, time and ACTIVE, and each archived one adds its archive folder as a fifth field.
qint32 TestVaultState::RevisionData(const QString& project, QStringList* data) const
{
    data->clear();
    // Collected before taking the lock, because DocumentsInProject takes it too.
    const QStringList names = DocumentsInProject(project);
    std::lock_guard lock(m_mutex);
    const int index = resolveProject(project);
    if (index < 0)
        return kUnknownProject;
    const QStringList missing = m_documents.MissingDirectories();
    // A test clock set through SetRevisionClock fixes the time; otherwise the wall clock is used.
    const qint64 now = m_revisionClock ? m_revisionClock() : QDateTime::currentSecsSinceEpoch();
    *data = {m_projects[index].Name, dayTime(now)};
    for (const TestVaultDocument& document : m_documents.Documents()) {
        if (!names.contains(document.Name, Qt::CaseInsensitive))
            continue;
        QStringList entries;
        for (const TestVaultRevision& rev : document.Revisions)
            entries << rev.Name() << revisionLevel(rev.Name()) << dayTime(rev.SavedTime)
                    << QStringLiteral("ACTIVE");
        for (const TestVaultRevision& rev : document.Archived) {
            // An archived revision whose folder is listed as missing is reported ARCHIVED, since
            // it cannot be brought back; any other is RESTORABLE.
            const bool gone = missing.contains(rev.ArchiveFolder, Qt::CaseInsensitive);
            entries << rev.Name() << revisionLevel(rev.Name()) << dayTime(rev.SavedTime)
                    << (gone ? QStringLiteral("ARCHIVED") : QStringLiteral("RESTORABLE"))
                    << rev.ArchiveFolder;
        }
        // The count covers active and archived revisions, matching the entries that follow.
        const qsizetype count = document.Revisions.size() + document.Archived.size();
        *data << document.Name << document.Project << document.Owner << document.Description
              << QString::number(count) << entries;
    }
    return kOk;
}

// An empty function brings back the wall clock.
void TestVaultState::SetRevisionClock(std::function<qint64()> clock)
{
    std::lock_guard lock(m_mutex);
    m_revisionClock = std::move(clock);
}

namespace {

// The revisions a deletion or restore names, and the documents it may touch.
qint32 revisionTargets(const TestVaultState& state, const QString& project, const QString& doc,
                       const QStringList& revs, const QStringList& data,
                       QList<TestVaultDocuments::RevisionTarget>* targets, QStringList* allowed)
{
    // Each named revision pairs with doc. Revisions without a document are refused, but an empty
    // doc with no revisions is fine and leaves the batches in data as the only targets.
    for (const QString& rev : revs) {
        if (doc.isEmpty())
            return TestVaultState::kInvalidRequest;
        targets->append({doc, rev});
    }
    if (const qint32 code = TestVaultDocuments::ParseBatches(data, targets))
        return code;
    // With no project, allowed stays empty, and the callers then pass no restriction at all.
    if (!project.isEmpty())
        *allowed = state.DocumentsInProject(project);
    return TestVaultState::kOk;
}

} // namespace

// Runs without this object's lock; revisionTargets and GlobalSettings each take it themselves.
// Archived revisions go to the configured archive folder, recorded against the user.
qint32 TestVaultState::DeleteRevisions(const QString& project, const QString& doc, const QStringList& revs,
                                       const QStringList& data, const QString& user)
{
    QList<TestVaultDocuments::RevisionTarget> targets;
    QStringList allowed;
    if (const qint32 code = revisionTargets(*this, project, doc, revs, data, &targets, &allowed))
        return code;
    return m_documents.ArchiveRevisions(targets, project.isEmpty() ? nullptr : &allowed,
                                        GlobalSettings().ArchiveDirectory, user);
}

// missing is cleared first and then filled by the document store with what could not be restored.
qint32 TestVaultState::RestoreRevisions(const QString& project, const QString& doc, const QStringList& revs,
                                        const QStringList& data, const QString& user, QStringList* missing)
{
    missing->clear();
    QList<TestVaultDocuments::RevisionTarget> targets;
    QStringList allowed;
    if (const qint32 code = revisionTargets(*this, project, doc, revs, data, &targets, &allowed))
        return code;
    return m_documents.RestoreRevisions(targets, project.isEmpty() ? nullptr : &allowed, user, missing);
}

// --- vault-wide settings -------------------------------------------------------

TestVaultRevisionInfo TestVaultState::RevisionScheme() const
{
    std::lock_guard lock(m_mutex);
    return m_revisionScheme;
}

void TestVaultState::SetRevisionScheme(const TestVaultRevisionInfo& scheme)
{
    std::lock_guard lock(m_mutex);
    m_revisionScheme = scheme;
}

QStringList TestVaultState::PropertyNames() const
{
    std::lock_guard lock(m_mutex);
    return m_propertyNames;
}

void TestVaultState::SetPropertyNames(const QStringList& names)
{
    std::lock_guard lock(m_mutex);
    m_propertyNames = names;
}

TestVaultStartupInfo TestVaultState::StartupInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_startupInfo;
}

// Exactly one of the two choices must be 1 and the other 0. For example 1 and 0 is accepted, while
// 1 and 1 or 0 and 0 gives kInvalidRequest and keeps the old info.
qint32 TestVaultState::SetStartupInfo(const TestVaultStartupInfo& info)
{
    std::lock_guard lock(m_mutex);
    const bool oneChoice = (info.FirstChoice == 1 && info.SecondChoice == 0) ||
                           (info.FirstChoice == 0 && info.SecondChoice == 1);
    if (!oneChoice)
        return kInvalidRequest;
    m_startupInfo = info;
    return kOk;
}

bool TestVaultState::ServerOption() const
{
    std::lock_guard lock(m_mutex);
    return m_serverOption;
}

void TestVaultState::SetServerOption(bool on)
{
    std::lock_guard lock(m_mutex);
    m_serverOption = on;
}

TestVaultNotificationInfo TestVaultState::Notifications() const
{
    std::lock_guard lock(m_mutex);
    return m_notifications;
}

void TestVaultState::SetNotifications(const TestVaultNotificationInfo& info)
{
    std::lock_guard lock(m_mutex);
    m_notifications = info;
}

void TestVaultState::SetQueueReachable(bool reachable)
{
    std::lock_guard lock(m_mutex);
    m_queueReachable = reachable;
}

// An empty queue name is checked before reachability, so both failures give kQueueUnreachable with
// different messages; on success the message is emptied.
qint32 TestVaultState::TestQueue(QString* message) const
{
    std::lock_guard lock(m_mutex);
    if (m_notifications.FormatName.isEmpty()) {
        *message = QStringLiteral("No notification queue is set.");
        return kQueueUnreachable;
    }
    if (!m_queueReachable) {
        *message = QStringLiteral("The queue %1 cannot be reached.").arg(m_notifications.FormatName);
        return kQueueUnreachable;
    }
    message->clear();
    return kOk;
}

// --- the user record -----------------------------------------------------------

qint32 TestVaultState::GetUserInfo(const QString& name, TestVaultUserInfo* info) const
{
    std::lock_guard lock(m_mutex);
    // An injected code for the case-folded name wins over everything, even for a user that does
    // not exist.
    if (const qint32 injected = m_unreadableUsers.value(name.toCaseFolded()))
        return injected;
    const int index = findUser(name);
    if (index < 0)
        return kUnknownUser;
    const User& user = m_users[index];
    *info = TestVaultUserInfo();
    info->UserName = user.Name;
    info->DisplayName = user.DisplayName;
    info->Email = user.Email;
    info->Comment = user.Comment;
    info->CustomPropertyString = user.CustomPropertyString;
    info->CustomPropertyFilter = user.CustomPropertyFilter;
    // Reflects only a direct entry in the admin list, not membership of an admin group.
    info->IsAdmin = contains(m_admins, user.Name);
    // Off unless SetUserInfoSendsPassword turns it on, so the password field stays empty by
    // default.
    if (m_userInfoSendsPassword)
        info->Password = user.Password;
    return kOk;
}

void TestVaultState::SetUserInfoSendsPassword(bool sends)
{
    std::lock_guard lock(m_mutex);
    m_userInfoSendsPassword = sends;
}

// An empty password keeps the current one. IsAdmin adds or removes the user's direct entry in the
// admin list.
qint32 TestVaultState::SetUserInfo(const TestVaultUserInfo& info)
{
    std::lock_guard lock(m_mutex);
    const int index = findUser(info.UserName);
    if (index < 0)
        return kUnknownUser;
    User& user = m_users[index];
    user.DisplayName = info.DisplayName;
    user.Email = info.Email;
    user.Comment = info.Comment;
    user.CustomPropertyString = info.CustomPropertyString;
    user.CustomPropertyFilter = info.CustomPropertyFilter;
    if (!info.Password.isEmpty())
        user.Password = info.Password;
    if (info.IsAdmin && !contains(m_admins, user.Name))
        m_admins.append(user.Name);
    else if (!info.IsAdmin)
        removeFrom(m_admins, user.Name);
    return kOk;
}

// --- server files --------------------------------------------------------------

qint32 TestVaultState::ServerFile(const QString& kind, QByteArray* bytes) const
{
    // Only the exact, case-sensitive kinds "server" and "email" are known; anything else is
    // kInvalidRequest and leaves bytes untouched.
    std::lock_guard lock(m_mutex);
    if (kind == QLatin1String("server"))
        *bytes = m_serverLog;
    else if (kind == QLatin1String("email"))
        *bytes = m_emailReport;
    else
        return kInvalidRequest;
    return kOk;
}

qint32 TestVaultState::ClearServerFile(const QString& kind)
{
    std::lock_guard lock(m_mutex);
    if (kind == QLatin1String("server"))
        m_serverLog.clear();
    else if (kind == QLatin1String("email"))
        m_emailReport.clear();
    else
        return kInvalidRequest;
    return kOk;
}

void TestVaultState::AppendServerLog(const QString& line)
{
    std::lock_guard lock(m_mutex);
    logLocked(line);
}

// The caller must already hold m_mutex. Each line gets CRLF and is converted by
// TestVaultWriter::ToAnsi before it is appended.
void TestVaultState::logLocked(const QString& line)
{
    m_serverLog.append(TestVaultWriter::ToAnsi(line + QStringLiteral("\r\n")));
}

void TestVaultState::SetEmailReport(const QByteArray& text)
{
    std::lock_guard lock(m_mutex);
    m_emailReport = text;
}

// --- vault lock and single-user mode ---------------------------------------------

qint32 TestVaultState::LockVault(const QString& requester)
{
    // The holder may lock again and succeeds without a second log line; the holder's name then
    // takes the requester's spelling.
    std::lock_guard lock(m_mutex);
    if (!m_lockHolder.isEmpty() && m_lockHolder.compare(requester, Qt::CaseInsensitive) != 0)
        return kVaultLocked;
    if (m_lockHolder.isEmpty())
        logLocked(QStringLiteral("Vault locked by %1.").arg(requester));
    m_lockHolder = requester;
    return kOk;
}

// An unlocked vault gives kVaultNotLocked; anyone but the holder gets kVaultLocked and the lock
// stays.
qint32 TestVaultState::UnlockVault(const QString& requester)
{
    std::lock_guard lock(m_mutex);
    if (m_lockHolder.isEmpty())
        return kVaultNotLocked;
    if (m_lockHolder.compare(requester, Qt::CaseInsensitive) != 0)
        return kVaultLocked;
    m_lockHolder.clear();
    logLocked(QStringLiteral("Vault unlocked by %1.").arg(requester));
    return kOk;
}

bool TestVaultState::IsVaultLocked() const
{
    std::lock_guard lock(m_mutex);
    return !m_lockHolder.isEmpty();
}

QString TestVaultState::LockHolder() const
{
    std::lock_guard lock(m_mutex);
    return m_lockHolder;
}

// Passes when unlocked or when the requester holds the lock.
qint32 TestVaultState::CheckLock(const QString& requester) const
{
    std::lock_guard lock(m_mutex);
    if (!m_lockHolder.isEmpty() && m_lockHolder.compare(requester, Qt::CaseInsensitive) != 0)
        return kVaultLocked;
    return kOk;
}

// While the mode is on, only whoever set it or the single user may change it. The chosen user must
// exist and is stored in their own spelling.
qint32 TestVaultState::SetSingleUserMode(const QString& requester, const QString& user)
{
    std::lock_guard lock(m_mutex);
    if (!m_singleUser.isEmpty() && m_singleUserHolder.compare(requester, Qt::CaseInsensitive) != 0 &&
        m_singleUser.compare(requester, Qt::CaseInsensitive) != 0)
        return kSingleUserActive;
    const int index = findUser(user);
    if (index < 0)
        return kUnknownUser;
    m_singleUser = m_users[index].Name;
    m_singleUserHolder = requester;
    logLocked(QStringLiteral("Single-user mode for %1, set by %2.").arg(m_singleUser, requester));
    return kOk;
}

// Clearing follows the same rule as setting: only whoever set the mode or the single user may
// clear it.
qint32 TestVaultState::ClearSingleUserMode(const QString& requester)
{
    std::lock_guard lock(m_mutex);
    if (m_singleUser.isEmpty())
        return kNotSingleUser;
    if (m_singleUserHolder.compare(requester, Qt::CaseInsensitive) != 0 &&
        m_singleUser.compare(requester, Qt::CaseInsensitive) != 0)
        return kSingleUserActive;
    m_singleUser.clear();
    m_singleUserHolder.clear();
    logLocked(QStringLiteral("Single-user mode cleared by %1.").arg(requester));
    return kOk;
}

bool TestVaultState::IsSingleUserMode() const
{
    std::lock_guard lock(m_mutex);
    return !m_singleUser.isEmpty();
}

QString TestVaultState::SingleUserName() const
{
    std::lock_guard lock(m_mutex);
    return m_singleUser;
}

// Passes when no mode is set, or the requester is the single user or whoever set the mode.
qint32 TestVaultState::CheckSingleUser(const QString& requester) const
{
    std::lock_guard lock(m_mutex);
    if (m_singleUser.isEmpty() || m_singleUser.compare(requester, Qt::CaseInsensitive) == 0 ||
        m_singleUserHolder.compare(requester, Qt::CaseInsensitive) == 0)
        return kOk;
    return kSingleUserActive;
}

// --- search catalog and repair ---------------------------------------------------

TestVaultCatalogStatus TestVaultState::CatalogStatus() const
{
    // Taken before the lock because DocumentCount reads the document store.
    int documents = DocumentCount();
    std::lock_guard lock(m_mutex);
    TestVaultCatalogStatus status;
    // Search counts as on when the service is available or the setting is nonzero.
    status.Value1 = m_searchService || m_settings.EnableMSSearch != 0 ? 1 : 0;
    status.Value2 = m_settings.CatalogFolder.isEmpty() ? 0 : 1;
    // Value4 is 1 when the index needs no rebuild.
    status.Value3 = m_catalogBuilt ? 1 : 0;
    status.Value4 = m_settings.IndexNeedsRebuild != 0 ? 0 : 1;
    // Indexed documents are clamped to the current count, the rest counting as not indexed. With
    // 10 documents and 12 indexed, Count1 is 10 and Count2 0; with 4 indexed, 4 and 6.
    status.Count1 = quint32(qMin(m_catalogIndexed, documents));
    status.Count2 = quint32(documents) - status.Count1;
    // The folders the catalog lies in and reads from, as the vault holds them.
    status.Text1 = m_settings.CatalogFolder;
    status.Text2 = m_settings.PdmiFolder;
    return status;
}

void TestVaultState::SetSearchServiceAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_searchService = available;
}

// Without a catalog folder nothing changes; otherwise every current document counts as indexed and
// the rebuild flag is cleared.
qint32 TestVaultState::RebuildCatalog()
{
    const int documents = DocumentCount();
    std::lock_guard lock(m_mutex);
    // The switch itself is set by the page after the catalog is built.
    if (m_settings.CatalogFolder.isEmpty())
        return kSearchDisabled;
    m_catalogBuilt = true;
    m_catalogIndexed = documents;
    m_settings.IndexNeedsRebuild = 0;
    return kOk;
}

// Keeps the catalog marked built but empty, with the rebuild flag set, so CatalogStatus then
// reports every document as not indexed.
qint32 TestVaultState::ResetCatalog()
{
    std::lock_guard lock(m_mutex);
    if (m_settings.CatalogFolder.isEmpty())
        return kSearchDisabled;
    m_catalogBuilt = true;
    m_catalogIndexed = 0;
    m_settings.IndexNeedsRebuild = 1;
    return kOk;
}

// Each repair is kept in order and logged with its three options.
void TestVaultState::RecordRepair(const TestVaultRepairInfo& info)
{
    std::lock_guard lock(m_mutex);
    m_repairs.append(info);
    logLocked(QStringLiteral("Vault repair requested (options %1, %2, %3).")
                  .arg(info.RepairOption1)
                  .arg(info.RepairOption2)
                  .arg(info.RepairOption3));
}

QList<TestVaultRepairInfo> TestVaultState::Repairs() const
{
    std::lock_guard lock(m_mutex);
    return m_repairs;
}

void TestVaultState::SetUnusedDocs(const QList<QStringList>& rows)
{
    std::lock_guard lock(m_mutex);
    m_unusedDocs.Rows = rows;
}

// Starts from the rows a test set, then appends each non-revision-managed document that no
// document uses, according to WhereUsed.
TestVaultUnusedDocs TestVaultState::UnusedDocs() const
{
    std::lock_guard lock(m_mutex);
    TestVaultUnusedDocs unused = m_unusedDocs;
    const QList<TestVaultDocument> all = m_documents.Documents();
    for (const TestVaultDocument& document : all) {
        if (!document.NonRevManaged || !TestVaultDocuments::WhereUsed(all, document.Name).isEmpty())
            continue;
        const TestVaultRevision* latest = document.FindRevision(QString());
        // Name, project, latest revision, number, description and the
        // folder path of the project in the vault.
        unused.Rows.append({document.Name, document.Project, latest ? latest->Name() : QString(),
                            document.Number, document.Description,
                            QLatin1Char('\\') + projectPath(document.Project)});
    }
    return unused;
}

// --- requests no page sends --------------------------------------------------------

QString TestVaultState::ServerText() const
{
    std::lock_guard lock(m_mutex);
    return m_serverText;
}

void TestVaultState::SetServerText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_serverText = text;
}

QByteArray TestVaultState::StoredObject(qint32 request) const
{
    std::lock_guard lock(m_mutex);
    return m_storedObjects.value(request);
}

void TestVaultState::SetStoredObject(qint32 request, const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    m_storedObjects.insert(request, bytes);
}

// Calls accumulate in order, and nothing here clears them.
void TestVaultState::RecordCall(const RecordedCall& call)
{
    std::lock_guard lock(m_mutex);
    m_calls.append(call);
}

QList<TestVaultState::RecordedCall> TestVaultState::RecordedCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void TestVaultState::SetFileDataForm(int form)
{
    std::lock_guard lock(m_mutex);
    m_fileDataForm = form;
}

int TestVaultState::FileDataForm() const
{
    std::lock_guard lock(m_mutex);
    return m_fileDataForm;
}

// --- custom properties and copies ------------------------------------------------

QList<TestVaultCustPropDef> TestVaultState::CustPropDefs() const
{
    std::lock_guard lock(m_mutex);
    return m_custPropDefs;
}

// Rejects the whole list on a blank name or a name repeated without regard to case, changing
// nothing. Old system definitions that the new list does not name are kept after the new ones, and
// the property names become the new names followed by those.
qint32 TestVaultState::SetCustPropDefs(const QList<TestVaultCustPropDef>& defs)
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    // Names compare without regard to case; a set keeps large lists quick.
    QSet<QString> seen;
    for (const TestVaultCustPropDef& def : defs) {
        const QString key = def.Name.toCaseFolded();
        if (def.Name.trimmed().isEmpty() || seen.contains(key))
            return kInvalidRequest;
        seen.insert(key);
        names.append(def.Name);
    }
    QList<TestVaultCustPropDef> kept = defs;
    for (const TestVaultCustPropDef& old : m_custPropDefs) {
        // With old {Title, Size(system)} and new {title, Owner}, Title is dropped as a non-system
        // definition and Size is kept, giving names {title, Owner, Size}.
        if (old.System != 0 && !seen.contains(old.Name.toCaseFolded())) {
            kept.append(old);
            names.append(old.Name);
        }
    }
    m_custPropDefs = kept;
    m_propertyNames = names;
    return kOk;
}
