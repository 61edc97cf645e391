// The copy request of the copy-project dialog for a project with
// sub-projects, 50 documents in each (1x: 100 documents in 2 sub-projects,
// 10x, 100x: 10,000 in 200): the checks, the projects put in order and the
// request built from the dialog's rows and sent (request 1064), beside the
// bare request 1064 with the same record, timed alternately in one run
// against the test vault on loopback. The vault checks and accepts each
// request; its copy waits, so the new names stay free for the next round.
// The new projects are made once beforehand.

#include "CopyProjectBenchVault.h"
#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "model/kestCopyProjectInfo.h"
#include "operations/kestCopyProjectDlg.h"
#include "operations/kestCopyProjectRows.h"
#include "testvault/TestVaultCopyJob.h"

#include <QCheckBox>

#include <benchmark/benchmark.h>

namespace {

struct Fixture : PageBenchVault
{
    int documents = 0;
    std::unique_ptr<kestCopyProjectDlg> dialog;

    explicit Fixture(int subProjects)
    {
        TestVaultState& vault = server.State();
        server.SetRecording(false);
        // The accepted copies wait: nothing is ever copied, so names stay free.
        vault.CopyJob().SetStepPause(24 * 3600 * 1000);
        documents = SeedMachineWithUnits(vault, subProjects);
        app.m_connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
        dialog = std::make_unique<kestCopyProjectDlg>();
        dialog->m_strSourceProject = QStringLiteral("Machine");
        dialog->Create();
        if (auto* sub = dialog->GetDlgItemAs<QCheckBox>(kestCopyProjectDlg::kIncludeSubProjects))
            sub->click();
    }
};

Fixture& fixture(int subProjects)
{
    PageBenchApplication();
    return CopyBenchFixture<Fixture>(subProjects);
}

void BM_CopyRequestFromTheRows(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    kestAdminConnection& admin = f.app.m_adminConnection;
    kestCopyProjectInfo bare;
    QList<kestCopyProjectProjectInfo> bareOrder;
    if (f.dialog->BuildCopy(QStringLiteral("ann"), bare, bareOrder) != 0 || bare.GetDocCount() != f.documents) {
        state.SkipWithError("no copy to send");
        return;
    }
    // The new projects exist, as the dialog makes them before its request.
    for (const kestCopyProjectProjectInfo& pair : bareOrder) {
        TestVaultProjectInfo info;
        info.Description = pair.m_ProjectInfo.m_Description;
        info.Parent = pair.m_ProjectInfo.m_Parent;
        f.server.State().CreateProject(pair.m_NewProject, info);
    }
    paired::Run(
        state,
        [&] {
            kestCopyProjectInfo copy;
            QList<kestCopyProjectProjectInfo> ordered;
            return f.dialog->BuildCopy(QStringLiteral("ann"), copy, ordered) == 0 &&
                   int(ordered.size()) == state.range(0) + 1 && admin.CopyProject(copy).IsOK();
        },
        [&] { return admin.CopyProject(bare).IsOK(); });
    state.SetItemsProcessed(state.iterations() * f.documents);
}

} // namespace

BENCHMARK(BM_CopyRequestFromTheRows)->Arg(2)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
