// The workflow page's save of 100, 1,000 and 10,000 statuses, each status
// with a rule of every kind and naming the next status, beside the floor of
// a raw replay of the very admin exchanges one save made (the workflow's
// bytes, the global settings read and written) in the same run. The
// counters give each median, the ratio to the floor and the growth from the
// size ten times smaller.

#include "AdminReplay.h"
#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "pages/server/kestWorkflowPP.h"
#include "testvault/TestVaultWorkflow.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct SaveVault : PageBenchVault
{
    std::unique_ptr<kestWorkflowPP> page;
    std::vector<AdminExchange> exchanges;

    explicit SaveVault(int statuses)
    {
        const QStringList names = NumberedNames(QStringLiteral("Status "), statuses);
        server.State().AddGroup(QStringLiteral("Design"));
        TestVaultStatusInfo info;
        info.Active = 1;
        info.SecurityEnabled = 1;
        for (int i = 0; i < statuses; ++i) {
            TestVaultStatusRule access = TestVaultStatusRule::Of(5);
            access.ReadRestriction = 1;
            access.ReadExceptions = {QStringLiteral("Design"), QStringLiteral("ann")};
            access.WriteRestriction = 1;
            access.WriteExceptions = {QStringLiteral("ann")};
            TestVaultStatusRule allow = TestVaultStatusRule::Of(1);
            allow.Allow[0] = allow.Allow[2] = 1;
            info.Items.append(
                {names[i],
                 {TestVaultStatusRule::Of(2, QStringLiteral("Archive %1").arg(i)),
                  TestVaultStatusRule::Of(3, QStringLiteral("ann")), access, allow,
                  TestVaultStatusRule::Of(6), TestVaultStatusRule::Of(4, names[(i + 1) % statuses], 5),
                  TestVaultStatusRule::Of(7, names[statuses - 1], 5)}});
        }
        TestVaultWorkflow::Store(server.State(), info);
        page = std::make_unique<kestWorkflowPP>();
        page->Create();
        exchanges = RecordAdminExchanges(server, [this] { page->SaveWorkflow(); });
        // The measured saves keep no record of their exchanges.
        server.SetRecording(false);
    }
};

void BM_WorkflowSave(benchmark::State& state)
{
    SaveVault& vault = PageBenchVaultOfSize<SaveVault>(int(state.range(0)));
    if (vault.page->GetStatusCount() != state.range(0) || vault.exchanges.size() != 3) {
        state.SkipWithError("the workflow was not read or not saved");
        return;
    }
    QByteArray reply;
    paired::Run(
        state, [&] { return vault.page->SaveWorkflow(); },
        [&] { return ReplayAdminExchanges(vault.server.AdminPort(), vault.exchanges, reply); });
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}

} // namespace

BENCHMARK(BM_WorkflowSave)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
