// The revision scheme page loading, recolouring, checking and saving three
// list levels of 10,000 values each, beside the bare requests 1005 and 1017
// with the same scheme; and the custom properties page loading 20,000
// definitions, adding 100 names with the duplicate check and saving, beside
// the bare requests 1044 and 1045 with the same list. All against the test
// vault on loopback, in the same run.

#include "PageBenchApplication.h"
#include "app/CKestServerAdminApp.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestRevisionInfo.h"
#include "pages/projects/kestPropertiesPP.h"
#include "pages/projects/kestRevisionSchemePP.h"
#include "testvault/TestVaultServer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Each of the three revision levels gets this many values, so one scheme carries 30,000 values,
// the figure the scheme benchmarks report as items per iteration.
constexpr int kLevelValues = 10000;
constexpr int kProperties = 20000;
// The properties benchmark adds this many names in every timed iteration, and they are not counted
// in its items.
constexpr int kAdds = 100;

// Each name is the prefix followed by the number, zero-padded to five digits, so values("P", 3)
// gives P00000, P00001 and P00002, and 10,000 values stay distinct and in order.
QStringList values(const QString& prefix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("%1%2").arg(prefix).arg(i, 5, 10, QLatin1Char('0')));
    return list;
}

// Members are built in declaration order, so the directory, server and app exist before the
// constructor body runs, and the two pages, declared last, are destroyed first.
struct Fixture
{
    QTemporaryDir dir;
    TestVaultServer server;
    CKestServerAdminApp app;
    // These definitions are kept here and reach the vault only through resetProperties, so every
    // properties run can start from the same 20,000 names whatever earlier saves left behind.
    QList<TestVaultCustPropDef> definitions;
    std::unique_ptr<kestRevisionSchemePP> scheme;
    std::unique_ptr<kestPropertiesPP> properties;

    Fixture()
    {
        PreparePageBenchApp(dir, app);
        server.Start();
        TestVaultState& vault = server.State();
        vault.AddUser("ann", "pw");
        vault.SetAdminUsers(QString(), {"ann"});
        TestVaultRevisionInfo revisions;
        revisions.PrimaryType = revisions.SecondaryType = revisions.TertiaryType = 1;
        revisions.PrimaryScheme = values("P", kLevelValues);
        revisions.SecondaryScheme = values("S", kLevelValues);
        revisions.TertiaryScheme = values("T", kLevelValues);
        vault.SetRevisionScheme(revisions);
        for (const QString& name : values("Property ", kProperties)) {
            TestVaultCustPropDef def;
            def.Name = name;
            definitions.append(def);
        }
        // This needs the server already started, because it takes the admin port from it; "ann"
        // was made an admin above.
        app.m_adminConnection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        app.m_strAdminUser = QStringLiteral("ann");
        // The pages are created only after the connection is set up.
        scheme = std::make_unique<kestRevisionSchemePP>();
        scheme->Create();
        properties = std::make_unique<kestPropertiesPP>();
        properties->Create();
    }
    void resetProperties() { server.State().SetCustPropDefs(definitions); }
};

Fixture& fixture()
{
    // This is called first so the application exists before the fixture builds its pages.
    PageBenchApplication();
    // The fixture is built once and shared by all four benchmarks, so vault state one leaves is
    // seen by the next.
    static Fixture& f = PageBenchKept<Fixture>();
    return f;
}

// The floor: the scheme read and written back with nothing between.
void BM_SchemeRequests1005And1017(benchmark::State& state)
{
    Fixture& f = fixture();
    // Each iteration reads the whole scheme and writes it straight back.
    for (auto _ : state) {
        kestRevisionInfo info;
        f.app.m_adminConnection.GetRevisionInfo(info);
        f.app.m_adminConnection.SetRevisionInfo(info);
        benchmark::DoNotOptimize(info.m_PrimaryScheme.size());
    }
    state.SetItemsProcessed(state.iterations() * 3 * kLevelValues);
}

void BM_SchemePageLoadRecolourCheckSave(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.scheme->LoadRevisionScheme();
        f.scheme->UpdatePrimary();
        // A failed save marks the run as skipped, and the benchmark loop ends at its next step.
        if (!f.scheme->SaveRevisionScheme())
            state.SkipWithError("the scheme was not saved");
    }
    state.SetItemsProcessed(state.iterations() * 3 * kLevelValues);
}

// The floor: the definitions read and written back with nothing between.
void BM_PropertyRequests1044And1045(benchmark::State& state)
{
    Fixture& f = fixture();
    // The vault is reset only once, outside the timing, because each iteration writes back exactly
    // what it read.
    f.resetProperties();
    for (auto _ : state) {
        kestCustPropDefsInfo info;
        f.app.m_adminConnection.GetCustPropInfo(info);
        f.app.m_adminConnection.SetCustPropInfo(info);
        benchmark::DoNotOptimize(info.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kProperties);
}

void BM_PropertiesPageLoadAddSave(benchmark::State& state)
{
    Fixture& f = fixture();
    const QStringList added = values("Added ", kAdds);
    for (auto _ : state) {
        // Restoring the 20,000 definitions is kept out of the time, so the 100 names added by the
        // previous save never build up.
        state.PauseTiming();
        f.resetProperties();
        state.ResumeTiming();
        f.properties->LoadProperties();
        for (const QString& name : added)
            f.properties->AddName(name);
        if (!f.properties->SaveProperties())
            state.SkipWithError("the properties were not saved");
    }
    // Only the loaded definitions are counted, not the 100 added.
    state.SetItemsProcessed(state.iterations() * kProperties);
}

} // namespace

BENCHMARK(BM_SchemeRequests1005And1017)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchemePageLoadRecolourCheckSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyRequests1044And1045)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertiesPageLoadAddSave)->Unit(benchmark::kMillisecond);
