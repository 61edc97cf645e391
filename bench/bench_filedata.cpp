// Loading a string table's text file of 10,000, 100,000 and 1,000,000 rows
// by 8 columns and packing it into a compact block, each beside a plain read
// of the same file's bytes measured in the same iterations; the counters give
// the ratio to the floor and the growth of both from the size ten times
// smaller. A third figure says what part of the load no tokenizer can save: a
// fresh block of the loaded block's size, with the same large-page advice,
// written once front to back.

#include "PairedGrowth.h"
#include "model/kestFileData.h"
#include "platform/LargeBlock.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kColumns = 8;

// Each size's file is written once, on first use, as the table's own saver
// writes it, and kept for the run.
const QString& tableFile(int rows)
{
    static QTemporaryDir dir;
    static std::map<int, QString> paths;
    QString& path = paths[rows];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("table%1.txt").arg(rows));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return path;
        QString chunk;
        auto flush = [&] {
            out.write(reinterpret_cast<const char*>(chunk.utf16()), chunk.size() * 2);
            chunk.clear();
        };
        out.write("\xFF\xFE", 2);
        chunk = QStringLiteral("#1\r\n#D%1\t%2\r\n").arg(rows).arg(kColumns);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                if (c > 0)
                    chunk += u'\t';
                chunk += QStringLiteral("v%1.%2").arg(r % 9973).arg(c);
            }
            chunk += QStringLiteral("\r\n");
            if (chunk.size() > (1 << 20))
                flush();
        }
        flush();
    }
    return path;
}

// The load beside a plain read of the same file's bytes into one buffer,
// both timed in every iteration.
void BM_LoadTextAsBlock(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString& path = tableFile(rows);
    std::vector<char> buffer(1 << 20);
    qint64 total = 0;
    qint64 blockBytes = 0;
    paired::Run(
        state,
        [&] {
            kestFileData table;
            const bool loaded = table.LoadText(path, false, true, true) && table.GetRowCount() == rows;
            if (loaded)
                blockBytes = table.GetArchiveStore(false)->GetTotalSize();
            return loaded;
        },
        [&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            if (fd < 0)
                return false;
            ssize_t n;
            total = 0;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
                total += n;
                benchmark::DoNotOptimize(buffer.data());
            }
            ::close(fd);
            return true;
        });
    paired::SetGrowths(state, "load");
    state.SetBytesProcessed(state.iterations() * total);

    std::vector<double> freshMs;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        QByteArray block;
        block.reserve(qsizetype(blockBytes));
        LargeBlock::AdviseSequentialFill(block.data(), size_t(block.capacity()));
        block.resize(qsizetype(blockBytes));
        std::memset(block.data(), 1, size_t(blockBytes));
        benchmark::DoNotOptimize(block.data());
        block = QByteArray();
        freshMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double fresh = paired::median(freshMs);
    const double base = state.counters["baseline_ms"];
    state.counters["fresh_block_ms"] = fresh;
    state.counters["fresh_block_ratio"] = base > 0 ? fresh / base : 0;
}

} // namespace

BENCHMARK(BM_LoadTextAsBlock)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
