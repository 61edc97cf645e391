// The copy-project rows of a project of 5,000 documents, a fifth of them
// referencing the next one: the vault request and every row made in the
// grid, beside the bare vault request for the same tree and a plain table's
// column fitted to the same new names, timed alternately in one run against
// the test vault on loopback.

#include "CopyProjectBenchVault.h"
#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "operations/kestCopyProjectRows.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "testvault/TestVaultServer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The grid check below expects exactly this many rows, so the references added in the constructor
// must not add rows of their own.
constexpr int kDocumentCount = 5000;

struct Fixture
{
    QTemporaryDir dir;
    TestVaultServer server;
    CKestServerAdminApp app;

    // The server is started before the connection is set up, because Init takes the request and
    // data ports that the running server reports.
    Fixture()
    {
        PreparePageBenchApp(dir, app);
        server.Start();
        server.SetRecording(false);
        server.State().AddUser("ann", "pw");
        TestVaultProjectInfo info;
        info.Description = QStringLiteral("Frames");
        server.State().CreateProject("Frames", info);
        for (int i = 0; i < kDocumentCount; ++i) {
            TestVaultDocument d;
            d.Name = QStringLiteral("frame %1.tvrprt").arg(i, 5, 10, QLatin1Char('0'));
            d.Project = QStringLiteral("Frames");
            d.Owner = QStringLiteral("ann");
            d.Description = QStringLiteral("Frame part %1").arg(i);
            TestVaultRevision revision;
            revision.Record.Rev = QStringLiteral("A");
            // Every fifth document (0, 5, …, 4995) gets one config whose Ref list names the next
            // document, giving 1,000 references; with 5,000 documents the i + 1 guard never trips,
            // since 4995 + 1 < 5000.
            if (i % 5 == 0 && i + 1 < kDocumentCount) {
                revision.Record.Configs.resize(1);
                TestVaultItem item;
                item.Name = QStringLiteral("frame %1.tvrprt").arg(i + 1, 5, 10, QLatin1Char('0'));
                revision.Record.Configs[0].Lists[TestVaultConfig::Ref] = TestVaultItemList{item};
            }
            d.Revisions.append(revision);
            server.State().Documents().AddDocument(d);
        }
        app.m_connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
    }

    bool readTree(kestTreeItem& root) { return ReadCopyBenchTree(app.m_connection, root); }
};

Fixture& fixture()
{
    PageBenchApplication();
    // The fixture is built once, after the page application exists, and every later iteration
    // reuses it.
    static Fixture& f = PageBenchKept<Fixture>();
    return f;
}

void BM_CopyProjectRowsOfFiveThousandDocuments(benchmark::State& state)
{
    Fixture& f = fixture();
    paired::Run(
        state,
        [&] {
            kestTreeItem root;
            // A missing first child counts as failure, since LoadRows dereferences it.
            bool made = f.readTree(root) && root.m_Child;
            if (made) {
                kestCopyProjectGrid grid;
                kestCopyProjectRows rows(&grid);
                rows.m_strSuffix = QStringLiteral("_Copy");
                rows.SetupGrid();
                // This passes false, where the sub-project benchmark passes true to include
                // sub-projects.
                rows.LoadRows(*root.m_Child, false);
                made = grid.GetRowCount() == kDocumentCount;
            }
            // This runs on both the success and failure paths, so each iteration ends by deleting
            // the tree it read.
            kestTreeItem::DeleteTree(&root, false);
            return made;
        },
        [&] {
            return ReadCopyBenchTreeAndFitNames(f.app.m_connection,
                                                [](const kestTreeItem& root) { return root.m_Child; });
        });
    // Each iteration counts 5,000 items, so 10 iterations report 50,000.
    state.SetItemsProcessed(state.iterations() * kDocumentCount);
}

} // namespace

BENCHMARK(BM_CopyProjectRowsOfFiveThousandDocuments)->UseManualTime()->Unit(benchmark::kMillisecond);
