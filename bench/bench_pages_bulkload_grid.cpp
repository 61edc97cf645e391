// The bulk load's files grid with 2,000, 20,000 and 200,000 files: every row
// added with its record, sorted by name as a header click does and read back
// row by row, beside the same texts kept in plain string lists with the same
// records beside them and a plain table view made, sorted with the same
// comparison and read back, timed alternately in one run.

#include "BulkLoadBenchGrid.h"
#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"

#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    CKestServerAdminApp app;

    Fixture() { PreparePageBenchApp(dir, app); }
};

Fixture& fixture()
{
    PageBenchApplication();
    static Fixture f;
    return f;
}

// Shuffled names, so the sort has work to do.
QStringList shuffledNames(int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("pump part %1.tvrprt").arg((qint64(i) * 7919) % count, 6, 10, QLatin1Char('0')));
    return names;
}

void BM_BulkLoadGridSortReadBack(benchmark::State& state)
{
    fixture();
    const int count = int(state.range(0));
    const QStringList names = shuffledNames(count);
    paired::Run(
        state,
        [&] {
            kestBulkLoadFilesGrid grid;
            FillBulkLoadGrid(grid, names);
            grid.SortRows(grid.Column(kestBulkLoadFilesGrid::kNameColumn));
            qsizetype total = 0;
            QString name, type, revision, status, number, description, project, path;
            for (int row = 1; row <= grid.RowCount(); ++row) {
                grid.GetRowTexts(row, name, type, revision, status, number, description, project, path);
                total += name.size() + path.size();
            }
            benchmark::DoNotOptimize(total);
            return grid.RowCount() == count && grid.GetRowData(1) != nullptr;
        },
        [&] {
            // The table view every grid is, made and dropped; each row's
            // record made and freed as the measured step's are.
            const QTableView view;
            std::vector<QStringList> rows;
            std::vector<std::unique_ptr<kestBulkLoadFileData>> records;
            rows.reserve(count);
            records.reserve(count);
            for (const QString& name : names) {
                rows.push_back({name, QStringLiteral("Part"), QStringLiteral("A"), QStringLiteral("Draft"),
                                QString(), QString(), QStringLiteral("P"), QStringLiteral("/data/") + name});
                records.emplace_back(NewBulkLoadFileData(name, 3));
            }
            std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
                return a[0].localeAwareCompare(b[0]) > 0;
            });
            // Each row's texts taken out, as the grid hands them over.
            qsizetype total = 0;
            QString name, type, revision, status, number, description, project, path;
            for (const QStringList& row : rows) {
                name = row[0], type = row[1], revision = row[2], status = row[3];
                number = row[4], description = row[5], project = row[6], path = row[7];
                total += name.size() + path.size();
            }
            benchmark::DoNotOptimize(total);
            return rows.size() == size_t(count);
        });
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_BulkLoadGridSortReadBack)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
