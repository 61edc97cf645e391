// The popup preview of a document of 2,000 revisions with 200 configurations
// each (a few of them obsolete), beside the bare requests it sends: the
// preview (13), the summary (12), the document information (60) and the
// revision list (14) of the same document, timed alternately in one run
// against the test vault on loopback.

#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestDocumentSummary.h"
#include "pages/projects/kestPopupPreviewDialog.h"
#include "protocol/kestPreviewWindow.h"
#include "testvault/TestVaultPreviewSeed.h"
#include "testvault/TestVaultServer.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

// Times one refresh of the popup preview dialog for a single seeded document, beside the bare
// connection requests it needs. The kept Fixture starts the loopback vault and seeds one document
// with its revision names, a second list of every fiftieth revision name, the configuration names
// and a packed preview image. It then connects as ann and points the app's preview tree and item
// at a row that carries the document record. The benchmark reads both combos straight from the
// dialog the app returns and checks their counts after each refresh.
constexpr int kRevisionCount = 2000;
constexpr int kConfigurationCount = 200;
const QString kDocument = QStringLiteral("manifold.tvrasm");

// prefix0000, then every step-th number below count, four digits each.
QStringList names(const QString& prefix, int count, int step = 1)
{
    QStringList list;
    // With count 2,000 and step 50 this yields R0000, R0050 and so on up to R1950, forty names.
    // rightJustified pads to four digits but does not cut longer numbers.
    for (int i = 0; i < count; i += step)
        list << prefix + QString::number(i).rightJustified(4, QLatin1Char('0'));
    return list;
}

struct Fixture
{
    QTemporaryDir dir;
    TestVaultServer server;
    CKestServerAdminApp app;
    // Stays null when GetPopupPreviewDialog gives no kestPopupPreviewDialog, in which case the
    // benchmark skips with an error.
    kestPopupPreviewDialog* dialog = nullptr;
    QTreeWidget tree;
    kestTreeItem record;

    Fixture()
    {
        PreparePageBenchApp(dir, app);
        server.Start();
        server.SetRecording(false);
        server.State().AddUser("ann", "pw");
        server.State().Documents().AddDocument(TestVaultPreviewSeed::Document(
            kDocument, "Pump", names("R", kRevisionCount), names("R", kRevisionCount, 50),
            names("Config ", kConfigurationCount), TestVaultPreviewSeed::kPackedDib,
            TestVaultPreviewSeed::PackedDib(320, 240, 0x4682B4, 0x203040)));
        app.m_connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
        RegisterPopupPreview();
        dialog = qobject_cast<kestPopupPreviewDialog*>(app.GetPopupPreviewDialog());
        record.SetName(kDocument);
        record.SetKind(2);
        auto* item = new QTreeWidgetItem(&tree, {kDocument});
        // The item holds the raw address of record under the app's item data role. record is a
        // Fixture member kept with the tree, so the address stays valid for the run.
        item->setData(0, CKestServerAdminApp::kTreeItemDataRole, quintptr(&record));
        app.m_pPreviewTree = &tree;
        app.m_hPreviewItem = item;
    }
};

Fixture& fixture()
{
    // Called before the static fixture is first built, so the application exists before the
    // fixture's widgets are made.
    PageBenchApplication();
    static Fixture& f = PageBenchKept<Fixture>();
    return f;
}

// The four requests the preview sends, with nothing between them.
bool bareRequests(Fixture& f)
{
    kestConnection& connection = f.app.m_connection;
    int code = 0;
    // The same 372 by 240 size goes to both the window and GetPreviewInfo.
    kestPreviewWindow window(QSize(372, 240));
    kestPreviewInfo preview;
    kestDocumentSummary summary;
    kestDocumentInfo2 info;
    QStringList revisions;
    // The chain stops at the first failed request. The revision request takes the project from the
    // summary, so GetDocumentSummary has to succeed first.
    return connection.GetPreviewInfo(kDocument, QString(), QString(), &window, &preview, 372, 240, 0, code) &&
           connection.GetDocumentSummary(kDocument, QString(), &summary, code) &&
           connection.GetDocumentInfo(kDocument, &info, code) &&
           connection.GetDocumentRevisions(kDocument, summary.m_Project, revisions, code) &&
           revisions.size() == kRevisionCount;
}

void BM_PopupPreviewOfALargeDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.dialog) {
        state.SkipWithError("no preview window");
        return;
    }
    auto* revisions = f.dialog->GetDlgItemAs<QComboBox>(kestPopupPreviewDialog::kRevisionCombo);
    auto* configurations = f.dialog->GetDlgItemAs<QComboBox>(kestPopupPreviewDialog::kConfigurationCombo);
    paired::Run(
        state,
        [&] {
            f.dialog->RefreshPreview();
            // The configuration combo must hold one entry more than the 200 seeded configurations,
            // that is 201.
            return revisions->count() == kRevisionCount && configurations->count() == kConfigurationCount + 1;
        },
        [&] { return bareRequests(f); });
    // Counts each revision and configuration pair, 2,000 × 200 = 400,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kRevisionCount * kConfigurationCount);
}

} // namespace

BENCHMARK(BM_PopupPreviewOfALargeDocument)->UseManualTime()->Unit(benchmark::kMillisecond);
