// Loading a string table's text file of 1,000,000 rows by 8 columns and
// packing it into a compact block, beside a plain read of the same file's
// bytes measured in the same iterations.

#include "PairedRatio.h"
#include "model/kestFileData.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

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
    paired::Run(
        state,
        [&] {
            kestFileData table;
            return table.LoadText(path, false, true, true) && table.GetRowCount() == kRows;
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
}

} // namespace

BENCHMARK(BM_LoadTextAsBlock)->Unit(benchmark::kMillisecond)->UseManualTime();
