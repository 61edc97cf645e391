// The clean-up dialog of a vault with 10,000 unused toolbox documents: the
// dialog opened (template, fetch on its worker, every row put into the
// grid) beside the bare request 1501 for the same table, timed alternately
// in one run against the test vault on loopback.

#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "model/kestArrayOfCStringArrays.h"
#include "operations/kestCleanupTBDocListDialog.h"
#include "operations/kestCleanupTBDocListGrid.h"
#include "testvault/TestVaultServer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDocumentCount = 10000;

struct Fixture
{
    QTemporaryDir dir;
    TestVaultServer server;
    CKestServerAdminApp app;

    Fixture()
    {
        PreparePageBenchApp(dir, app);
        server.Start();
        // Recording is turned off so the many timed 10,000-row fetches keep no record of their
        // exchanges.
        server.SetRecording(false);
        server.State().AddUser("ann", "pw");
        server.State().SetAdminUsers(QString(), {"ann"});
        QList<QStringList> rows;
        for (int i = 0; i < kDocumentCount; ++i) {
            // The number is padded to five digits, so 42 becomes "00042".
            const QString number = QString::number(i).rightJustified(5, QLatin1Char('0'));
            // Each row has six columns, and the last spreads documents over 40 folders; for
            // example, i = 85 goes to Bolts\5.
            rows.append({QStringLiteral("hex bolt %1.tvrprt").arg(number), QStringLiteral("Toolbox References"),
                         QStringLiteral("1"), QStringLiteral("2026-11-30 09:15"), QStringLiteral("ann"),
                         QStringLiteral("\\Toolbox References\\Bolts\\%1").arg(i % 40)});
        }
        server.State().SetUnusedDocs(rows);
        app.m_adminConnection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        app.m_strAdminUser = QStringLiteral("ann");
    }
};

Fixture& fixture()
{
    // The application must exist before any dialog is created.
    PageBenchApplication();
    static Fixture& f = PageBenchKept<Fixture>();
    return f;
}

void BM_CleanupDialogOfTenThousandDocuments(benchmark::State& state)
{
    Fixture& f = fixture();
    // paired::Run times the dialog lambda against the bare request lambda, and each lambda's
    // return value reports success.
    paired::Run(
        state,
        [&] {
            kestCleanupTBDocListDialog dialog;
            // The dialog counts as shown only if Create succeeds, a grid exists and it holds all
            // 10,000 rows.
            const bool shown = dialog.Create() && dialog.Grid() && dialog.Grid()->GetRowCount() == kDocumentCount;
            // Each iteration builds and destroys its own dialog, so every run pays for the
            // template and the fetch again.
            dialog.DestroyWindow();
            return shown;
        },
        [&] {
            kestUnusedNonRevManagedDocsInfo table;
            // The floor succeeds only if the request is OK and the table has all 10,000 rows.
            return f.app.m_adminConnection.GetUnusedNonRevManagedDocsInfo(table).IsOK() &&
                   table.GetRowCount() == kDocumentCount;
        });
    state.SetItemsProcessed(state.iterations() * kDocumentCount);
}

} // namespace

// Manual time is used because paired::Run sets each iteration's time itself.
BENCHMARK(BM_CleanupDialogOfTenThousandDocuments)->UseManualTime()->Unit(benchmark::kMillisecond);
