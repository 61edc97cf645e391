// The bulk load at 1x, 10x and 100x, each beside a floor doing the same work
// in the same run:
// - the files grid filled row by row with its records, beside a grid model
//   filled with the same texts, bare and shown in a plain table view, and
//   the same records made and freed;
// - the Add of a folder of small files against the test vault on loopback,
//   beside the bare round trips it cannot do without (a document summary
//   and a vault time per file);
// - the Add of a folder of 20, 200 and 2,000 small compound documents with
//   a value for each of the vault's 23 properties, set up as the dialog sets
//   it up, beside the document reader taking the same values from the same
//   files and the bare round trips of the set-up the readers and the Add's
//   rules are made from and of each file (its summary, its vault time and
//   the revision check);
// - the check-in run (the measured step adds the folder first, as a user
//   must) of 100, 1,000 and 10,000 files of 4 KiB and of 10, 100 and 1,000
//   files of 1 MiB, beside a raw replay of the very exchanges one run made
//   (connect, the recorded request bytes on the same port, the recorded
//   number of reply bytes read, close), in their order, which carries the
//   files' bytes over loopback as the run's uploads did; the files read from
//   disk and a report of the same size written, as the run must. Each size
//   also gives the growth of the run from the size ten times smaller.
// - the report's lines of a run (each document's line and outcome, every
//   line opened, appended and closed as the report must be), beside the
//   same finished bytes appended the same way by a bare file.

#include "BulkLoadBenchGrid.h"
#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "SmallOleDocument.h"
#include "app/controls/CGridModel.h"
#include "model/kestAcadDrawingData.h"
#include "model/kestDocumentSummary.h"
#include "model/kestGlobalSettings.h"
#include "model/kestQvOleMappingInfo.h"
#include "operations/kestBulkLoad.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"
#include "operations/kestReportFile.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"
#include "readers/kestOlePropertyUtils.h"
#include "testvault/TestVaultDataPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kAddFileBytes = 16 * 1024;

// One connection of a recorded run: its port, every byte the client sent
// and how many bytes the vault answered. The vault keeps no file contents
// in its records: an upload's contents (the named file) go in at contentsAt.
struct Exchange
{
    quint16 port = 0;
    QByteArray request;
    qsizetype replyBytes = 0;
    qsizetype contentsAt = -1;
    QString contentsName;
};

// The upload a data-port record holds: command, the file's name (a byte
// count and UTF-16 units), its size, then the contents the record lacks.
void findUpload(const TestVaultRecord& record, Exchange& exchange)
{
    const QByteArray& bytes = record.Received;
    if (record.Port != TestVaultServer::Port::Data || record.Command != TestVaultDataPort::kPutFile ||
        bytes.size() < 8)
        return;
    const qint32 nameBytes = qFromLittleEndian<qint32>(bytes.constData() + 4);
    if (nameBytes < 0 || bytes.size() < 12 + nameBytes)
        return;
    exchange.contentsAt = 12 + nameBytes;
    exchange.contentsName =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 8), nameBytes / 2);
}

struct BulkVault : PageBenchVault
{
    QString folder;

    BulkVault()
    {
        server.State().AddProject(QStringLiteral("P"));
        // The vault keeps the files' sizes, not their bytes, and no record of
        // the connections but while a run is recorded: a run of 1,000 files
        // of 1 MiB must not be held again every round.
        server.State().Files().SetKeepBytes(false);
        server.SetRecording(false);
        app.m_connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
        folder = dir.filePath(QStringLiteral("files"));
    }

    // count text files of bytes each, made once per count and size.
    QString Files(int count, qint64 bytes = kAddFileBytes)
    {
        const QString path = folder + QLatin1Char('/') + QString::number(bytes) + QLatin1Char('-') + QString::number(count);
        if (QDir(path).exists())
            return path;
        QDir().mkpath(path);
        const QByteArray contents(bytes, 'x');
        for (const QString& name : NumberedNames(QStringLiteral("note "), count)) {
            QFile file(path + QLatin1Char('/') + name + QStringLiteral(".txt"));
            file.open(QIODevice::WriteOnly);
            file.write(contents);
        }
        return path;
    }

    void ForgetDocuments() { server.State().Documents().Clear(); }

    // The connections work made on every port, in the order the vault
    // accepted them.
    std::vector<Exchange> Record(const std::function<bool()>& work)
    {
        using Port = TestVaultServer::Port;
        const Port ports[] = {Port::Request, Port::Data, Port::Admin};
        server.SetRecording(true);
        int before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = server.Accepted(ports[i]);
        std::vector<Exchange> exchanges;
        bool whole = work();
        QList<TestVaultRecord> records;
        for (int i = 0; i < 3 && whole; ++i) {
            whole = server.WaitForConnections(ports[i], server.Accepted(ports[i]) - before[i], 60000);
            records += server.Connections(ports[i]);
        }
        if (whole) {
            std::sort(records.begin(), records.end(),
                      [](const TestVaultRecord& a, const TestVaultRecord& b) { return a.Sequence < b.Sequence; });
            for (const TestVaultRecord& r : records) {
                Exchange exchange;
                exchange.port = server.PortNumber(r.Port);
                exchange.request = r.Received;
                exchange.replyBytes = r.Sent.size();
                findUpload(r, exchange);
                exchanges.push_back(exchange);
            }
        }
        server.SetRecording(false);
        return exchanges;
    }
};

// The recorded exchanges sent again on raw sockets, one connection each,
// reading as many bytes as the vault sent then; an upload's contents are
// read from the file in folder, as the run read them.
bool replay(const std::vector<Exchange>& exchanges, const QString& folder)
{
    quint32 address = 0;
    Socket::ResolveIPv4(QStringLiteral("127.0.0.1"), &address);
    QByteArray reply;
    for (const Exchange& e : exchanges) {
        const SOCKET s = Socket::ConnectAddress(address, e.port, 5000);
        if (s == INVALID_SOCKET)
            return false;
        auto send = [s](const char* bytes, qsizetype count) { return Socket::SendAll(s, bytes, int(count)); };
        bool sent = true;
        if (e.contentsAt < 0) {
            sent = send(e.request.constData(), e.request.size());
        } else {
            QFile file(folder + QLatin1Char('/') + e.contentsName);
            const QByteArray contents = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            sent = !contents.isEmpty() && send(e.request.constData(), e.contentsAt) &&
                   send(contents.constData(), contents.size()) &&
                   send(e.request.constData() + e.contentsAt, e.request.size() - e.contentsAt);
        }
        reply.resize(e.replyBytes);
        qsizetype have = 0;
        while (sent && have < e.replyBytes) {
            const int got = Socket::Recv(s, reply.data() + have, int(e.replyBytes - have));
            if (got <= 0)
                break;
            have += got;
        }
        HardCloseSocket(s);
        if (!sent || have != e.replyBytes)
            return false;
    }
    return true;
}

BulkVault& vault()
{
    static BulkVault& v = PageBenchKept<BulkVault>();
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

// The Add of a folder of small compound documents, each carrying a value
// for every one of the vault's properties, beside the readers' own work on
// the same files (the document reader taking each file's values) and the
// bare round trips the Add cannot do without.
constexpr int kDocumentValues = 23;

void BM_BulkLoadAddDocuments(benchmark::State& state)
{
    BulkVault& v = vault();
    const int count = int(state.range(0));
    const QStringList properties = NumberedNames(QStringLiteral("Property "), kDocumentValues);
    QList<TestVaultCustPropDef> definitions;
    for (const QString& name : properties) {
        TestVaultCustPropDef definition;
        definition.Name = name;
        definitions.append(definition);
    }
    v.server.State().SetCustPropDefs(definitions);
    const QString folder = v.folder + QStringLiteral("/documents-") + QString::number(count);
    const QStringList names = NumberedNames(QStringLiteral("sheet "), count);
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            if (!WriteSmallOleDocument(folder + QLatin1Char('/') + names[i] + QStringLiteral(".dat"), properties, i)) {
                state.SkipWithError("the documents were not written");
                return;
            }
        }
    }
    QStringList values;
    auto add = [&] {
        kestBulkLoadFilesGrid grid;
        grid.InitializeGrid();
        auto load = newLoad(grid);
        load->AddBulkPath(folder);
        return grid.RowCount() == count;
    };
    // The readers' own work on each file, and the round trips the Add cannot
    // do without: first what the readers and the Add's rules are made from
    // (the vault's property names and settings, the mappings of the three
    // readers, since a folder may hold any kind of document, and the
    // revisions a new document takes), then for each file the document's
    // summary, its time in the vault and the vault's word on the revision
    // it would take.
    auto floor = [&] {
        QStringList vaultNames;
        kestGlobalSettings settings;
        kestQvOleMappingInfo cadMapping;
        kestQvOleMappingInfo oleMapping;
        kestAcadDrawingDataMap drawings;
        kestAcadTitleBlockOptions titleBlocks;
        kestDocumentSummary defaults;
        int defaultsCode = 0;
        if (v.app.m_adminConnection.GetPropertyNames(vaultNames) != 0 ||
            v.app.m_adminConnection.GetGlobalSettings(settings) != 0 ||
            v.app.m_connection.GetQvMappingInfo(&cadMapping).GetErrorCode() != 0 ||
            v.app.m_connection.GetOleMappingInfo(&oleMapping).GetErrorCode() != 0 ||
            v.app.m_connection.GetAcadDrawingInfo(&drawings, &titleBlocks).GetErrorCode() != 0 ||
            !v.app.m_connection.GetDocumentSummary(kestBulkLoad::DummyDocumentName(), QString(), &defaults,
                                                   defaultsCode))
            return false;
        kestOlePropertyUtils reader(&oleMapping.GetMap(), &vaultNames);
        for (const QString& name : names) {
            const QString file = name + QStringLiteral(".dat");
            reader.SetFile(folder + QLatin1Char('/') + file);
            if (!reader.GetPropertyValues(&values) || values.size() != kDocumentValues)
                return false;
            kestDocumentSummary summary;
            QList<qint64> times;
            QStringList revisions;
            QString answer;
            int code = 0;
            int error = 0;
            if (!v.app.m_connection.GetDocumentSummary(file, QString(), &summary, code) ||
                !v.app.m_connection.GetDocumentModifiedTimes(true, {file}, times, code) ||
                !v.app.m_connection.ValidateRevision(file, summary.m_DefaultRev, QString(), revisions, answer,
                                                     error))
                return false;
        }
        return true;
    };
    // What one Add and one floor ask of the vault, the Add's set-up included.
    state.counters["round_trips"] = double(v.Record(add).size());
    state.counters["floor_round_trips"] = double(v.Record(floor).size());
    paired::Run(state, add, floor);
    // The later benchmarks find the vault without properties, as before.
    v.server.State().SetCustPropDefs({});
    state.SetItemsProcessed(state.iterations() * count);
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}

// The run of count files of Bytes each, beside the raw replay of one
// recorded run plus reading the files and writing a report as large.
template <qint64 Bytes> void BM_BulkCheckInRun(benchmark::State& state)
{
    static std::map<long, double> medians;
    BulkVault& v = vault();
    const int count = int(state.range(0));
    const QString folder = v.Files(count, Bytes);
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        // Yes to checking in, No to skipping what the vault has.
        return request.text.contains(QLatin1String("skip")) ? IDNO : IDYES;
    });
    int run = 0;
    qint64 reportBytes = 0;
    auto checkIn = [&] {
        // The vault as the run finds it: without the documents.
        v.ForgetDocuments();
        kestBulkLoadFilesGrid grid;
        grid.InitializeGrid();
        auto load = newLoad(grid);
        load->AddBulkPath(folder);
        load->Report().NewReportName();
        const QString report = v.dir.filePath(QStringLiteral("run %1.txt").arg(++run));
        QFile::remove(report);
        load->Report().SetReportPath(report);
        const bool ok = load->RunBulkCheckIn() && load->m_checkedInNames.size() == count;
        reportBytes = QFileInfo(report).size();
        QFile::remove(report);
        return ok;
    };
    const std::vector<Exchange> exchanges = v.Record(checkIn);
    if (exchanges.empty()) {
        state.SkipWithError("the run was not recorded");
        return;
    }
    // As large as the recorded run's report. A later run's report may differ
    // by a digit or two, its duration being longer, and the floor must not
    // take that for a failed write.
    const QByteArray reportText(reportBytes, 'r');
    const QString floorReport = v.dir.filePath(QStringLiteral("floor report.txt"));
    paired::Run(state, checkIn, [&] {
        v.ForgetDocuments();
        QFile report(floorReport);
        return replay(exchanges, folder) && report.open(QIODevice::WriteOnly) &&
               report.write(reportText) == reportText.size();
    });
    state.counters["round_trips"] = double(exchanges.size());
    paired::SetGrowth(state, medians);
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * count * Bytes);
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
// An Add of 2,000 documents takes over a second: each size is given time
// for several rounds, so its median is one of several.
BENCHMARK(BM_BulkLoadAddDocuments)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->MinTime(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Five rounds each, so that every size gives a median of its rounds' ratios.
BENCHMARK_TEMPLATE(BM_BulkCheckInRun, 4096)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BulkCheckInRun, 1048576)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkCheckInReportLines)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
