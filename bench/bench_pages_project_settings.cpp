// The project page with large vaults, each beside the bare requests that
// bring its data, in the same run: 100,000 projects eight levels deep into
// the page (project list, parent combo, selection, subtree test), and the
// access table of 2,000 and 20,000 users with 500 groups of 200 members
// (fill, inherited grants, collecting the lists), so that a lookup that grows
// with the square of the rows shows.

#include "PageBenchApplication.h"
#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "app/controls/kestCListCtrl.h"
#include "pages/projects/kestProjectAccessTable.h"
#include "pages/projects/kestProjectList.h"
#include "pages/projects/kestProjectSettingsPP.h"
#include "protocol/kestAdminConnection.h"
#include "testvault/TestVaultServer.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Times the project settings page and the project access table against the bare admin requests
// behind them, using the plain benchmark loop instead of paired timing. One offscreen application
// with the English resources is made on first use. projectVault seeds a single kept vault with
// 100,000 projects once, and accessVault builds one kept vault per user count on demand. The
// project and bare-request benchmarks connect the app to their vault before timing and clear the
// server's connections afterwards. The table benchmarks send no requests and each build a
// FilledTable, filled once before the loop.
constexpr int kProjects = 100000;
constexpr int kLevels = 8;
constexpr int kGroups = 500;
constexpr int kMembers = 200;

// One application for the whole run, offscreen, with the English resources.
CKestServerAdminApp& application()
{
    // Runs once. The platform variable is set before PageBenchApplication is called, and
    // SetKestApp then registers the kept app.
    static CKestServerAdminApp* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        PageBenchApplication();
        LoadMainResourceLibrary(QStringLiteral(KEST_BIN_DIR "/lang/english"));
        auto* made = &PageBenchKept<CKestServerAdminApp>();
        SetKestApp(made);
        return made;
    }();
    return *app;
}

struct Vault
{
    TestVaultServer server;

    Vault()
    {
        server.Start();
        server.State().AddUser("ann", "pw");
        // ann becomes an admin user, and connect logs in with that name.
        server.State().SetAdminUsers(QString(), {"ann"});
    }
    // Only repoints the app's admin connection at this server. Every benchmark uses the same kept
    // app, so the last connect decides which vault it talks to.
    void connect(CKestServerAdminApp& app)
    {
        app.m_adminConnection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        app.m_strAdminUser = QStringLiteral("ann");
    }
};

// 100,000 projects: runs of eight, each one level below the one before.
Vault& projectVault()
{
    static Vault& vault = PageBenchKept<Vault>();
    // The seeding lambda runs once per process, however many benchmarks call projectVault.
    static const bool seeded = [] {
        QList<std::pair<QString, QString>> projects;
        projects.reserve(kProjects);
        for (int i = 0; i < kProjects; ++i) {
            // Level is i mod 8: level 0 starts a new root, and any other project names the one
            // before it as its parent. Project 8 is a root and Project 15 sits seven levels under
            // it; 100,000 divides by 8, so there are 12,500 chains.
            const int level = i % kLevels;
            projects.append({QStringLiteral("Project %1").arg(i),
                             level == 0 ? QString() : QStringLiteral("Project %1").arg(i - 1)});
        }
        vault.server.State().AddProjects(projects);
        return true;
    }();
    (void)seeded;
    return vault;
}

struct AccessVault
{
    Vault vault;
    QStringList users;
    QStringList groups;
    QList<QStringList> members;
    QStringList readers;
    QStringList writers;

    explicit AccessVault(int userCount)
    {
        for (int i = 0; i < userCount; ++i)
            users << QStringLiteral("user%1").arg(i, 5, 10, QLatin1Char('0'));
        QList<std::pair<QString, QStringList>> made;
        for (int g = 0; g < kGroups; ++g) {
            QStringList list;
            for (int m = 0; m < kMembers; ++m)
                list << users[(g * 37 + m * 101) % userCount];
            groups << QStringLiteral("group%1").arg(g, 3, 10, QLatin1Char('0'));
            members << list;
            made.append({groups.last(), list});
        }
        vault.server.State().AddUsersAndGroups(users, made);
        // Every tenth group writes, every seventh reads; some users read.
        for (int g = 0; g < kGroups; ++g) {
            // Groups 0, 10, 20 and so on write, 50 in all. The remaining multiples of 7, such as
            // 7, 14 and 21 but not 70, read, 64 in all.
            if (g % 10 == 0)
                writers << groups[g];
            else if (g % 7 == 0)
                readers << groups[g];
        }
        // Every thirteenth user also reads directly: 154 of 2,000 users, or 1,539 of 20,000.
        for (int i = 0; i < userCount; i += 13)
            readers << users[i];
    }
};

AccessVault& accessVault(int userCount)
{
    // A vault is built on the first request for its user count and then kept. The 2,000 and 20,000
    // user vaults are each seeded once and shared by all four access benchmarks.
    static auto& vaults = PageBenchKept<std::map<int, std::unique_ptr<AccessVault>>>();
    auto& vault = vaults[userCount];
    if (!vault)
        vault = std::make_unique<AccessVault>(userCount);
    return *vault;
}

// --- projects

void BM_ProjectsBareRequest(benchmark::State& state)
{
    CKestServerAdminApp& app = application();
    projectVault().connect(app);
    for (auto _ : state) {
        kestProjects root;
        // GetProjects returns 0 on success. DeleteList frees the list every iteration, whether or
        // not the request failed.
        if (app.m_adminConnection.GetProjects(root) != 0)
            state.SkipWithError("request 1034 failed");
        kestProjects::DeleteList(root);
    }
    state.SetItemsProcessed(state.iterations() * kProjects);
    projectVault().server.ClearConnections();
}

void BM_ProjectsIntoThePage(benchmark::State& state)
{
    CKestServerAdminApp& app = application();
    projectVault().connect(app);
    kestProjectSettingsPP page;
    page.Create();
    for (auto _ : state) {
        // The list and the combo are rebuilt, the deepest project of the
        // last run stays selected.
        page.m_bRefill = true;
        page.LoadProjectSettings();
        benchmark::DoNotOptimize(page.GetProjectName());
    }
    state.SetItemsProcessed(state.iterations() * kProjects);
    projectVault().server.ClearConnections();
}

void BM_ProjectsSubtreeTest(benchmark::State& state)
{
    CKestServerAdminApp& app = application();
    projectVault().connect(app);
    kestProjectList projects;
    // Read once, outside the loop, so only IsInSubtree is timed.
    projects.Read(app.m_adminConnection);
    // The worst case: the project and its deepest descendant end the list.
    const QString project = QStringLiteral("Project %1").arg(kProjects - kLevels);
    // Project 99,992 is a root, since 99,992 mod 8 = 0, and Project 99,999 sits seven levels below
    // it.
    const QString deepest = QStringLiteral("Project %1").arg(kProjects - 1);
    for (auto _ : state)
        if (!projects.IsInSubtree(project, deepest))
            state.SkipWithError("the subtree test missed");
    state.SetItemsProcessed(state.iterations() * kProjects);
    projectVault().server.ClearConnections();
}

// --- the access table

void BM_AccessBareRequests(benchmark::State& state)
{
    CKestServerAdminApp& app = application();
    AccessVault& vault = accessVault(int(state.range(0)));
    vault.vault.connect(app);
    for (auto _ : state) {
        QStringList users;
        QStringList groups;
        app.m_adminConnection.GetUsers(users);
        app.m_adminConnection.GetGroups(groups);
        benchmark::DoNotOptimize(users);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    vault.vault.server.ClearConnections();
}

void fill(kestProjectAccessTable& table, const AccessVault& vault)
{
    table.Clear();
    // Groups go in before their member lists and before the users. Grants and member-of data are
    // applied only after all rows exist, and Finish ends the fill.
    table.AddRows(vault.groups, true);
    table.SetMemberLists(vault.members);
    table.AddRows(vault.users, false);
    table.ApplyGrants(vault.readers, vault.writers);
    table.FillMemberOf();
    table.Finish();
}

// A table of its own list control, set up and filled once.
struct FilledTable
{
    const AccessVault& vault;
    kestCListCtrl list;
    // Declared after list, so list is already constructed when its address is handed to the table.
    kestProjectAccessTable table{&list};

    // The comma expression calls application() before accessVault, so the kept app exists before
    // the vault reference binds.
    explicit FilledTable(int userCount) : vault((application(), accessVault(userCount)))
    {
        table.SetUp();
        fill(table, vault);
    }
};

void BM_AccessFill(benchmark::State& state)
{
    // Construction already includes one fill, before timing starts. Each iteration then refills
    // the same table, starting from Clear.
    FilledTable filled(int(state.range(0)));
    for (auto _ : state)
        fill(filled.table, filled.vault);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AccessRefreshInherited(benchmark::State& state)
{
    FilledTable filled(int(state.range(0)));
    for (auto _ : state)
        filled.table.RefreshInheritedAccess();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AccessCollect(benchmark::State& state)
{
    FilledTable filled(int(state.range(0)));
    for (auto _ : state) {
        QStringList readers;
        QStringList writers;
        filled.table.Collect({QStringLiteral("ann")}, readers, writers);
        benchmark::DoNotOptimize(readers);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ProjectsBareRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectsIntoThePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectsSubtreeTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessBareRequests)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessFill)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessRefreshInherited)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessCollect)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
