// The bulk load's files grid with 20,000 files: every row added with its
// record, sorted by name as a header click does and read back row by row,
// beside the same texts kept in plain string lists, sorted with the same
// comparison and read back, timed alternately in one run.

#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kFileCount = 20000;

struct Fixture
{
    QTemporaryDir dir;
    CKestServerAdminApp app;
    QStringList names;

    Fixture()
    {
        PreparePageBenchApp(dir, app);
        // Shuffled names, so the sort has work to do.
        for (int i = 0; i < kFileCount; ++i)
            names.append(
                QStringLiteral("pump part %1.tvrprt").arg((i * 7919) % kFileCount, 5, 10, QLatin1Char('0')));
    }
};

Fixture& fixture()
{
    PageBenchApplication();
    static Fixture f;
    return f;
}

void BM_BulkLoadGridOfTwentyThousandFiles(benchmark::State& state)
{
    Fixture& f = fixture();
    paired::Run(
        state,
        [&] {
            kestBulkLoadFilesGrid grid;
            grid.InitializeGrid();
            for (const QString& name : std::as_const(f.names)) {
                const int row = grid.AddFileRow(3, name, QStringLiteral("Part"), QStringLiteral("A"),
                                                QStringLiteral("Draft"), QString(), QString(),
                                                QStringLiteral("P"), QStringLiteral("/data/") + name);
                grid.SetRowData(row, NewBulkLoadFileData(name, 3));
            }
            grid.SortRows(grid.Column(kestBulkLoadFilesGrid::kNameColumn));
            qsizetype total = 0;
            QString name, type, revision, status, number, description, project, path;
            for (int row = 1; row <= grid.RowCount(); ++row) {
                grid.GetRowTexts(row, name, type, revision, status, number, description, project, path);
                total += name.size() + path.size();
            }
            benchmark::DoNotOptimize(total);
            return grid.RowCount() == kFileCount && grid.GetRowData(1) != nullptr;
        },
        [&] {
            std::vector<QStringList> rows;
            rows.reserve(kFileCount);
            for (const QString& name : std::as_const(f.names))
                rows.push_back({name, QStringLiteral("Part"), QStringLiteral("A"), QStringLiteral("Draft"),
                                QString(), QString(), QStringLiteral("P"), QStringLiteral("/data/") + name});
            std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
                return a[0].localeAwareCompare(b[0]) > 0;
            });
            qsizetype total = 0;
            for (const QStringList& row : rows)
                total += row[0].size() + row[7].size();
            benchmark::DoNotOptimize(total);
            return rows.size() == size_t(kFileCount);
        });
    state.SetItemsProcessed(state.iterations() * kFileCount);
}

} // namespace

BENCHMARK(BM_BulkLoadGridOfTwentyThousandFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
