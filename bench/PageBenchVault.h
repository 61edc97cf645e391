#pragma once
// What a page benchmark stands on: the offscreen widget application, a
// private registry, the English resource set, message boxes answered with
// their defaults, the application object, and a test vault on loopback whose
// administrator "ann" is logged in on the admin connection.

#include "PageBenchApplication.h"
#include "testvault/TestVaultServer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

struct PageBenchVault
{
    // First, so that the widget application exists before the application object.
    struct ApplicationFirst
    {
        ApplicationFirst() { PageBenchApplication(); }
    } applicationFirst;
    QTemporaryDir dir;
    TestVaultServer server;
    CKestServerAdminApp app;

    PageBenchVault()
    {
        PreparePageBenchApp(dir, app);
        server.Start();
        server.State().AddUser("ann", "pw");
        server.State().SetAdminUsers(QString(), {"ann"});
        app.m_adminConnection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        app.m_strAdminUser = QStringLiteral("ann");
    }
};

// prefix00000, prefix00001, ...: names that sort in their order.
inline QStringList NumberedNames(const QString& prefix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("%1%2").arg(prefix).arg(i, 5, 10, QLatin1Char('0')));
    return list;
}

// Definitions of these names, every tenth a list with five allowed values,
// as a vault keeps a few pick lists among its plain texts.
inline QList<TestVaultCustPropDef> DefinitionsWithPickLists(const QStringList& names)
{
    QList<TestVaultCustPropDef> definitions;
    for (qsizetype i = 0; i < names.size(); ++i) {
        TestVaultCustPropDef definition;
        definition.Name = names[i];
        if (i % 10 == 0) {
            definition.Type = 3;
            definition.StringArray = NumberedNames(QStringLiteral("Value "), 5);
        }
        definitions.append(definition);
    }
    return definitions;
}

// The vault of one size, made once and kept for all the runs, its
// application object made the current one.
template <typename Vault> Vault& PageBenchVaultOfSize(int size)
{
    PageBenchApplication();
    static auto& vaults = PageBenchKept<std::map<int, std::unique_ptr<Vault>>>();
    auto& vault = vaults[size];
    if (!vault)
        vault = std::make_unique<Vault>(size);
    SetKestApp(&vault->app);
    return *vault;
}
