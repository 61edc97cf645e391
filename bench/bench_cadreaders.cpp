// The drawing and toolbox readers under load, each beside a baseline measured
// in the same run:
// - the title blocks of a 20 MB DXF drawing with 1,000 inserts, beside
//   reading the file whole;
// - the pictures of 1,000 DWG files, beside reading their first 64 KiB;
// - the library kind of 100,000 paths, beside a plain prefix loop over the
//   same paths and folders.

#include "DxfBenchText.h"
#include "model/kestGlobalSettings.h"
#include "platform/DwgUtility.h"
#include "readers/kestAutocadPreview.h"
#include "readers/kestToolboxUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

constexpr int kInserts = 1000;
constexpr qint64 kDrawingBytes = qint64(20) << 20;
constexpr int kDrawings = 1000;
constexpr int kPaths = 100000;

// Inserts of the title block among enough lines to reach the size.
struct LargeDrawing
{
    QTemporaryDir dir;
    QString path = dir.filePath("large.dxf");
    LargeDrawing()
    {
        QByteArray text;
        DxfPair(text, 0, "SECTION");
        DxfPair(text, 2, "ENTITIES");
        const QByteArray lines = DxfLines(200);
        const qint64 perInsert = kDrawingBytes / kInserts;
        for (int i = 0; i < kInserts; ++i) {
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

LargeDrawing& Drawing()
{
    static LargeDrawing drawing;
    return drawing;
}

void BM_TitleBlocksOfALargeDrawing(benchmark::State& state)
{
    for (auto _ : state) {
        QList<DwgBlockAttributes> records;
        getAttributesFromDwg(Drawing().path, QStringLiteral("TITLE"), 3, 1, records);
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(state.iterations() * QFile(Drawing().path).size());
}
BENCHMARK(BM_TitleBlocksOfALargeDrawing)->Unit(benchmark::kMillisecond);

void BM_ReadingTheDrawingWhole(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(Drawing().path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll());
    }
    state.SetBytesProcessed(state.iterations() * QFile(Drawing().path).size());
}
BENCHMARK(BM_ReadingTheDrawingWhole)->Unit(benchmark::kMillisecond);

// Drawings of 256 KiB whose picture of 40 KiB lies after the image-data section.
struct DwgFiles
{
    QTemporaryDir dir;
    QStringList paths;
    DwgFiles()
    {
        QByteArray bytes(256 * 1024, 'x');
        bytes.replace(0, 6, "AC1018");
        qToLittleEndian<qint32>(128, bytes.data() + 13);
        bytes.replace(128, 16, QByteArray::fromHex("1F256D07D43628289D57CA3F9D44102B"));
        bytes[148] = 1;
        bytes[149] = 2;
        qToLittleEndian<qint32>(1024, bytes.data() + 150);
        qToLittleEndian<qint32>(40 * 1024, bytes.data() + 154);
        for (int i = 0; i < kDrawings; ++i) {
            paths.append(dir.filePath(QStringLiteral("sheet%1.dwg").arg(i)));
            QFile file(paths.last());
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }
};

DwgFiles& Dwgs()
{
    static DwgFiles files;
    return files;
}

void BM_DwgPictures(benchmark::State& state)
{
    const kestAutocadPreview reader;
    for (auto _ : state) {
        for (const QString& path : Dwgs().paths) {
            QByteArray buffer;
            int kind = 0;
            benchmark::DoNotOptimize(reader.ReadPreviewBitmap(path, buffer, kind));
        }
    }
    state.SetItemsProcessed(state.iterations() * kDrawings);
}
BENCHMARK(BM_DwgPictures)->Unit(benchmark::kMillisecond);

void BM_FirstBytesOfTheDwgFiles(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& path : Dwgs().paths) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(file.read(64 * 1024));
        }
    }
    state.SetItemsProcessed(state.iterations() * kDrawings);
}
BENCHMARK(BM_FirstBytesOfTheDwgFiles)->Unit(benchmark::kMillisecond);

struct LibraryPaths
{
    QStringList paths;
    kestGlobalSettings settings;
    LibraryPaths()
    {
        for (int i = 0; i < 10; ++i) {
            settings.m_ToolboxFolders.append(QStringLiteral("\\\\server\\library%1").arg(i));
            settings.m_ToolboxProjects.append(i == 3 ? QStringLiteral("Toolbox References")
                                                     : QStringLiteral("Parts"));
        }
        for (int i = 0; i < kPaths; ++i)
            paths.append(
                QStringLiteral("\\\\server\\library%1\\group%2\\item%3.txt").arg(i % 13).arg(i % 50).arg(i));
    }
};

LibraryPaths& Libraries()
{
    static LibraryPaths libraries;
    return libraries;
}

void BM_LibraryKinds(benchmark::State& state)
{
    kestToolboxUtils utils(nullptr, nullptr);
    for (auto _ : state)
        for (const QString& path : Libraries().paths)
            benchmark::DoNotOptimize(utils.GetLibraryKind(path, &Libraries().settings));
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_LibraryKinds)->Unit(benchmark::kMillisecond);

void BM_PlainPrefixLoop(benchmark::State& state)
{
    const QStringList& folders = Libraries().settings.m_ToolboxFolders;
    for (auto _ : state) {
        for (const QString& path : Libraries().paths) {
            int kind = 0;
            for (const QString& folder : folders)
                if (path.startsWith(folder, Qt::CaseInsensitive) && path.size() > folder.size() &&
                    path[folder.size()] == QLatin1Char('\\')) {
                    kind = 2;
                    break;
                }
            benchmark::DoNotOptimize(kind);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_PlainPrefixLoop)->Unit(benchmark::kMillisecond);

} // namespace
