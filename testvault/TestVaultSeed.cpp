#include "testvault/TestVaultSeed.h"

#include "testvault/TestVaultState.h"

void TestVaultSeed::Demo(TestVaultState& state)
{
    state.AddUser(QStringLiteral("admin"), QStringLiteral("admin"));
    state.AddUser(QStringLiteral("alice"), QStringLiteral("alice"));
    state.AddUser(QStringLiteral("bob"), QStringLiteral("bob"));
    state.SetAdminUsers(QString(), {QStringLiteral("admin")});

    state.AddGroup(QStringLiteral("Engineering"));
    state.AddGroup(QStringLiteral("Purchasing"));
    state.SetGroupMembers(QStringLiteral("Engineering"), {QStringLiteral("alice"), QStringLiteral("bob")},
                          {});
    state.SetGroupMembers(QStringLiteral("Purchasing"), {QStringLiteral("bob")}, {});

    auto project = [&](const char* name, const char* description, const char* parent = "") {
        TestVaultProjectInfo info;
        info.Description = QString::fromLatin1(description);
        info.Parent = QString::fromLatin1(parent);
        state.CreateProject(QString::fromLatin1(name), info);
    };
    project("Gearbox", "Two-stage gearbox");
    project("Housing", "Gearbox housing", "Gearbox");
    project("Pump", "Centrifugal pump");
    project("Standard Parts", "Bought-in parts");
    project("Library Components", "Toolbox library");
    state.SetProjectKind(QStringLiteral("Library Components"), 4);
    for (const char* name : {"Gearbox", "Housing", "Pump"}) {
        state.SetProjectAccess(QString::fromLatin1(name), false,
                               {QStringLiteral("Engineering"), QStringLiteral("Purchasing")});
        state.SetProjectAccess(QString::fromLatin1(name), true, {QStringLiteral("Engineering")});
    }
    state.AddDocument(QStringLiteral("Housing"),
                      {QStringLiteral("housing.prt"), QStringLiteral("B"), QStringLiteral("alice")});
    state.AddDocument(QStringLiteral("Housing"),
                      {QStringLiteral("housing.drw"), QStringLiteral("A"), QString()});
    state.AddDocument(QStringLiteral("Pump"),
                      {QStringLiteral("impeller.prt"), QStringLiteral("C"), QStringLiteral("bob")});
    state.SetRevisionData(QStringLiteral("Housing"), {QStringLiteral("housing.prt\\A")}, {});
    state.SetPropertyNames({QStringLiteral("Title"), QStringLiteral("Material"), QStringLiteral("Weight")});

    TestVaultRevisionInfo scheme;
    scheme.PrimaryScheme = {QStringLiteral("A"), QStringLiteral("Z")};
    scheme.PrimaryType = 2;
    scheme.SecondaryScheme = {QStringLiteral("1"), QStringLiteral("99")};
    scheme.SecondaryType = 2;
    scheme.PrimarySeparator = QStringLiteral(".");
    scheme.WorkingCopy = QStringLiteral("WIP");
    state.SetRevisionScheme(scheme);

    TestVaultUserInfo alice;
    state.GetUserInfo(QStringLiteral("alice"), &alice);
    alice.DisplayName = QStringLiteral("Alice Example");
    alice.Email = QStringLiteral("alice@example.org");
    state.SetUserInfo(alice);

    TestVaultNotificationInfo notifications;
    notifications.Flags[0] = notifications.Flags[1] = true;
    notifications.FormatName = QStringLiteral("DIRECT=OS:localhost\\private$\\vault");
    state.SetNotifications(notifications);

    state.SetUnusedDocs(
        {{QStringLiteral("bolt_m8.prt"), QStringLiteral("Library Components"), QStringLiteral("A"),
          QStringLiteral("2026-11-02"), QStringLiteral("admin"), QStringLiteral("12 KB")}});
    state.AppendServerLog(QStringLiteral("Vault server started."));
    state.AppendServerLog(QStringLiteral("Demo vault loaded."));
    for (const char* status : {"Work in Progress", "Pending Approval", "Released", "Obsolete"})
        state.AddStatus(QString::fromLatin1(status));

    TestVaultGlobalSettings settings = state.GlobalSettings();
    settings.ArchiveDirectory = QStringLiteral("/srv/vault/archive");
    settings.LifecycleEnabled = 1;
    settings.ToolboxFolders = {QStringLiteral("/srv/vault/toolbox")};
    settings.ToolboxProjects = {QStringLiteral("Standard Parts")};
    state.SetGlobalSettings(settings);
}
