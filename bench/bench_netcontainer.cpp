// Receiving and inflating a container whose archive image is 100 MiB, beside
// zlib's own uncompress of the same body and a raw transfer of the same bytes
// over the same kind of socket, measured in the same run.

#include "protocol/kestNetContainer.h"

#include <QByteArray>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kImageBytes = 100LL << 20;

struct Container
{
    QByteArray wire; // header and body
    qint64 bodyBytes = 0;
};

// Records of the kind a tree transfer carries, compressed once per run; the
// image itself is dropped after compressing, so only the body stays in memory.
const Container& container()
{
    static const Container c = [] {
        QByteArray image;
        image.reserve(kImageBytes);
        quint32 seed = 12345;
        while (image.size() < kImageBytes) {
            seed = seed * 1103515245u + 12345u;
            const QString name = QStringLiteral("Document%1.part").arg(seed % 100000);
            quint8 number[4];
            qToLittleEndian(seed, number);
            image.append(reinterpret_cast<const char*>(number), 4);
            image.append(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
        }
        image.resize(kImageBytes);
        uLongf length = compressBound(uLong(image.size()));
        Container out;
        out.wire.resize(qsizetype(8 + length));
        compress2(reinterpret_cast<Bytef*>(out.wire.data() + 8), &length,
                  reinterpret_cast<const Bytef*>(image.constData()), uLong(image.size()), 1);
        out.wire.resize(qsizetype(8 + length));
        qToLittleEndian(qint32(kImageBytes), out.wire.data());
        qToLittleEndian(qint32(length), out.wire.data() + 4);
        out.bodyBytes = qint64(length);
        return out;
    }();
    return c;
}

// Sends the bytes from a thread of their own and gives the receiving end.
struct Sender
{
    int fds[2];
    std::thread thread;
    explicit Sender(const QByteArray& bytes)
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        thread = std::thread([this, &bytes] {
            qint64 sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n =
                    ::send(fds[1], bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        });
    }
    ~Sender()
    {
        thread.join();
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

void BM_ContainerReceive(benchmark::State& state)
{
    const Container& c = container();
    for (auto _ : state) {
        Sender sender(c.wire);
        kestNetContainer received(sender.fds[0], kestNetContainer::modeLoad);
        if (received.Receive() != 0) {
            state.SkipWithError("the container did not arrive");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_UncompressBaseline(benchmark::State& state)
{
    const Container& c = container();
    std::vector<Bytef> image(static_cast<size_t>(kImageBytes));
    for (auto _ : state) {
        uLongf length = uLongf(image.size());
        uncompress(image.data(), &length, reinterpret_cast<const Bytef*>(c.wire.constData() + 8),
                   uLong(c.bodyBytes));
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

// The same, into memory fresh from the system each time, as a receiver must.
void BM_UncompressFreshBaseline(benchmark::State& state)
{
    const Container& c = container();
    for (auto _ : state) {
        std::unique_ptr<Bytef[]> image(new Bytef[size_t(kImageBytes)]);
        uLongf length = uLongf(kImageBytes);
        uncompress(image.get(), &length, reinterpret_cast<const Bytef*>(c.wire.constData() + 8),
                   uLong(c.bodyBytes));
        benchmark::DoNotOptimize(image.get());
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_RawTransferBaseline(benchmark::State& state)
{
    const Container& c = container();
    std::vector<char> body(size_t(c.wire.size()));
    for (auto _ : state) {
        Sender sender(c.wire);
        qint64 got = 0;
        while (got < c.wire.size()) {
            const ssize_t n = ::recv(sender.fds[0], body.data() + got, size_t(c.wire.size() - got), 0);
            if (n <= 0)
                break;
            got += n;
        }
    }
    state.SetBytesProcessed(state.iterations() * c.wire.size());
}

} // namespace

BENCHMARK(BM_UncompressBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncompressFreshBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTransferBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerReceive)->Unit(benchmark::kMillisecond);
