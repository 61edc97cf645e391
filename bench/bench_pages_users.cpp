// The users and groups page loading a vault of 2,000 users in 200 groups
// from the test vault, beside as many plain admin round trips as that load
// makes; the membership save of a group of ten on a page of 200, 2,000 and
// 20,000 users, beside the same exchange made straight on the connection in
// the same run; and the recomputation of a status's access marks over 200
// groups and 5,000 users, beside building the same rows without marks.

#include "PageBenchApplication.h"
#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "pages/server/kestStatusAccessList.h"
#include "pages/server/kestStatusEditRecord.h"
#include "pages/server/kestUsersGroupsPP.h"
#include "platform/MessageBox.h"
#include "testvault/TestVaultServer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kPageUsers = 2000;
constexpr int kPageGroups = 200;

QApplication& application()
{
    return PageBenchApplication();
}

struct PageFixture
{
    QTemporaryDir dir;
    TestVaultServer server;
    CKestServerAdminApp app;
    std::unique_ptr<kestUsersGroupsPP> page;
    int roundTrips = 0;

    PageFixture()
    {
        qputenv("KEST_REGISTRY_USER", dir.filePath("user.json").toUtf8());
        qputenv("KEST_REGISTRY_MACHINE", dir.filePath("machine.json").toUtf8());
        LoadMainResourceLibrary(QStringLiteral(KEST_BIN_DIR "/lang/english"));
        SetMessageBoxHandler([](const MessageBoxRequest& request) { return DefaultMessageBoxAnswer(request.type); });
        SetKestApp(&app);
        server.Start();
        TestVaultState& vault = server.State();
        vault.AddUser("ann", "pw");
        vault.SetAdminUsers(QString(), {"ann"});
        for (int i = 0; i < kPageUsers; ++i)
            vault.AddUser(QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0')), "pw");
        for (int g = 0; g < kPageGroups; ++g) {
            const QString group = QStringLiteral("group%1").arg(g, 3, 10, QLatin1Char('0'));
            vault.AddGroup(group);
            QStringList members;
            for (int m = 0; m < 10; ++m)
                members.append(QStringLiteral("user%1").arg((g * 10 + m) % kPageUsers, 4, 10, QLatin1Char('0')));
            vault.SetGroupMembers(group, members, {});
        }
        app.m_adminConnection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        app.m_strAdminUser = QStringLiteral("ann");
        page = std::make_unique<kestUsersGroupsPP>();
        page->Create();
        const int before = server.Accepted(TestVaultServer::Port::Admin);
        page->OnSetActive();
        roundTrips = server.Accepted(TestVaultServer::Port::Admin) - before;
        server.ClearConnections();
    }
};

PageFixture& pageFixture()
{
    application();
    static PageFixture& f = PageBenchKept<PageFixture>();
    return f;
}

void BM_UsersPageLoad(benchmark::State& state)
{
    PageFixture& f = pageFixture();
    for (auto _ : state) {
        f.page->OnSetActive();
        state.PauseTiming();
        f.server.ClearConnections();
        state.ResumeTiming();
    }
    state.counters["round_trips"] = f.roundTrips;
}

// The floor: the same number of admin round trips, each as small as one can be.
void BM_SameNumberOfAdminRoundTrips(benchmark::State& state)
{
    PageFixture& f = pageFixture();
    for (auto _ : state) {
        for (int i = 0; i < f.roundTrips; ++i) {
            qint32 locked = 0;
            if (f.app.m_adminConnection.IsVaultLocked(locked) != 0)
                state.SkipWithError("request failed");
        }
        state.PauseTiming();
        f.server.ClearConnections();
        state.ResumeTiming();
    }
    state.counters["round_trips"] = f.roundTrips;
}

// A page of users of which the one group, Design, holds ten: the save
// sends those ten, whatever the number of rows.
struct MembershipVault : PageBenchVault
{
    std::unique_ptr<kestUsersGroupsPP> page;
    QStringList members;

    explicit MembershipVault(int users)
    {
        const QStringList names = NumberedNames(QStringLiteral("user"), users);
        for (int m = 0; m < 10; ++m)
            members.append(names[(m * 7919) % users]);
        server.State().AddUsersAndGroups(names, {{QStringLiteral("Design"), members}});
        // Tens of thousands of exchanges per load: no record of them is kept.
        server.SetRecording(false);
        page = std::make_unique<kestUsersGroupsPP>();
        page->Create();
        page->OnSetActive();
    }
};

void BM_MembershipSave(benchmark::State& state)
{
    MembershipVault& vault = PageBenchVaultOfSize<MembershipVault>(int(state.range(0)));
    if (vault.page->GetChosenGroup() != QLatin1String("Design")) {
        state.SkipWithError("the membership was not read");
        return;
    }
    kestAdminConnection& admin = vault.app.m_adminConnection;
    paired::Run(
        state, [&] { return vault.page->SaveMembership(); },
        [&] { return admin.SetGroupMembers(QStringLiteral("Design"), vault.members, QStringList()) == 0; });
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}

struct AccessRows
{
    QStringList groups;
    QStringList users;
    QList<QStringList> members;
};

const AccessRows& accessRows()
{
    static const AccessRows rows = [] {
        AccessRows r;
        for (int u = 0; u < 5000; ++u)
            r.users.append(QStringLiteral("user%1").arg(u, 4, 10, QLatin1Char('0')));
        for (int g = 0; g < 200; ++g) {
            r.groups.append(QStringLiteral("group%1").arg(g, 3, 10, QLatin1Char('0')));
            QStringList members;
            for (int m = 0; m < 50; ++m)
                members.append(r.users[(g * 37 + m * 101) % r.users.size()]);
            r.members.append(members);
        }
        return r;
    }();
    return rows;
}

void BM_UpdateAccessMarks(benchmark::State& state)
{
    const AccessRows& rows = accessRows();
    kestStatusAccessList list;
    list.Fill(rows.groups, rows.users, rows.members);
    kestStatusEditRecord record;
    for (int g = 0; g < 200; g += 3)
        record.readExceptions.append(rows.groups[g]);
    for (int g = 1; g < 200; g += 5)
        record.writeExceptions.append(rows.groups[g]);
    for (int u = 0; u < 5000; u += 50)
        record.readExceptions.append(rows.users[u]);
    list.ShowRecord(&record);
    for (auto _ : state) {
        list.UpdateAccessMarks(&record);
        benchmark::DoNotOptimize(record.readExceptions.size());
    }
    state.SetItemsProcessed(state.iterations() * (rows.groups.size() + rows.users.size()));
}

// The floor: building the same rows, with their group texts, and no marks.
void BM_FillAccessRowsWithoutMarks(benchmark::State& state)
{
    const AccessRows& rows = accessRows();
    for (auto _ : state) {
        kestStatusAccessList list;
        list.Fill(rows.groups, rows.users, rows.members);
        benchmark::DoNotOptimize(list.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * (rows.groups.size() + rows.users.size()));
}

} // namespace

BENCHMARK(BM_UsersPageLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SameNumberOfAdminRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MembershipSave)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAccessMarks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillAccessRowsWithoutMarks)->Unit(benchmark::kMicrosecond);
