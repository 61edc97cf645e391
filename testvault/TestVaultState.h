#pragma once
// The in-memory vault behind the test server: users, groups, administrator
// rights, projects, statuses and the global settings, plus the switches a
// test turns to make the server answer a given code. Every member takes the
// one mutex, so handler threads and the test may use it at the same time.

#include "testvault/TestVaultAdminRecords.h"
#include "testvault/TestVaultArchiveValues.h"
#include "testvault/TestVaultCatalogControl.h"
#include "testvault/TestVaultDocuments.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultGlobalSettings.h"

#include <QByteArray>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class TestVaultCopyJob;

class TestVaultState
{
public:
    // The server's own reply codes (names compare without regard to case).
    static constexpr qint32 kOk = 0;
    static constexpr qint32 kInvalidRequest = 13;
    static constexpr qint32 kNotAdministrator = 20;
    static constexpr qint32 kUnknownUser = 23;
    static constexpr qint32 kWrongPassword = 30;
    static constexpr qint32 kUserExists = 32;
    static constexpr qint32 kBadUserName = 35;
    static constexpr qint32 kGroupExists = 62;
    static constexpr qint32 kBadGroupName = 63;
    static constexpr qint32 kUnknownGroup = 64;
    static constexpr qint32 kProjectHasDocuments = 301;
    static constexpr qint32 kUnknownProject = 302;
    static constexpr qint32 kBadProjectName = 303;
    static constexpr qint32 kNoProjects = 304;
    static constexpr qint32 kVaultLocked = 310;
    static constexpr qint32 kVaultNotLocked = 311;
    static constexpr qint32 kSingleUserActive = 312;
    static constexpr qint32 kNotSingleUser = 313;
    static constexpr qint32 kSearchDisabled = 320;
    static constexpr qint32 kUnknownRevision = 340;
    static constexpr qint32 kUnknownDocument = 341;
    static constexpr qint32 kQueueUnreachable = 750;
    static constexpr qint32 kServerStarting = 900;
    static constexpr qint32 kProjectExists = 1004;

    struct User
    {
        QString Name;
        QString Password;
        QString DisplayName;
        QString Email;
        QString Comment;
        QString CustomPropertyString;
        QString CustomPropertyFilter;
    };

    // A document to seed into a project with one revision: the short form of
    // a vault document (Documents() holds the full one).
    struct Document
    {
        QString Name;
        QString Revision;
        QString Owner;
    };

    struct Project
    {
        QString Name;
        TestVaultProjectInfo Info;
        qint32 Kind = 0;
        qint32 Value = 0;
        QStringList ReadAccess;
        QStringList WriteAccess;
    };

    // One call of a request the vault only records (no page sends them).
    struct RecordedCall
    {
        qint32 Request = 0;
        QStringList Strings;
        QList<qint32> Ints;
    };

    struct Group
    {
        QString Name;
        QStringList Members;
        // The further list the group-member requests carry; kept as sent.
        QStringList Second;
    };

    struct StartupStatus
    {
        qint32 Ready = 1;
        qint32 Low = 0;
        qint32 High = 100;
        qint32 Position = 100;
        qint32 Phase = 1;
    };

    // The five texts of the server's description (admin request 1001).
    struct ServerInfo
    {
        QString Text1 = QStringLiteral("Test Vault Server");
        QString Text2 = QStringLiteral("12.0");
        QString Text3;
        QString Text4 = QStringLiteral("In-memory vault for tests");
        // Filled with this computer's name when the state is built.
        QString ServerComputerName;
    };

    struct ServerVersion
    {
        qint32 Code = 12000;
        qint32 Extra = 0;
        QString Text1 = QStringLiteral("Test Vault");
        QString Text2 = QStringLiteral("12.0.0");
    };

    // --- users, groups and rights ------------------------------------------
    qint32 AddUser(const QString& name, const QString& password = QString());
    qint32 RenameUser(const QString& oldName, const QString& newName);
    qint32 DeleteUser(const QString& name);
    qint32 SetPassword(const QString& name, const QString& password);
    bool HasUser(const QString& name) const;
    QStringList Users() const;
    // A copy of one user's record; false when there is no such user.
    bool FindUser(const QString& name, User* user) const;

    qint32 AddGroup(const QString& name);
    qint32 RenameGroup(const QString& oldName, const QString& newName);
    qint32 DeleteGroup(const QString& name);
    bool HasGroup(const QString& name) const;
    QStringList Groups() const;
    qint32 GetGroupMembers(const QString& group, QStringList* members, QStringList* second) const;
    // Every member must be a user; the lists replace the group's.
    qint32 SetGroupMembers(const QString& group, const QStringList& members, const QStringList& second);

    // The list replaces the administrators; every name must be a user or a
    // group, whose members then hold the right.
    qint32 SetAdminUsers(const QString& text, const QStringList& admins);
    QStringList AdminUsers() const;
    bool IsAdmin(const QString& name) const;
    QString LastAdminText() const;

    // 0, kUnknownUser or kWrongPassword.
    qint32 CheckLogin(const QString& user, const QString& password) const;
    // As CheckLogin, and kNotAdministrator for a user without the right.
    qint32 CheckAdmin(const QString& user, const QString& password) const;
    // The addresses whose clients sent a valid login (the data port carries
    // none, so its uploads are only kept for an address that logged in).
    void NoteLogin(quint32 address);
    bool HasLoggedIn(quint32 address) const;

    // --- projects -----------------------------------------------------------
    // The kind of "Library Components" and of the projects created below it.
    static constexpr qint32 kLibraryProjectKind = 4;
    // Seeding of large vaults for benchmarks: appends the projects (name,
    // parent; a parent comes before its children), users and groups (name,
    // members) without the one-by-one lookups of the requests. Names must be
    // new and valid; a name already taken is skipped.
    void AddProjects(const QList<std::pair<QString, QString>>& projects);
    void AddUsersAndGroups(const QStringList& users, const QList<std::pair<QString, QStringList>>& groups);
    // kBadProjectName, kProjectExists, kUnknownProject (the parent).
    qint32 CreateProject(const QString& name, const TestVaultProjectInfo& info);
    // A top-level project with default settings (for seeding).
    void AddProject(const QString& name);
    // The project and its sub-projects go; documents anywhere in them keep
    // all of it, and are listed in blockers (document, project, revision,
    // owner).
    qint32 DeleteProject(const QString& name, QList<QStringList>* blockers);
    qint32 GetProjectInfo(const QString& name, TestVaultProjectInfo* info) const;
    // A new parent must exist and must not lie inside the project.
    qint32 SetProjectInfo(const QString& name, const TestVaultProjectInfo& info);
    // Names of users and groups, in the vault's spelling; kUnknownUser for
    // a name that is neither.
    qint32 GetProjectAccess(const QString& name, bool write, QStringList* names) const;
    qint32 SetProjectAccess(const QString& name, bool write, const QStringList& names);
    void SetProjectKind(const QString& name, qint32 kind);
    // A faulty server: the project list sends this level for the project in
    // place of its depth in the tree.
    void SetSentProjectLevel(const QString& name, qint32 level);
    // Adds the document to the vault's one document store, in the project's
    // own spelling; kUnknownProject, or the store's kDocumentExists.
    qint32 AddDocument(const QString& project, const Document& document);
    // The project a document's project text names: a project name or the
    // path of names from the top ("Gearbox\Housing"); empty when none.
    QString ProjectOfDocument(const QString& documentProject) const;
    // The path of project names from the top down to that project; the text
    // itself when the tree holds no such project.
    QString ProjectPath(const QString& documentProject) const;
    bool FindProject(const QString& name, Project* project) const;
    // Names in list order: the project tree in pre-order.
    QStringList Projects() const;
    // The list as request 1034 sends it: pre-order, levels, each node naming
    // the next, its parent (second link) and its first child (third link).
    QList<TestVaultProjectNode> ProjectList() const;
    // Every document of the vault, whichever port brought it in.
    int DocumentCount() const;

    // --- revisions to delete and restore (both ports) ------------------------
    // The names of the documents a project holds: those whose project text
    // is the given one, or names the same project of the tree.
    QStringList DocumentsInProject(const QString& project) const;
    // The revision data of a project's documents as one flat list: the
    // project, the server's time, then per document its name, project, owner,
    // description and the number of revision entries, each entry the
    // revision's name, level, time and state word ("ACTIVE"; "RESTORABLE" or,
    // with its archive folder gone, "ARCHIVED", each followed by a text).
    // Times are "D:H:M:S" after 1970. kUnknownProject for a project the tree
    // does not hold.
    qint32 RevisionData(const QString& project, QStringList* data) const;
    // The server's clock for the revision data's current time, in seconds
    // after 1970 UTC; the system clock when none is set.
    void SetRevisionClock(std::function<qint64()> clock);
    // Revs name revisions of doc; data holds batches (document, count,
    // names). Limited to the project's documents when a project is named.
    qint32 DeleteRevisions(const QString& project, const QString& doc, const QStringList& revs,
                           const QStringList& data, const QString& user);
    qint32 RestoreRevisions(const QString& project, const QString& doc, const QStringList& revs,
                            const QStringList& data, const QString& user, QStringList* missing);

    // --- statuses (kept for the demo vault and later requests) ---------------
    void AddStatus(const QString& name);
    // For large vaults: the new names of the list, checked against a set.
    void AddStatuses(const QStringList& names);
    QStringList Statuses() const;

    // --- documents with revisions and history (own lock) ---------------------
    // The one store of documents: the request port's queries and changes and
    // the admin port's project requests (deletion blockers, copies, unused
    // documents, catalog counts) all see the same documents. Its lock is
    // taken after the state's, never before.
    TestVaultDocuments& Documents() { return m_documents; }
    const TestVaultDocuments& Documents() const { return m_documents; }
    // The bytes of uploads, revisions, associated files and the updater (own lock).
    TestVaultFileStore& Files() { return m_files; }
    // Values the archive requests no page sends keep between calls (own lock).
    TestVaultArchiveValues& ArchiveValues() { return m_archiveValues; }

    // --- settings ------------------------------------------------------------
    TestVaultGlobalSettings GlobalSettings() const;
    void SetGlobalSettings(const TestVaultGlobalSettings& settings);

    // Custom property definitions; their names are the vault's property names.
    // An empty or repeated name (in any case) is kInvalidRequest. Built-in
    // definitions a list leaves out stay, after the ones it sends.
    QList<TestVaultCustPropDef> CustPropDefs() const;
    qint32 SetCustPropDefs(const QList<TestVaultCustPropDef>& defs);
    // Copies each named document into its new project under its new name,
    // revision and owner; all or nothing. A reference to a document of the
    // same copy names its copy once that copy exists: until then it names
    // the original, and it is pointed at the copy when the copy is made, so
    // a copy stopped midway references only documents that exist. kUnknownUser
    // for the user, kUnknownProject, kUnknownDocument (no project holds
    // OldDoc) or kInvalidRequest (an empty or taken new name).
    qint32 CopyDocuments(const TestVaultCopyProjectInfo& copy, TestVaultCopyProgress& progress);
    TestVaultRevisionInfo RevisionScheme() const;
    void SetRevisionScheme(const TestVaultRevisionInfo& scheme);
    QStringList PropertyNames() const;
    void SetPropertyNames(const QStringList& names);
    TestVaultStartupInfo StartupInfo() const;
    // The two choices must be one 1 and one 0; else kInvalidRequest.
    qint32 SetStartupInfo(const TestVaultStartupInfo& info);
    bool ServerOption() const;
    void SetServerOption(bool on);
    TestVaultNotificationInfo Notifications() const;
    void SetNotifications(const TestVaultNotificationInfo& info);
    // The queue test: kQueueUnreachable (with a text) without a format name
    // or while the queue is set unreachable.
    void SetQueueReachable(bool reachable);
    qint32 TestQueue(QString* message) const;

    // --- the user record ----------------------------------------------------
    // The password travels back only while the switch below is on; else the
    // record's Password is left empty.
    qint32 GetUserInfo(const QString& name, TestVaultUserInfo* info) const;
    void SetUserInfoSendsPassword(bool sends);
    // Updates an existing user; an empty Password keeps the current one and
    // IsAdmin grants or withdraws the administrator right.
    qint32 SetUserInfo(const TestVaultUserInfo& info);

    // --- server files ---------------------------------------------------------
    // "server" is the log, "email" the pending report (ANSI text); any other
    // kind is kInvalidRequest. Lock, single-user and repair requests add log
    // lines.
    qint32 ServerFile(const QString& kind, QByteArray* bytes) const;
    qint32 ClearServerFile(const QString& kind);
    void AppendServerLog(const QString& line);
    void SetEmailReport(const QByteArray& text);

    // --- vault lock and single-user mode ---------------------------------------
    // The lock is held by the administrator who took it; only that one may
    // release it, and taking it again is granted.
    qint32 LockVault(const QString& requester);
    qint32 UnlockVault(const QString& requester);
    bool IsVaultLocked() const;
    QString LockHolder() const;
    // The named user must exist; the administrator who set the mode (or the
    // single user) may change or clear it, others get kSingleUserActive.
    qint32 SetSingleUserMode(const QString& requester, const QString& user);
    qint32 ClearSingleUserMode(const QString& requester);
    bool IsSingleUserMode() const;
    QString SingleUserName() const;
    // While the mode is on, admin requests of anyone but the single user and
    // the administrator who set it are refused with kSingleUserActive.
    qint32 CheckSingleUser(const QString& requester) const;
    // kVaultLocked when another administrator holds the lock.
    qint32 CheckLock(const QString& requester) const;

    // --- search catalog and repair --------------------------------------------
    TestVaultCatalogStatus CatalogStatus() const;
    // A vault that runs the search service reports it available whether or
    // not search is switched on (else only a vault with search on does).
    void SetSearchServiceAvailable(bool available);
    // The status a test set and the stall of the catalog operations (own lock).
    TestVaultCatalogControl& Catalog() { return m_catalog; }
    // Both need a catalog folder, else kSearchDisabled (the search switch is
    // the administrator's to set once a catalog exists); a rebuild indexes
    // every document, a reset empties the catalog and marks the index for
    // rebuilding.
    qint32 RebuildCatalog();
    qint32 ResetCatalog();
    void RecordRepair(const TestVaultRepairInfo& info);
    QList<TestVaultRepairInfo> Repairs() const;

    // --- unused documents that are not revision-managed ------------------------
    // Rows given here come first; after them every document of the store
    // that is not revision-managed and that no document references: its
    // name, project, revision, date, owner and the project's folder path.
    void SetUnusedDocs(const QList<QStringList>& rows);
    TestVaultUnusedDocs UnusedDocs() const;

    // --- requests no page sends ---------------------------------------------
    QString ServerText() const;
    void SetServerText(const QString& text);
    // Object images kept as they arrived (1038 for 1006, 1066 for 1065).
    QByteArray StoredObject(qint32 request) const;
    void SetStoredObject(qint32 request, const QByteArray& bytes);
    void RecordCall(const RecordedCall& call);
    QList<RecordedCall> RecordedCalls() const;

    // The form of the table that answers a refused project deletion: 0 rows of
    // string arrays, 3 to 5 a compact block of that kind, -1 the smallest kind.
    void SetFileDataForm(int form);
    int FileDataForm() const;

    // --- switches for tests --------------------------------------------------
    // The operation with this request code answers code (its result word or
    // the Err of its reply), for the next times calls or (-1) until cleared.
    void InjectError(qint32 request, qint32 code, int times = -1);
    // On the request port: the header exchange of this request answers code.
    void InjectHeaderError(qint32 request, qint32 code, int times = -1);
    // The record of this user (any spelling) answers code instead, until
    // the injected errors are cleared: one read among many fails.
    void InjectUserInfoError(const QString& name, qint32 code);
    void ClearInjectedErrors();
    // The injected code for this request, counting the call; 0 for none.
    qint32 TakeInjectedError(qint32 request);
    qint32 TakeInjectedHeaderError(qint32 request);

    // Both logins (request 15 and admin 1027) answer code; 0 restores checks.
    void SetLoginReply(qint32 code);
    qint32 LoginReply() const;
    // 42 or 43: the client must update; the global-settings request of the
    // start-up and both logins answer it. 0 clears it.
    void SetRequiredUpdate(qint32 code);
    qint32 RequiredUpdate() const;

    // While starting, requests other than the connection test and the
    // start-up status answer kServerStarting, and the status reports not
    // ready. After readyAfterPolls status polls (-1: never) the server is up.
    void SetStarting(bool starting, int readyAfterPolls = -1);
    bool IsStarting() const;
    // One poll of the start-up status (request 118): advances the progress.
    StartupStatus PollStartupStatus();

    ServerVersion Version() const;
    void SetVersion(const ServerVersion& version);
    ServerInfo Info() const;
    void SetInfo(const ServerInfo& info);
    // Whether the server holds an e-mail report for the administrator.
    bool HasPendingEmail() const;
    void SetPendingEmail(bool pending);

    TestVaultState();
    ~TestVaultState();

    // Request 1064: the whole request checked before anything is copied
    // (user, every document and revision, every target project, new names
    // free and each once). The copy itself runs in the background, with the
    // new names given here when the check passes.
    qint32 CheckCopy(const TestVaultCopyProjectInfo& copy, TestVaultCopyRenames* renames = nullptr) const;
    TestVaultCopyJob& CopyJob();

private:
    static bool validName(const QString& name);
    // Appends a line to the server log; the mutex is held.
    void logLocked(const QString& line);
    int findProject(const QString& name) const;
    // findProject for a document's project text (a name or a path).
    int resolveProject(const QString& nameOrPath) const;
    // ProjectPath with the mutex held.
    QString projectPath(const QString& documentProject) const;
    // The project and every project below it.
    QList<int> subtree(int project) const;
    QList<TestVaultProjectNode> projectList() const;
    qint32 canonicalMembers(const QStringList& names, QStringList* out) const;
    int findUser(const QString& name) const;
    // After users were renamed or removed: every position again.
    void reindexUsers();
    int findGroup(const QString& name) const;
    // The names as the vault spells them, each once; kUnknownUser when one
    // is no user.
    qint32 canonicalUsers(const QStringList& names, QStringList* out) const;
    static void renameIn(QStringList& list, const QString& oldName, const QString& newName);
    static void removeFrom(QStringList& list, const QString& name);
    // Project access lists follow a renamed or deleted user or group.
    void renameInAccess(const QString& oldName, const QString& newName);
    void removeFromAccess(const QString& name);
    static bool contains(const QStringList& list, const QString& name);

    mutable std::mutex m_mutex;
    QSet<quint32> m_loggedIn;

    std::function<qint64()> m_revisionClock;
    QList<User> m_users;
    // Each user's position by case-folded name (the first of a name): a
    // vault of many thousand users answers one request per user.
    QHash<QString, int> m_userIndex;
    QList<Group> m_groups;
    // Each group's position by case-folded name, built when first asked for
    // after the groups changed (m_groupsIndexed is the count it was built
    // for; -1 after a rename or removal).
    mutable QHash<QString, int> m_groupIndex;
    mutable qsizetype m_groupsIndexed = -1;
    QStringList m_admins;
    QString m_adminText;
    QList<Project> m_projects;
    QHash<QString, qint32> m_sentProjectLevels;
    TestVaultRevisionInfo m_revisionScheme;
    QStringList m_propertyNames;
    QList<TestVaultCustPropDef> m_custPropDefs;
    TestVaultStartupInfo m_startupInfo;
    bool m_serverOption = false;
    bool m_userInfoSendsPassword = false;
    TestVaultNotificationInfo m_notifications;
    bool m_queueReachable = true;
    QByteArray m_serverLog;
    QByteArray m_emailReport;
    QString m_lockHolder;
    QString m_singleUser;
    QString m_singleUserHolder;
    bool m_catalogBuilt = false;
    bool m_searchService = false;
    int m_catalogIndexed = 0;
    QList<TestVaultRepairInfo> m_repairs;
    TestVaultUnusedDocs m_unusedDocs;
    QString m_serverText = QStringLiteral("Test Vault Server 12.0");
    QHash<qint32, QByteArray> m_storedObjects;
    QList<RecordedCall> m_calls;
    int m_fileDataForm = 0;
    QStringList m_statuses;
    TestVaultGlobalSettings m_settings;
    TestVaultDocuments m_documents;
    TestVaultFileStore m_files;
    TestVaultArchiveValues m_archiveValues;
    TestVaultCatalogControl m_catalog;

    struct Injection
    {
        qint32 code = 0;
        int times = -1;
    };
    static qint32 take(QHash<qint32, Injection>& map, qint32 request);
    QHash<qint32, Injection> m_injected;
    QHash<qint32, Injection> m_injectedHeader;
    QHash<QString, qint32> m_unreadableUsers;
    qint32 m_loginReply = 0;
    qint32 m_requiredUpdate = 0;
    bool m_starting = false;
    int m_readyAfterPolls = -1;
    int m_polls = 0;
    ServerVersion m_version;
    ServerInfo m_info;
    // Last: its thread ends before the rest of the vault goes.
    std::unique_ptr<TestVaultCopyJob> m_copyJob;
};
