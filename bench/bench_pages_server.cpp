// The server page's load (2,000 users, 300 groups) and the toolbox page's
// save (200 folders), each beside a raw replay of the very same admin round
// trips (connect, the recorded request bytes, the recorded reply, close) to
// the same test vault in the same run.

#include "AdminReplay.h"
#include "PageBenchApplication.h"
#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "app/controls/kestCListCtrl.h"
#include "pages/server/kestServerPP.h"
#include "pages/server/kestToolboxSettingsPP.h"
#include "platform/MessageBox.h"
#include "testvault/TestVaultServer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// The widgets' application comes before anything that draws.
struct OffscreenApplication
{
    // This directory holds the two settings files named in the environment, and it outlives the
    // application.
    QTemporaryDir dir;
    // The application is held by pointer so it is built in the constructor body, after the
    // environment is set.
    std::unique_ptr<QApplication> qapp;
    OffscreenApplication()
    {
        // Qt reads the platform when the application is constructed, so it has to be set before
        // that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("KEST_REGISTRY_USER", dir.filePath("user.json").toUtf8());
        qputenv("KEST_REGISTRY_MACHINE", dir.filePath("machine.json").toUtf8());
        // QApplication keeps references to argc and argv for its whole lifetime, which is why they
        // are static.
        static int argc = 1;
        static char name[] = "bench_pages_server";
        static char* argv[] = {name, nullptr};
        qapp = std::make_unique<QApplication>(argc, argv);
    }
};

struct Fixture
{
    // Because it is declared first, the application exists before the app, the server and the
    // pages are constructed.
    OffscreenApplication offscreen;
    CKestServerAdminApp app;
    TestVaultServer server;
    std::unique_ptr<kestServerPP> serverPage;
    std::unique_ptr<kestToolboxSettingsPP> toolboxPage;

    Fixture()
    {
        LoadMainResourceLibrary(QStringLiteral(KEST_BIN_DIR "/lang/english"));
        // Every message box request gets DefaultMessageBoxAnswer for its type.
        SetMessageBoxHandler(
            [](const MessageBoxRequest& request) { return DefaultMessageBoxAnswer(request.type); });
        SetKestApp(&app);
        server.Start();
        TestVaultState& state = server.State();
        state.AddUser("ann", "pw");
        state.SetAdminUsers(QString(), {"ann"});
        // The 2,000 users here and the 300 groups below make up the 2,300 items the server-page
        // benchmarks count.
        for (int i = 0; i < 2000; ++i)
            state.AddUser(QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0')));
        for (int i = 0; i < 300; ++i)
            state.AddGroup(QStringLiteral("group%1").arg(i, 3, 10, QLatin1Char('0')));
        app.m_adminConnection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        app.m_connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
        app.m_strAdminUser = QStringLiteral("ann");

        serverPage = std::make_unique<kestServerPP>();
        serverPage->Create();
        toolboxPage = std::make_unique<kestToolboxSettingsPP>();
        toolboxPage->Create();
        // This copies the vault's settings and replaces both lists with 200 pairs, for example
        // "D:\Library\Part family 7" with "Standard Library References-7".
        TestVaultGlobalSettings settings = state.GlobalSettings();
        settings.ToolboxFolders.clear();
        settings.ToolboxProjects.clear();
        for (int i = 1; i <= 200; ++i) {
            settings.ToolboxFolders.append(QStringLiteral("D:\\Library\\Part family %1").arg(i));
            settings.ToolboxProjects.append(QStringLiteral("Standard Library References-%1").arg(i));
        }
        state.SetGlobalSettings(settings);
        // The first save creates the projects; the measured ones update them.
        toolboxPage->LoadSettings();
        toolboxPage->SaveSettings();
        // Reloading after the first save gives the page what the vault now holds.
        toolboxPage->LoadSettings();
    }
};

Fixture& fixture()
{
    // There is no PageBenchApplication call here, because the fixture's first member builds its
    // own application.
    static Fixture& f = PageBenchKept<Fixture>();
    return f;
}

void BM_ServerPageLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.serverPage->LoadSettings();
        benchmark::DoNotOptimize(f.serverPage->AdminList()->GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * 2300);
    // This drops the connections left on the server before the next benchmark runs.
    f.server.ClearConnections();
}

void BM_ServerPageLoadRawRoundTrips(benchmark::State& state)
{
    Fixture& f = fixture();
    // One real load is recorded outside the timing, and the loop replays exactly those bytes.
    const std::vector<AdminExchange> exchanges =
        RecordAdminExchanges(f.server, [&] { f.serverPage->LoadSettings(); });
    QByteArray reply;
    for (auto _ : state) {
        if (!ReplayAdminExchanges(f.server.AdminPort(), exchanges, reply))
            state.SkipWithError("raw exchange failed");
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * 2300);
    // The counter is the number of exchanges one load made.
    state.counters["round_trips"] = double(exchanges.size());
    f.server.ClearConnections();
}

void BM_ToolboxSave(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!f.toolboxPage->SaveSettings())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * 200);
    f.server.ClearConnections();
}

void BM_ToolboxSaveRawRoundTrips(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::vector<AdminExchange> exchanges =
        RecordAdminExchanges(f.server, [&] { f.toolboxPage->SaveSettings(); });
    QByteArray reply;
    for (auto _ : state) {
        if (!ReplayAdminExchanges(f.server.AdminPort(), exchanges, reply))
            state.SkipWithError("raw exchange failed");
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * 200);
    state.counters["round_trips"] = double(exchanges.size());
    f.server.ClearConnections();
}

} // namespace

// Each raw replay is registered before its page counterpart and measured in real time, because the
// work mostly waits on the loopback server.
BENCHMARK(BM_ServerPageLoadRawRoundTrips)->UseRealTime();
BENCHMARK(BM_ServerPageLoad)->UseRealTime();
BENCHMARK(BM_ToolboxSaveRawRoundTrips)->UseRealTime();
BENCHMARK(BM_ToolboxSave)->UseRealTime();
