// Loading a string table's text file of 1,000,000 rows by 8 columns and
// packing it into a compact block, beside a plain read of the same file's
// bytes measured in the same iterations. A third figure says what part of the
// load no tokenizer can save: a fresh block of the loaded block's size, with
// the same large-page advice, written once front to back.

#include "PairedRatio.h"
#include "model/kestFileData.h"
#include "platform/LargeBlock.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 8;

// The file is written once per run, as the table's own saver writes it.
const QString& tableFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("table.txt"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return file;
        QString chunk;
        auto flush = [&] {
            out.write(reinterpret_cast<const char*>(chunk.utf16()), chunk.size() * 2);
            chunk.clear();
        };
        out.write("\xFF\xFE", 2);
        chunk = QStringLiteral("#1\r\n#D%1\t%2\r\n").arg(kRows).arg(kColumns);
        for (int r = 0; r < kRows; ++r) {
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
        return file;
    }();
    return path;
}

// The load beside a plain read of the same file's bytes into one buffer,
// both timed in every iteration.
void BM_LoadTextAsBlock(benchmark::State& state)
{
    const QString& path = tableFile();
    std::vector<char> buffer(1 << 20);
    qint64 total = 0;
    qint64 blockBytes = 0;
    paired::Run(
        state,
        [&] {
            kestFileData table;
            const bool loaded = table.LoadText(path, false, true, true) && table.GetRowCount() == kRows;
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
        freshMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double fresh = paired::median(freshMs);
    const double base = state.counters["baseline_ms"];
    state.counters["fresh_block_ms"] = fresh;
    state.counters["fresh_block_ratio"] = base > 0 ? fresh / base : 0;
}

} // namespace

BENCHMARK(BM_LoadTextAsBlock)->Unit(benchmark::kMillisecond)->UseManualTime();
