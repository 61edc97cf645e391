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
    state.SetGroupMembers(QStringLiteral("Engineering"), {QStringLiteral("alice"), QStringLiteral("bob")}, {});
    state.SetGroupMembers(QStringLiteral("Purchasing"), {QStringLiteral("bob")}, {});

    for (const char* project : {"Gearbox", "Gearbox\\Housing", "Pump", "Standard Parts"})
        state.AddProject(QString::fromLatin1(project));
    for (const char* status : {"Work in Progress", "Pending Approval", "Released", "Obsolete"})
        state.AddStatus(QString::fromLatin1(status));

    TestVaultGlobalSettings settings = state.GlobalSettings();
    settings.ArchiveDirectory = QStringLiteral("/srv/vault/archive");
    settings.LifecycleEnabled = 1;
    settings.ToolboxFolders = {QStringLiteral("/srv/vault/toolbox")};
    settings.ToolboxProjects = {QStringLiteral("Standard Parts")};
    state.SetGlobalSettings(settings);
}
