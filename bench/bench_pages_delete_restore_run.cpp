// A delete and restore run of the revisions dialog over 2,000 documents:
// one revision of every document deleted, then restored, each document a
// request of its own sent by the dialog's worker while the dialog keeps
// its lists and model, beside the same 4,000 bare requests sent in a loop
// in the same run. Both leave the vault as they found it. The ratio is what
// the run adds to the requests: batching from the list rows, the progress
// posted to the dialog and the final refills of both lists.

#include "PageBenchVault.h"
#include "PairedRatio.h"

#include "model/kestDeleteRevInfo.h"
#include "operations/kestDeleteRevCListCtrl.h"
#include "operations/kestDeleteRevDialog.h"
#include "protocol/kestAdminConnection.h"
#include "testvault/TestVaultDocuments.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>

namespace {

constexpr int kDocuments = 2000;
const QString kProject = QStringLiteral("Plant");

struct Vault
{
    PageBenchVault base;
    QStringList names;

    Vault()
    {
        TestVaultState& state = base.server.State();
        state.AddProject(kProject);
        TestVaultGlobalSettings settings = state.GlobalSettings();
        settings.ArchiveDirectory = QStringLiteral("D:\\Archive");
        state.SetGlobalSettings(settings);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const QString& name : NumberedNames(QStringLiteral("part"), kDocuments)) {
            TestVaultDocument d;
            d.Name = name + QStringLiteral(".tvrprt");
            d.Project = kProject;
            d.Owner = QStringLiteral("ann");
            for (const char* rev : {"A", "B"}) {
                TestVaultRevision r;
                r.Record.Rev = QString::fromLatin1(rev);
                r.SavedTime = now - 86400;
                d.Revisions.append(r);
            }
            state.Documents().AddDocument(d);
            names.append(d.Name);
        }
    }
};

Vault& vault()
{
    static Vault& v = PageBenchKept<Vault>();
    return v;
}

bool runAll(kestDeleteRevDialog& dialog, kestDeleteRev::List which)
{
    dialog.SelectAllRevisions(which, true);
    dialog.RefreshLists(false);
    if (dialog.GetCheckedCount(which) != kDocuments)
        return false;
    dialog.OnOK();
    while (dialog.IsRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void BM_DeleteAndRestoreRunOver2000Documents(benchmark::State& state)
{
    Vault& v = vault();
    kestAdminConnection& connection = v.base.app.m_adminConnection;
    kestDeleteRevDialog dialog;
    dialog.SetProjectName(kProject);
    if (!dialog.Create() || !dialog.RefreshLists(true)) {
        state.SkipWithError("the dialog did not load");
        return;
    }
    paired::Run(
        state,
        [&] {
            dialog.SetDeleteMode();
            // The first revision of every document.
            kestDeleteRevCListCtrl* list = dialog.GetList(kestDeleteRev::deleteList);
            for (int row = 0; row < list->GetItemCount(); ++row)
                if (list->GetItemText(row, 1) == QStringLiteral("A"))
                    list->SetCheck(row, true);
            if (dialog.GetCheckedCount(kestDeleteRev::deleteList) != kDocuments)
                return false;
            dialog.OnOK();
            while (dialog.IsRunning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            dialog.SetRestoreMode();
            return runAll(dialog, kestDeleteRev::restoreList);
        },
        [&] {
            for (const bool deleting : {true, false}) {
                for (const QString& name : std::as_const(v.names)) {
                    kestDeleteRevInfo info;
                    info.m_Project = kProject;
                    const QStringList batch{name, QStringLiteral("1"), QStringLiteral("A")};
                    (deleting ? info.m_ArchiveData : info.m_RestoreData) = batch;
                    if (!(deleting ? connection.DeleteRev(info) : connection.RestoreRev(info)).IsOK())
                        return false;
                }
            }
            return true;
        });
}

} // namespace

BENCHMARK(BM_DeleteAndRestoreRunOver2000Documents)->UseManualTime()->Unit(benchmark::kMillisecond);
