// Writing and reading a workflow of 10, 100 and 1,000 statuses, each with
// one rule of every kind: the write beside a memcpy of the same bytes, the
// read beside a loop that builds the same QStrings, each pair timed in
// alternating rounds of the same run. Time per tenfold step should grow about
// tenfold, and the ratio to the floor stay flat.

#include "StringBaseline.h"
#include "model/kestStatusInfo.h"
#include "protocol/XMLStore.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

namespace {

void fill(kestStatusInfo& info, int statuses)
{
    info.m_Active = true;
    for (int i = 0; i < statuses; ++i) {
        kestStatusItem* item = info.AddItem();
        item->SetValue(QStringLiteral("Status %1").arg(i));
        item->AddRuleMoveToProject()->SetProject(QStringLiteral("Released projects\\Archive %1").arg(i));
        item->AddRuleChangeOwner()->SetOwner(QStringLiteral("owner%1").arg(i));
        kestStatusRuleAccessControl* access = item->AddRuleAccessControl();
        access->SetReadRestriction(true);
        access->SetReadExceptions({"Administrators", "Design engineers", "Quality"});
        access->SetWriteExceptions({"Administrators"});
        item->AddRuleCheckInRevRestriction()->SetAllow(1, true);
        item->AddRuleChangeFromSubsequentItem();
        item->AddRuleCheckInChangeStatus()->SetBehavior(5, QStringLiteral("Status %1").arg(i + 1));
        item->AddRuleChangeOtherRevsStatus()->SetBehavior(5, QStringLiteral("Obsolete"));
    }
}

QByteArray bytesOf(int statuses)
{
    kestStatusInfo info;
    fill(info, statuses);
    XMLStore store(XMLStore::modeWrite);
    info.Write(store);
    return store.GetBytes();
}

// Beside the floor: copying the same bytes once.
void BM_WorkflowWrite(benchmark::State& state)
{
    kestStatusInfo info;
    fill(info, int(state.range(0)));
    const QByteArray bytes = bytesOf(int(state.range(0)));
    QByteArray target(bytes.size(), '\0');
    paired::Run(
        state,
        [&] {
            XMLStore store(XMLStore::modeWrite);
            info.Write(store);
            benchmark::DoNotOptimize(store.Buffer().GetBuffer());
            return store.Buffer().GetLength() == bytes.size();
        },
        [&] {
            std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
            benchmark::ClobberMemory();
            return true;
        });
    state.SetBytesProcessed(state.iterations() * bytes.size());
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}

// Beside a loop that builds the same QStrings from the same bytes.
void BM_WorkflowRead(benchmark::State& state)
{
    const int statuses = int(state.range(0));
    stringbaseline::RunReader(state, bytesOf(statuses), [statuses](XMLStore& store) {
        kestStatusInfo info;
        info.Read(store);
        return info.GetItemCount() == statuses;
    });
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}

} // namespace

BENCHMARK(BM_WorkflowWrite)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime();
BENCHMARK(BM_WorkflowRead)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime();
