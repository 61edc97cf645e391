// The bulk load's files grid with 2,000, 20,000 and 200,000 files: every row
// added with its record, sorted by name as a header click does and read back
// row by row, beside the same texts kept in plain string lists with the same
// records beside them and a plain table view made, sorted with the same
// comparison and read back, timed alternately in one run. And the removal
// of a scattered selection (every third row, single rows and runs of two)
// from 1,000, 10,000 and 100,000 rows, beside a plain table model shown in a
// view losing the same rows in one pass, the same records freed and the
// names of the rows left mapped again, as the grid must.

#include "BulkLoadBenchGrid.h"
#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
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
    static Fixture& f = PageBenchKept<Fixture>();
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

// Whether row (from 1) is in the scattered selection: every third row
// alone, and every tenth together with the row after it.
bool scatteredPick(int row)
{
    return row % 3 == 1 || row % 10 == 0 || row % 10 == 1;
}

// The floor's table: the grid's nine texts per row, nothing else.
class PlainTable : public QAbstractTableModel
{
public:
    using Row = std::array<QString, 9>;
    std::vector<Row> rows;
    std::vector<std::unique_ptr<kestBulkLoadFileData>> records;

    int rowCount(const QModelIndex& = QModelIndex()) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 9; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(rows[size_t(index.row())][size_t(index.column())]) : QVariant();
    }
    void fill(const QStringList& names)
    {
        beginResetModel();
        rows.clear();
        records.clear();
        for (const QString& name : names) {
            rows.push_back({QString(), name, QStringLiteral("Part"), QStringLiteral("A"), QStringLiteral("Draft"),
                            QString(), QString(), QStringLiteral("P"), QStringLiteral("/data/") + name});
            records.emplace_back(NewBulkLoadFileData(name, 3));
        }
        endResetModel();
    }
    // The picked rows out in one pass, their records freed.
    void removePicked()
    {
        beginResetModel();
        size_t kept = 0;
        for (size_t at = 0; at < rows.size(); ++at) {
            if (scatteredPick(int(at) + 1)) {
                records[at].reset();
                continue;
            }
            rows[kept] = std::move(rows[at]);
            records[kept] = std::move(records[at]);
            ++kept;
        }
        rows.resize(kept);
        records.resize(kept);
        endResetModel();
    }
};

void BM_BulkLoadGridRemoveScattered(benchmark::State& state)
{
    static std::map<long, double> medians;
    fixture();
    const int count = int(state.range(0));
    const QStringList names = shuffledNames(count);
    int picked = 0;
    for (int row = 1; row <= count; ++row)
        picked += scatteredPick(row) ? 1 : 0;
    std::unique_ptr<kestBulkLoadFilesGrid> grid;
    PlainTable table;
    QTableView view;
    view.setModel(&table);
    QHash<QString, int> nameMap;
    paired::RunPrepared(
        state,
        [&] {
            grid = std::make_unique<kestBulkLoadFilesGrid>();
            FillBulkLoadGrid(*grid, names);
            // Rows added one by one reach the view together.
            grid->Model()->AnnounceRows();
            // Each run of picked rows one range of whole rows, as a user's
            // clicks and shift-clicks leave it: single cells widened to rows
            // by the selection model are merged into its list one by one,
            // which never ended for a hundred thousand rows.
            QItemSelection selection;
            const int lastColumn = grid->model()->columnCount() - 1;
            for (int row = 1; row <= count; ++row) {
                if (!scatteredPick(row))
                    continue;
                int last = row;
                while (last < count && scatteredPick(last + 1))
                    ++last;
                selection.append(QItemSelectionRange(grid->model()->index(row - 1, 0),
                                                     grid->model()->index(last - 1, lastColumn)));
                row = last;
            }
            grid->selectionModel()->select(selection, QItemSelectionModel::Select);
        },
        [&] {
            grid->RemoveSelectedRows();
            return grid->RowCount() == count - picked;
        },
        [&] { table.fill(names); },
        [&] {
            table.removePicked();
            nameMap.clear();
            for (size_t row = 0; row < table.rows.size(); ++row)
                nameMap.insert(table.rows[row][1].toLower(), int(row) + 1);
            return table.rowCount() == count - picked;
        });
    grid.reset();
    paired::SetGrowth(state, medians);
    state.SetItemsProcessed(state.iterations() * picked);
}

} // namespace

BENCHMARK(BM_BulkLoadGridRemoveScattered)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkLoadGridSortReadBack)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
