// The bulk load at 1x, 10x and 100x, each beside a floor doing the same work
// in the same run:
// - the files grid filled row by row with its records, beside a grid model
//   filled with the same texts, bare and shown in a plain table view, and
//   the same records made and freed;
// - the Add of a folder of small files against the test vault on loopback,
//   beside the bare round trips it cannot do without (a document summary
//   and a vault time per file);
// - the check-in run of those files (the measured step adds the folder
//   first, as a user must), beside a raw loopback copy of the same bytes
//   plus the bare round trips of each document's lookup and revision check;
// - the report's lines of a run (each document's line and outcome, every
//   line opened, appended and closed as the report must be), beside the
//   same finished bytes appended the same way by a bare file.

#include "BulkLoadBenchGrid.h"
#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "app/controls/CGridModel.h"
#include "model/kestDocumentSummary.h"
#include "operations/kestBulkLoad.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"
#include "operations/kestReportFile.h"
#include "protocol/kestConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QFile>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

namespace {

constexpr qint64 kRunFileBytes = 16 * 1024;

struct BulkVault : PageBenchVault
{
    QString folder;

    BulkVault()
    {
        server.State().AddProject(QStringLiteral("P"));
        app.m_connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
        folder = dir.filePath(QStringLiteral("files"));
    }

    // count small text files, made once per count.
    QString Files(int count)
    {
        const QString path = folder + QLatin1Char('/') + QString::number(count);
        if (QDir(path).exists())
            return path;
        QDir().mkpath(path);
        const QByteArray bytes(kRunFileBytes, 'x');
        for (const QString& name : NumberedNames(QStringLiteral("note "), count)) {
            QFile file(path + QLatin1Char('/') + name + QStringLiteral(".txt"));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
        return path;
    }

    void ForgetDocuments()
    {
        server.State().Documents().Update([](QList<TestVaultDocument>& all) {
            all.clear();
            return 0;
        });
    }
};

BulkVault& vault()
{
    static BulkVault v;
    return v;
}

// A bulk load on the vault's connections, set up as the dialog sets it up.
std::unique_ptr<kestBulkLoad> newLoad(kestBulkLoadFilesGrid& grid)
{
    BulkVault& v = vault();
    auto load = std::make_unique<kestBulkLoad>(v.app.m_connection, v.app.m_adminConnection);
    load->SetGrid(&grid);
    load->m_strProjectName = QStringLiteral("P");
    load->Report().m_strHomeFolder = v.dir.path();
    load->CreateDocManagerApp();
    load->CreatePropertyReaders();
    load->LoadProjectInfo();
    load->LoadNewDocumentDefaults();
    return load;
}

// The same bytes over a plain loopback TCP connection, read and dropped.
bool rawLoopbackCopy(qint64 bytes)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return false;
    }
    qint64 received = 0;
    std::thread reader([&] {
        const int s = ::accept(listener, nullptr, nullptr);
        char buffer[65536];
        for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
            received += n;
        ::close(s);
    });
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    bool sent = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const QByteArray block(16384, 'x');
    for (qint64 done = 0; sent && done < bytes;) {
        const ssize_t n = ::send(s, block.constData(), size_t(qMin<qint64>(block.size(), bytes - done)), MSG_NOSIGNAL);
        sent = n > 0;
        done += n;
    }
    ::close(s);
    reader.join();
    ::close(listener);
    return sent && received == bytes;
}

// The floor's model is bare, or shown in a plain table view: the second
// tells the grid's own work from the view's per-row insertion.
template <bool Shown> void BM_BulkLoadGridRows(benchmark::State& state)
{
    vault();
    const int rows = int(state.range(0));
    const QStringList names = NumberedNames(QStringLiteral("pump part "), rows);
    paired::Run(
        state,
        [&] {
            kestBulkLoadFilesGrid grid;
            FillBulkLoadGrid(grid, names);
            // The step ends when the table shows every row.
            QCoreApplication::processEvents();
            return grid.RowCount() == rows && grid.verticalHeader()->count() == rows;
        },
        [&] {
            CGridModel model;
            QTableView view;
            if (Shown)
                view.setModel(&model);
            model.SetColCount(9);
            std::vector<std::unique_ptr<kestBulkLoadFileData>> records;
            records.reserve(size_t(rows));
            for (const QString& name : names) {
                records.emplace_back(NewBulkLoadFileData(name, 3));
                const QString texts[9] = {QString(),           name,       QStringLiteral("Part"),
                                          QStringLiteral("A"), QString(),  QString(),
                                          QStringLiteral("Draft"), QStringLiteral("P"), QStringLiteral("/data/") + name};
                model.AppendRows(1, [&](ROWCOL, ROWCOL col, CGridModel::CellInit& cell) { cell.value = texts[col - 1]; });
            }
            QCoreApplication::processEvents();
            return model.GetRowCount() == ROWCOL(rows);
        });
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_BulkLoadAddFolder(benchmark::State& state)
{
    BulkVault& v = vault();
    const int count = int(state.range(0));
    const QString folder = v.Files(count);
    const QStringList names = NumberedNames(QStringLiteral("note "), count);
    paired::Run(
        state,
        [&] {
            kestBulkLoadFilesGrid grid;
            grid.InitializeGrid();
            auto load = newLoad(grid);
            load->AddBulkPath(folder);
            return grid.RowCount() == count;
        },
        [&] {
            for (const QString& name : names) {
                kestDocumentSummary summary;
                QList<qint64> times;
                int code = 0;
                const QString file = name + QStringLiteral(".txt");
                if (!v.app.m_connection.GetDocumentSummary(file, QString(), &summary, code) ||
                    !v.app.m_connection.GetDocumentModifiedTimes(true, {file}, times, code))
                    return false;
            }
            return true;
        });
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_BulkCheckInRun(benchmark::State& state)
{
    BulkVault& v = vault();
    const int count = int(state.range(0));
    const QString folder = v.Files(count);
    const QStringList names = NumberedNames(QStringLiteral("note "), count);
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        // Yes to checking in, No to skipping what the vault has.
        return request.text.contains(QLatin1String("skip")) ? IDNO : IDYES;
    });
    int run = 0;
    paired::Run(
        state,
        [&] {
            v.ForgetDocuments();
            kestBulkLoadFilesGrid grid;
            grid.InitializeGrid();
            auto load = newLoad(grid);
            load->AddBulkPath(folder);
            load->Report().NewReportName();
            const QString report = v.dir.filePath(QStringLiteral("run %1.txt").arg(++run));
            QFile::remove(report);
            load->Report().SetReportPath(report);
            return load->RunBulkCheckIn() && load->m_checkedInNames.size() == count;
        },
        [&] {
            // The vault as the run finds it: without the documents.
            v.ForgetDocuments();
            if (!rawLoopbackCopy(kRunFileBytes * count))
                return false;
            QStringList list, ignored;
            QString text;
            for (const QString& name : names) {
                kestDocumentSummary summary;
                int code = 0;
                const QString file = name + QStringLiteral(".txt");
                if (!v.app.m_connection.GetDocumentSummary(file, QString(), &summary, code) ||
                    !v.app.m_connection.ValidateRevision(file, QStringLiteral("A"), QString(), list, text, code))
                    return false;
            }
            return true;
        });
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_BulkCheckInReportLines(benchmark::State& state)
{
    BulkVault& v = vault();
    const int count = int(state.range(0));
    const QStringList names = NumberedNames(QStringLiteral("pump housing \u00e9 "), count);
    const QString folder = v.dir.filePath(QStringLiteral("reports"));
    QDir().mkpath(folder);
    kestBulkCheckInReport report;
    report.m_strHomeFolder = folder;
    report.NewReportName();
    // The floor appends what the report ends up holding for each document.
    QList<QByteArray> finished;
    for (const QString& name : names) {
        finished.append(kestReportFile::Encode(
            CKestServerAdminApp::LoadString(414).arg(name + QStringLiteral(".tvrprt"), QStringLiteral("A"),
                                                      QStringLiteral("Draft"), QStringLiteral("N-1"),
                                                      QStringLiteral("Pump housing"), QStringLiteral("P\\Pumps"),
                                                      folder + QStringLiteral("/") + name) +
            QStringLiteral("\n")));
        finished.append(kestReportFile::Encode(
            CKestServerAdminApp::LoadString(415).arg(name + QStringLiteral(".tvrprt")) + QStringLiteral("\n")));
    }
    int run = 0;
    paired::Run(
        state,
        [&] {
            const QString path = folder + QStringLiteral("/run %1.txt").arg(++run);
            QFile::remove(path);
            report.SetReportPath(path);
            if (!report.WriteReportHeader(QStringLiteral("P")))
                return false;
            for (const QString& name : names) {
                const QString file = name + QStringLiteral(".tvrprt");
                report.WriteDocumentLine(file, QStringLiteral("A"), QStringLiteral("Draft"), QStringLiteral("N-1"),
                                         QStringLiteral("Pump housing"), QStringLiteral("P\\Pumps"),
                                         folder + QStringLiteral("/") + name);
                report.WriteDocumentOutcome(file, true);
            }
            return QFile::remove(path);
        },
        [&] {
            const QString path = folder + QStringLiteral("/floor.txt");
            {
                QFile create(path);
                if (!create.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    return false;
            }
            for (const QByteArray& line : std::as_const(finished)) {
                QFile file(path);
                if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly) ||
                    !file.seek(file.size()) || file.write(line) != line.size())
                    return false;
            }
            return QFile::remove(path);
        });
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK_TEMPLATE(BM_BulkLoadGridRows, false)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BulkLoadGridRows, true)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkLoadAddFolder)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkCheckInRun)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkCheckInReportLines)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
