// The drawing and toolbox readers at 1x, 10x and 100x a realistic load, each
// beside a floor timed in alternating rounds of the same run:
// - the title blocks of a DXF drawing of 0.2, 2 and 20 MB with 10, 100 and
//   1,000 inserts, beside reading the file whole into one reused buffer (a
//   fresh 20 MB buffer every round cost the floor more page faults than
//   reading);
// - the pictures of 10, 100 and 1,000 DWG files, beside reading their first
//   64 KiB;
// - the library kind of 1,000, 10,000 and 100,000 paths, beside a plain
//   prefix loop over the same paths and folders.
// Time per tenfold step should grow about tenfold, and the ratio to the
// floor stay flat.

#include "DxfBenchText.h"
#include "PairedRatio.h"
#include "model/kestGlobalSettings.h"
#include "platform/DwgUtility.h"
#include "readers/kestAutocadPreview.h"
#include "readers/kestToolboxUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kBaseInserts = 10;
constexpr qint64 kBaseDrawingBytes = (qint64(20) << 20) / 100;

// Inserts of the title block among enough lines to reach the size.
struct LargeDrawing
{
    QTemporaryDir dir;
    QString path = dir.filePath("large.dxf");
    explicit LargeDrawing(int scale)
    {
        const int inserts = kBaseInserts * scale;
        QByteArray text;
        DxfPair(text, 0, "SECTION");
        DxfPair(text, 2, "ENTITIES");
        const QByteArray lines = DxfLines(200);
        const qint64 perInsert = kBaseDrawingBytes / kBaseInserts;
        for (int i = 0; i < inserts; ++i) {
            const qsizetype start = text.size();
            DxfPair(text, 0, "INSERT");
            DxfPair(text, 8, "0");
            DxfPair(text, 2, i % 2 ? "TITLE" : "FRAME");
            DxfPair(text, 66, "1");
            for (const char* tag : {"NO", "DESC", "REV"}) {
                DxfPair(text, 0, "ATTRIB");
                DxfPair(text, 8, "0");
                DxfPair(text, 1, QByteArray("value ") + QByteArray::number(i));
                DxfPair(text, 2, tag);
            }
            DxfPair(text, 0, "SEQEND");
            while (text.size() - start < perInsert)
                text += lines;
        }
        DxfPair(text, 0, "ENDSEC");
        DxfPair(text, 0, "EOF");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
};

// Each size's files are written once, on first use, and kept for the run.
template <typename Files> Files& ForSize(int size)
{
    static std::map<int, std::unique_ptr<Files>> made;
    auto& files = made[size];
    if (!files)
        files = std::make_unique<Files>(size);
    return *files;
}

void BM_TitleBlocksOfADrawing(benchmark::State& state)
{
    const QString& path = ForSize<LargeDrawing>(int(state.range(0))).path;
    QByteArray buffer;
    paired::Run(
        state,
        [&] {
            QList<DwgBlockAttributes> records;
            const bool read = getAttributesFromDwg(path, QStringLiteral("TITLE"), 3, 1, records) != 0;
            benchmark::DoNotOptimize(records);
            return read && !records.isEmpty();
        },
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            buffer.resize(file.size());
            const qint64 read = file.read(buffer.data(), buffer.size());
            benchmark::DoNotOptimize(buffer.data());
            return read == buffer.size();
        });
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_TitleBlocksOfADrawing)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Drawings of 256 KiB whose picture of 40 KiB lies after the image-data section.
struct DwgFiles
{
    QTemporaryDir dir;
    QStringList paths;
    explicit DwgFiles(int count)
    {
        QByteArray bytes(256 * 1024, 'x');
        bytes.replace(0, 6, "AC1018");
        qToLittleEndian<qint32>(128, bytes.data() + 13);
        bytes.replace(128, 16, QByteArray::fromHex("1F256D07D43628289D57CA3F9D44102B"));
        bytes[148] = 1;
        bytes[149] = 2;
        qToLittleEndian<qint32>(1024, bytes.data() + 150);
        qToLittleEndian<qint32>(40 * 1024, bytes.data() + 154);
        for (int i = 0; i < count; ++i) {
            paths.append(dir.filePath(QStringLiteral("sheet%1.dwg").arg(i)));
            QFile file(paths.last());
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }
};

void BM_DwgPictures(benchmark::State& state)
{
    const QStringList& paths = ForSize<DwgFiles>(int(state.range(0))).paths;
    const kestAutocadPreview reader;
    paired::Run(
        state,
        [&] {
            qsizetype pictureBytes = 0;
            for (const QString& path : paths) {
                QByteArray buffer;
                int kind = 0;
                benchmark::DoNotOptimize(reader.ReadPreviewBitmap(path, buffer, kind));
                pictureBytes += buffer.size();
            }
            return pictureBytes > 0;
        },
        [&] {
            qsizetype read = 0;
            for (const QString& path : paths) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    read += file.read(64 * 1024).size();
            }
            benchmark::DoNotOptimize(read);
            return read > 0;
        });
    state.SetItemsProcessed(state.iterations() * paths.size());
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_DwgPictures)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

struct LibraryPaths
{
    QStringList paths;
    kestGlobalSettings settings;
    explicit LibraryPaths(int count)
    {
        for (int i = 0; i < 10; ++i) {
            settings.m_ToolboxFolders.append(QStringLiteral("\\\\server\\library%1").arg(i));
            settings.m_ToolboxProjects.append(i == 3 ? QStringLiteral("Toolbox References")
                                                     : QStringLiteral("Parts"));
        }
        for (int i = 0; i < count; ++i)
            paths.append(
                QStringLiteral("\\\\server\\library%1\\group%2\\item%3.txt").arg(i % 13).arg(i % 50).arg(i));
    }
};

void BM_LibraryKinds(benchmark::State& state)
{
    const LibraryPaths& libraries = ForSize<LibraryPaths>(int(state.range(0)));
    const QStringList& folders = libraries.settings.m_ToolboxFolders;
    kestToolboxUtils utils(nullptr, nullptr);
    paired::Run(
        state,
        [&] {
            int libraryPaths = 0;
            for (const QString& path : libraries.paths)
                libraryPaths += utils.GetLibraryKind(path, &libraries.settings) != 0;
            benchmark::DoNotOptimize(libraryPaths);
            return libraryPaths > 0;
        },
        [&] {
            int libraryPaths = 0;
            for (const QString& path : libraries.paths) {
                int kind = 0;
                for (const QString& folder : folders)
                    if (path.startsWith(folder, Qt::CaseInsensitive) && path.size() > folder.size() &&
                        path[folder.size()] == QLatin1Char('\\')) {
                        kind = 2;
                        break;
                    }
                libraryPaths += kind != 0;
            }
            benchmark::DoNotOptimize(libraryPaths);
            return libraryPaths > 0;
        });
    state.SetItemsProcessed(state.iterations() * libraries.paths.size());
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_LibraryKinds)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
