// The custom properties page's save of 100, 1,000 and 10,000 definitions,
// every tenth a list with five allowed values, beside the floor of a raw
// replay of the very admin exchange one save made (the definitions' bytes
// sent, the whole answer read) in the same run. The counters give each
// median, the ratio to the floor and the growth from the size ten times
// smaller.

#include "AdminReplay.h"
#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "pages/projects/kestPropertiesPP.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct SaveVault : PageBenchVault
{
    std::unique_ptr<kestPropertiesPP> page;
    std::vector<AdminExchange> exchanges;
    int definitions = 0;

    explicit SaveVault(int count) : definitions(count)
    {
        server.State().SetCustPropDefs(DefinitionsWithPickLists(NumberedNames(QStringLiteral("Property "), count)));
        page = std::make_unique<kestPropertiesPP>();
        page->Create();
        page->OnSetActive();
        exchanges = RecordAdminExchanges(server, [this] { page->SaveProperties(); });
        // The measured saves keep no record of their exchanges.
        server.SetRecording(false);
    }
};

void BM_PropertiesSave(benchmark::State& state)
{
    SaveVault& vault = PageBenchVaultOfSize<SaveVault>(int(state.range(0)));
    if (vault.page->Names().size() != state.range(0) || vault.exchanges.size() != 1) {
        state.SkipWithError("the definitions were not read or not saved");
        return;
    }
    QByteArray reply;
    paired::Run(
        state, [&] { return vault.page->SaveProperties(); },
        [&] { return ReplayAdminExchanges(vault.server.AdminPort(), vault.exchanges, reply); });
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}

} // namespace

BENCHMARK(BM_PropertiesSave)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
