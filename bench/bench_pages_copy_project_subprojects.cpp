// The copy-project rows of a project with sub-projects, 50 documents in each
// (1x: 100 documents in 2 sub-projects, 10x, 100x: 10,000 in 200), against
// the test vault on loopback, each beside a baseline timed alternately in
// the same run:
// - the vault request and every row made with sub-projects included, beside
//   the bare vault request for the same tree and a plain table's column
//   fitted to the same new names, as the rows fit theirs;
// - select-and-replace over every new name (contains, ignoring case, the
//   extension kept), beside the bare replacement of the same names in a list
//   and the look-up of each new name among the vault's names, which every
//   renamed row needs to show whether its name is free.

#include "CopyProjectBenchVault.h"
#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "operations/kestCopyProjectRows.h"
#include "operations/kestSelectReplaceDialog.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "testvault/TestVaultServer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    TestVaultServer server;
    CKestServerAdminApp app;
    int documents = 0;

    explicit Fixture(int subProjects)
    {
        PreparePageBenchApp(dir, app);
        server.Start();
        server.SetRecording(false);
        server.State().AddUser("ann", "pw");
        documents = SeedMachineWithUnits(server.State(), subProjects);
        app.m_connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
    }

    bool readTree(kestTreeItem& root) { return ReadCopyBenchTree(app.m_connection, root); }
};

Fixture& fixture(int subProjects)
{
    PageBenchApplication();
    return CopyBenchFixture<Fixture>(subProjects);
}

// The source project under the tree's vault node.
const kestTreeItem* machine(const kestTreeItem& root)
{
    for (const kestTreeItem* node = root.m_Child; node; node = node->m_Sibling)
        if (node->Name() == QLatin1String("Machine"))
            return node;
    return nullptr;
}

void BM_CopyProjectRowsWithSubProjects(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    const ROWCOL expected = ROWCOL(f.documents + state.range(0));
    paired::Run(
        state,
        [&] {
            kestTreeItem root;
            bool made = f.readTree(root) && machine(root);
            if (made) {
                kestCopyProjectGrid grid;
                kestCopyProjectRows rows(&grid);
                rows.m_strSuffix = QStringLiteral(" Copy");
                rows.SetupGrid();
                rows.LoadRows(*machine(root), true);
                made = grid.GetRowCount() == expected;
            }
            kestTreeItem::DeleteTree(&root, false);
            return made;
        },
        [&] { return ReadCopyBenchTreeAndFitNames(f.app.m_connection, machine); });
    state.SetItemsProcessed(state.iterations() * qint64(expected));
}

void BM_SelectReplaceOverCopyRows(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    kestTreeItem root;
    if (!f.readTree(root) || !machine(root)) {
        state.SkipWithError("no tree");
        return;
    }
    kestCopyProjectGrid grid;
    kestCopyProjectRows rows(&grid);
    rows.m_strSuffix = QStringLiteral(" Copy");
    rows.SetupGrid();
    rows.LoadRows(*machine(root), true);
    QStringList names;
    for (ROWCOL row = 1; row <= grid.GetRowCount(); ++row)
        names.append(rows.Cell(row, kestCopyProjectRows::kNewName));
    kestSelectReplaceSettings there, back;
    there.IgnoreCase = back.IgnoreCase = true;
    there.Action = back.Action = kestSelectReplaceSettings::kReplace;
    there.SearchText = back.ReplaceText = QStringLiteral("part");
    there.ReplaceText = back.SearchText = QStringLiteral("Piece");
    bool forth = true;
    paired::Run(
        state,
        [&] {
            // Alternately there and back, so every run changes every name.
            rows.ApplySelectReplaceToColumn(forth ? there : back, kestCopyProjectRows::kIndentedName);
            forth = !forth;
            return rows.CheckedCount() == int(grid.GetRowCount());
        },
        [&] {
            QStringList replaced;
            replaced.reserve(names.size());
            int taken = 0;
            for (const QString& name : names) {
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                replaced.append(kestSelectReplaceDialog::ReplaceNoCase(name.left(dot), there.SearchText,
                                                                       there.ReplaceText) +
                                name.mid(dot));
                taken += rows.m_vaultNames.Contains(replaced.back()) ? 1 : 0;
            }
            benchmark::DoNotOptimize(replaced);
            benchmark::DoNotOptimize(taken);
            return replaced.size() == names.size();
        });
    kestTreeItem::DeleteTree(&root, false);
    state.SetItemsProcessed(state.iterations() * qint64(names.size()));
}

} // namespace

BENCHMARK(BM_CopyProjectRowsWithSubProjects)
    ->Arg(2)
    ->Arg(20)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectReplaceOverCopyRows)->Arg(2)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
