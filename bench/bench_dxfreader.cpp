// The drawing reader at 1x, 10x and 100x a drawing of 0.5 MB, each beside a
// bare scan of the same file's group codes through one reused buffer:
// - the title blocks a drawing defines (100 blocks of four attribute
//   definitions per 0.5 MB, so 10,000 blocks in the 50 MB drawing), saved as
//   text and in the binary form;
// - the occurrences of a title block drawn inside a sheet frame, one sheet
//   per layout block (10 sheets per 0.5 MB).

#include "DxfBenchText.h"
#include "PairedRatio.h"
#include "platform/DwgUtility.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr qint64 kBaseBytes = 512 * 1024;
constexpr int kBaseBlocks = 100;
constexpr int kBaseSheets = 10;

// Sheets as layout blocks, each inserting its own frame, which carries the
// title block with its values; padded with lines to the size.
bool WriteDxfSheets(const QString& path, int sheets, qint64 bytes)
{
    const QByteArray lines = DxfLines(20);
    QByteArray text;
    text.reserve(bytes + (1 << 20));
    DxfPair(text, 0, "SECTION");
    DxfPair(text, 2, "HEADER");
    DxfPair(text, 9, "$ACADVER");
    DxfPair(text, 1, "AC1018");
    DxfPair(text, 9, "$DWGCODEPAGE");
    DxfPair(text, 3, "ANSI_1252");
    DxfPair(text, 0, "ENDSEC");
    DxfPair(text, 0, "SECTION");
    DxfPair(text, 2, "BLOCKS");
    const qint64 perSheet = bytes / sheets;
    for (int i = 0; i < sheets; ++i) {
        const qsizetype start = text.size();
        const QByteArray frame = "FRAME" + QByteArray::number(i);
        DxfPair(text, 0, "BLOCK");
        DxfPair(text, 2, frame);
        DxfPair(text, 70, "0");
        DxfPair(text, 0, "INSERT");
        DxfPair(text, 2, "TITLE");
        DxfPair(text, 66, "1");
        for (const char* tag : {"NO", "DESC", "REV", "DATE"}) {
            DxfPair(text, 0, "ATTRIB");
            DxfPair(text, 1,
                    "Gr\xF6\xDF"
                    "e " +
                        QByteArray::number(i));
            DxfPair(text, 2, tag);
        }
        DxfPair(text, 0, "SEQEND");
        DxfPad(text, lines, start, perSheet / 2);
        DxfPair(text, 0, "ENDBLK");
        DxfPair(text, 0, "BLOCK");
        DxfPair(text, 2, "*Paper_Space" + QByteArray::number(i));
        DxfPair(text, 70, "1");
        DxfPair(text, 0, "INSERT");
        DxfPair(text, 2, frame);
        DxfPad(text, lines, start, perSheet);
        DxfPair(text, 0, "ENDBLK");
    }
    return DxfEndAndWrite(text, path);
}

// Each drawing is written once, on first use, and kept for the run.
const QString& DrawingFile(const QString& name, int scale, bool (*write)(const QString&, int, qint64),
                           int count)
{
    static QTemporaryDir dir;
    static std::map<QString, QString> paths;
    const QString file = QStringLiteral("%1%2.dxf").arg(name).arg(scale);
    QString& path = paths[file];
    if (path.isEmpty()) {
        path = dir.filePath(file);
        write(path, count * scale, kBaseBytes * scale);
    }
    return path;
}

// The title-block drawing rewritten in the binary form.
bool WriteBinaryDxfTitleBlocks(const QString& path, int blocks, qint64 bytes)
{
    return WriteDxfTitleBlocks(path, blocks, bytes) && DxfRewriteBinary(path);
}

// The title blocks of the drawing one writer makes, beside that form's bare scan.
void TitleBlocksOfADrawing(benchmark::State& state, const QString& name,
                           bool (*write)(const QString&, int, qint64),
                           bool (*scan)(const QString&, DxfScanCount&))
{
    const int scale = int(state.range(0));
    const QString& path = DrawingFile(name, scale, write, kBaseBlocks);
    paired::Run(
        state,
        [&] {
            QList<DwgTitleBlock> blocks;
            int flag = 0;
            return GetAttributesFromTitleBlock(path, blocks, &flag) != 0 &&
                   blocks.size() == kBaseBlocks * scale && blocks.back().attributeNames.size() == 4;
        },
        [&] {
            DxfScanCount count;
            return scan(path, count) && count.blocks == kBaseBlocks * scale &&
                   count.attdefs == 4 * kBaseBlocks * scale;
        });
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_TitleBlocksOfADrawing(benchmark::State& state)
{
    TitleBlocksOfADrawing(state, QStringLiteral("blocks"), WriteDxfTitleBlocks, DxfBareScan);
}

void BM_TitleBlocksOfABinaryDrawing(benchmark::State& state)
{
    TitleBlocksOfADrawing(state, QStringLiteral("binaryblocks"), WriteBinaryDxfTitleBlocks,
                          DxfBinaryBareScan);
}

void BM_TitleBlockInFramesOnEverySheet(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const QString& path = DrawingFile("sheets", scale, WriteDxfSheets, kBaseSheets);
    paired::Run(
        state,
        [&] {
            QList<DwgBlockAttributes> records;
            return getAttributesFromDwg(path, QStringLiteral("TITLE"), 3, 1, records) != 0 &&
                   records.size() == kBaseSheets * scale;
        },
        [&] {
            DxfScanCount count;
            return DxfBareScan(path, count) && count.inserts == 2 * kBaseSheets * scale;
        });
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

} // namespace

BENCHMARK(BM_TitleBlocksOfADrawing)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleBlocksOfABinaryDrawing)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleBlockInFramesOnEverySheet)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
