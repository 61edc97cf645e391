// Receiving and inflating a container whose archive image is 1, 10 and
// 100 MiB, each timed in the same rounds as a floor at the same size: zlib's
// own uncompress of the same body (into a reused buffer, or into memory fresh
// from the system as a receiver's must be), or the whole job done plainly: a
// raw transfer of the same bytes over the same kind of socket, then zlib's
// uncompress of the body into fresh memory. The counters give the ratio to the
// floor and the growth of both from the size ten times smaller.

#include "PairedGrowth.h"
#include "protocol/kestNetContainer.h"

#include <QByteArray>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Container
{
    QByteArray wire; // header and body
    qint64 imageBytes = 0;
    qint64 bodyBytes = 0;
};

// Records of the kind a tree transfer carries, compressed once per run for
// each size; the image itself is dropped after compressing, so only the body
// stays in memory.
const Container& container(int mebibytes)
{
    static std::map<int, Container> containers;
    Container& c = containers[mebibytes];
    if (c.wire.isEmpty()) {
        const qint64 kImageBytes = qint64(mebibytes) << 20;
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
        c.wire.resize(qsizetype(8 + length));
        compress2(reinterpret_cast<Bytef*>(c.wire.data() + 8), &length,
                  reinterpret_cast<const Bytef*>(image.constData()), uLong(image.size()), 1);
        c.wire.resize(qsizetype(8 + length));
        qToLittleEndian(qint32(kImageBytes), c.wire.data());
        qToLittleEndian(qint32(length), c.wire.data() + 4);
        c.imageBytes = kImageBytes;
        c.bodyBytes = qint64(length);
    }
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

bool receive(const Container& c)
{
    Sender sender(c.wire);
    kestNetContainer received(sender.fds[0], kestNetContainer::modeLoad);
    return received.Receive() == 0;
}

bool uncompressInto(const Container& c, Bytef* image)
{
    uLongf length = uLongf(c.imageBytes);
    const int result = uncompress(image, &length, reinterpret_cast<const Bytef*>(c.wire.constData() + 8),
                                  uLong(c.bodyBytes));
    benchmark::DoNotOptimize(image);
    return result == Z_OK && qint64(length) == c.imageBytes;
}

// The receive beside the floor the capture names, at the size in MiB.
template <typename Floor>
void BM_ContainerReceive(benchmark::State& state, Floor makeFloor, const char* floorName)
{
    const Container& c = container(int(state.range(0)));
    auto floor = makeFloor(c);
    paired::Run(
        state, [&] { return receive(c); }, floor);
    paired::SetGrowths(state, floorName);
    state.SetBytesProcessed(state.iterations() * c.imageBytes);
}

// zlib's uncompress of the same body into one buffer, reused.
auto uncompressFloor(const Container& c)
{
    return [&c, image = std::make_shared<std::vector<Bytef>>(size_t(c.imageBytes))] {
        return uncompressInto(c, image->data());
    };
}

// The same, into memory fresh from the system each time, as a receiver must.
auto uncompressFreshFloor(const Container& c)
{
    return [&c] {
        std::unique_ptr<Bytef[]> image(new Bytef[size_t(c.imageBytes)]);
        return uncompressInto(c, image.get());
    };
}

// The whole of a receiver's job done plainly: the same bytes over the same
// kind of socket into one buffer, then the body inflated from there into
// memory fresh from the system.
auto transferAndUncompressFloor(const Container& c)
{
    return [&c, wire = std::make_shared<std::vector<char>>(size_t(c.wire.size()))] {
        Sender sender(c.wire);
        qint64 got = 0;
        while (got < c.wire.size()) {
            const ssize_t n = ::recv(sender.fds[0], wire->data() + got, size_t(c.wire.size() - got), 0);
            if (n <= 0)
                break;
            got += n;
        }
        if (got != c.wire.size())
            return false;
        std::unique_ptr<Bytef[]> image(new Bytef[size_t(c.imageBytes)]);
        uLongf length = uLongf(c.imageBytes);
        const int result = uncompress(image.get(), &length, reinterpret_cast<const Bytef*>(wire->data() + 8),
                                      uLong(c.bodyBytes));
        benchmark::DoNotOptimize(image.get());
        return result == Z_OK && qint64(length) == c.imageBytes;
    };
}

// The image's sizes in MiB.
void atImageSizes(benchmark::internal::Benchmark* run)
{
    run->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(BM_ContainerReceive, vs_uncompress, uncompressFloor, "uncompress")->Apply(atImageSizes);
BENCHMARK_CAPTURE(BM_ContainerReceive, vs_uncompress_fresh, uncompressFreshFloor, "fresh")
    ->Apply(atImageSizes);
BENCHMARK_CAPTURE(BM_ContainerReceive, vs_transfer_and_uncompress, transferAndUncompressFloor, "transfer")
    ->Apply(atImageSizes);
