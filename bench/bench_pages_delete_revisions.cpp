// The revision data of a large project (5,000 documents of 20 revisions
// each, 100,000 entries) as the delete and restore revisions dialog reads
// it: admin request 1062 and the model built from its answer, beside the
// bare request with the same answer on the wire in the same run. The ratio
// is what reading the answer into documents and revisions adds. A second
// pair selects by count and by age over that model, beside one pass over
// the same revisions that only reads their states.

#include "PageBenchVault.h"
#include "PairedRatio.h"

#include "model/kestDeleteRevInfo.h"
#include "model/kestRevisionInfo.h"
#include "operations/kestDeleteRev.h"
#include "protocol/kestAdminConnection.h"
#include "testvault/TestVaultDocuments.h"

#include <QDateTime>

namespace {

constexpr int kDocuments = 5000;
// Five primary revisions, each followed by three secondary ones.
constexpr int kPrimaries = 5;
constexpr int kSecondaries = 3;

struct Vault
{
    PageBenchVault base;

    Vault()
    {
        TestVaultState& state = base.server.State();
        state.AddProject(QStringLiteral("Plant"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QStringList names = NumberedNames(QStringLiteral("part"), kDocuments);
        for (const QString& name : names) {
            TestVaultDocument d;
            d.Name = name + QStringLiteral(".tvrprt");
            d.Project = QStringLiteral("Plant");
            d.Owner = QStringLiteral("ann");
            int age = 1000;
            for (int p = 0; p < kPrimaries; ++p) {
                const QString primary = QString(QChar(u'A' + p));
                for (int s = 0; s <= kSecondaries; ++s) {
                    TestVaultRevision rev;
                    rev.Record.Rev = s == 0 ? primary : primary + QStringLiteral(".%1").arg(s);
                    rev.SavedTime = now - qint64(age) * 86400;
                    age -= 40;
                    d.Revisions.append(rev);
                }
            }
            state.Documents().AddDocument(d);
        }
    }
};

Vault& vault()
{
    static Vault& v = PageBenchKept<Vault>();
    return v;
}

void BM_RevisionDataReadIntoTheModel(benchmark::State& state)
{
    kestAdminConnection& connection = vault().base.app.m_adminConnection;
    kestDeleteRev model;
    model.SetProjectName(QStringLiteral("Plant"));
    if (model.ReadRevisionScheme(connection) != 0) {
        state.SkipWithError("no revision scheme");
        return;
    }
    paired::Run(
        state,
        [&] {
            return model.ReadRevisionData(connection).IsOK() &&
                   model.GetActiveCount() == kDocuments * kPrimaries * (kSecondaries + 1);
        },
        [&] {
            kestDeleteRevInfo info;
            info.m_Project = QStringLiteral("Plant");
            return connection.GetRevData(info).IsOK() && !info.m_ArchiveData.isEmpty();
        });
}

void BM_RevisionsSelectedByCountAndAge(benchmark::State& state)
{
    kestAdminConnection& connection = vault().base.app.m_adminConnection;
    kestDeleteRev model;
    model.SetProjectName(QStringLiteral("Plant"));
    if (model.ReadRevisionScheme(connection) != 0 || !model.ReadRevisionData(connection).IsOK()) {
        state.SkipWithError("no revision data");
        return;
    }
    model.SetCriterionText(kestDeleteRev::kPrimaryCountEdit, QStringLiteral("2"));
    model.SetCriterionText(kestDeleteRev::kSecondaryCountEdit, QStringLiteral("1"));
    model.SetCriterionText(kestDeleteRev::kAgeEdit, QStringLiteral("365"));
    int active = 0;
    paired::Run(
        state,
        [&] {
            model.SelectByCriteria(kestDeleteRev::deleteList, true, true);
            model.SelectByCriteria(kestDeleteRev::deleteList, true, false);
            return true;
        },
        [&] {
            active = 0;
            for (const kestDeleteDocItem* doc : model.GetDocuments())
                for (const kestDeleteRevItem* rev : doc->m_Revisions)
                    active += kestDeleteRev::IsInList(*rev, kestDeleteRev::deleteList);
            benchmark::DoNotOptimize(active);
            return active > 0;
        });
}

} // namespace

BENCHMARK(BM_RevisionDataReadIntoTheModel)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevisionsSelectedByCountAndAge)->UseManualTime()->Unit(benchmark::kMillisecond);
