#pragma once
// The in-memory vault behind the test server: users, groups, administrator
// rights, projects, statuses and the global settings, plus the switches a
// test turns to make the server answer a given code. Every member takes the
// one mutex, so handler threads and the test may use it at the same time.

#include "testvault/TestVaultDocuments.h"
#include "testvault/TestVaultGlobalSettings.h"
#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultWorkflow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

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
    static constexpr qint32 kServerStarting = 900;

    struct User
    {
        QString Name;
        QString Password;
        QString DisplayName;
        QString Email;
        QString Comment;
        // The user's custom-property restriction, kept as sent.
        QString CustomPropertyString;
        QString CustomPropertyFilter;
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
    // Replaces the record of the user named user.Name (the name as the vault
    // spells it stays); an empty password keeps the old one.
    qint32 UpdateUser(const User& user);

    qint32 AddGroup(const QString& name);
    qint32 RenameGroup(const QString& oldName, const QString& newName);
    qint32 DeleteGroup(const QString& name);
    bool HasGroup(const QString& name) const;
    QStringList Groups() const;
    qint32 GetGroupMembers(const QString& group, QStringList* members, QStringList* second) const;
    // Every member must be a user; the lists replace the group's.
    qint32 SetGroupMembers(const QString& group, const QStringList& members, const QStringList& second);

    // The list replaces the administrators; every name must be a user.
    qint32 SetAdminUsers(const QString& text, const QStringList& admins);
    QStringList AdminUsers() const;
    bool IsAdmin(const QString& name) const;
    QString LastAdminText() const;

    // 0, kUnknownUser or kWrongPassword.
    qint32 CheckLogin(const QString& user, const QString& password) const;
    // As CheckLogin, and kNotAdministrator for a user without the right.
    qint32 CheckAdmin(const QString& user, const QString& password) const;

    // --- projects and statuses (kept for the demo vault and later requests) --
    void AddProject(const QString& name);
    QStringList Projects() const;
    void AddStatus(const QString& name);
    QStringList Statuses() const;

    // --- documents, workflow and property settings (own locks) ---------------
    TestVaultDocuments& Documents() { return m_documents; }
    TestVaultWorkflow& Workflow() { return m_workflow; }
    TestVaultProperties& Properties() { return m_properties; }

    // --- settings ------------------------------------------------------------
    TestVaultGlobalSettings GlobalSettings() const;
    void SetGlobalSettings(const TestVaultGlobalSettings& settings);

    // --- switches for tests --------------------------------------------------
    // The operation with this request code answers code (its result word or
    // the Err of its reply), for the next times calls or (-1) until cleared.
    void InjectError(qint32 request, qint32 code, int times = -1);
    // On the request port: the header exchange of this request answers code.
    void InjectHeaderError(qint32 request, qint32 code, int times = -1);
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

private:
    static bool validName(const QString& name);
    int findUser(const QString& name) const;
    int findGroup(const QString& name) const;
    // The names as the vault spells them, each once; kUnknownUser when one
    // is no user.
    qint32 canonicalUsers(const QStringList& names, QStringList* out) const;
    static void renameIn(QStringList& list, const QString& oldName, const QString& newName);
    static void removeFrom(QStringList& list, const QString& name);
    static bool contains(const QStringList& list, const QString& name);

    mutable std::mutex m_mutex;
    QList<User> m_users;
    QList<Group> m_groups;
    QStringList m_admins;
    QString m_adminText;
    QStringList m_projects;
    QStringList m_statuses;
    TestVaultGlobalSettings m_settings;
    TestVaultDocuments m_documents;
    TestVaultWorkflow m_workflow;
    TestVaultProperties m_properties;

    struct Injection
    {
        qint32 code = 0;
        int times = -1;
    };
    static qint32 take(QHash<qint32, Injection>& map, qint32 request);
    QHash<qint32, Injection> m_injected;
    QHash<qint32, Injection> m_injectedHeader;
    qint32 m_loginReply = 0;
    qint32 m_requiredUpdate = 0;
    bool m_starting = false;
    int m_readyAfterPolls = -1;
    int m_polls = 0;
    ServerVersion m_version;
    ServerInfo m_info;
    bool m_pendingEmail = false;
};
