// A file of 10, 100 and 1,000 MiB up and down the data port to the test vault
// on loopback, each beside a raw loopback TCP copy of the same bytes each
// way, with the same socket options and the same pieces on both ends, timed
// in the same iterations. The counters give the ratio to the floor and the
// growth of both from the size ten times smaller.
// The vault keeps no bytes (it only counts them) and the client's source and
// destination are in memory, so the figures are the transfer's alone. Far
// too long for the test run: built, and run by hand.

#include "PairedGrowth.h"
#include "platform/CFile.h"
#include "protocol/kestConnection.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// The sizes in MiB, each a document of its own in the vault.
constexpr int kSizes[] = {10, 100, 1000};
// The client's blocks, and the test vault's own pieces each way.
constexpr qint64 kBlock = 16384;
constexpr qint64 kVaultUploadPiece = 64 * 1024;
constexpr qint64 kVaultReplyPiece = 256 * 1024;

// The file's bytes without holding them: the vault's own pattern, read in
// whatever pieces the transfer asks for.
class PatternSource : public CFile
{
public:
    explicit PatternSource(qint64 length) : m_length(length) {}
    quint32 Read(void* buffer, quint32 count) override
    {
        const qint64 n = qMin<qint64>(count, m_length - m_position);
        TestVaultFile pattern;
        pattern.Kept = false;
        pattern.Fill(static_cast<char*>(buffer), m_position, n);
        m_position += n;
        return quint32(n);
    }
    void Write(const void*, quint32) override {}
    qint64 GetLength() const override { return m_length; }
    qint64 Seek(qint64 offset, int) override { return m_position = offset; }

private:
    qint64 m_length;
    qint64 m_position = 0;
};

// A destination that counts what it is given.
class CountingSink : public CFile
{
public:
    quint32 Read(void*, quint32) override { return 0; }
    void Write(const void*, quint32 count) override { m_written += count; }
    qint64 m_written = 0;
};

QString documentName(int mebibytes)
{
    return QStringLiteral("Big%1.bin").arg(mebibytes);
}

struct Fixture
{
    TestVaultServer server;
    kestConnection connection;

    Fixture()
    {
        server.Start();
        TestVaultState& state = server.State();
        state.AddUser("ann", "pw");
        state.AddProject("P");
        state.Files().SetKeepBytes(false);
        for (const int mebibytes : kSizes) {
            TestVaultDocument document;
            document.Name = documentName(mebibytes);
            document.Project = "P";
            TestVaultRevision revision;
            revision.Record.Rev = "A";
            document.Revisions.append(revision);
            state.Documents().AddDocument(document);
            TestVaultFile file;
            file.Size = qint64(mebibytes) << 20;
            file.Kept = false;
            state.Files().Put(TestVaultFileStore::RevisionKey(document.Name, "A"), file);
        }
        connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
        // The vault keeps uploads only for a client that logged in.
        kestError login;
        connection.Login(login);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A loopback listener: the baseline's other end, with the test vault's own
// socket options (TCP_NODELAY, the system's buffers).
class RawPeer
{
public:
    RawPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RawPeer() { ::close(m_listener); }

    // The client's end as the data port opens it: 64 KiB buffers each way
    // and TCP_NODELAY.
    int Connect() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const int size = 65536;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        noDelay(s);
        return s;
    }
    int Accept() const
    {
        const int s = ::accept(m_listener, nullptr, nullptr);
        noDelay(s);
        return s;
    }

private:
    static void noDelay(int s)
    {
        int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    int m_listener = -1;
    quint16 m_port = 0;
};

// The pattern in pieces of the given size, one send call each.
bool sendPattern(int s, qint64 bytes, qint64 piece)
{
    std::vector<char> block(static_cast<size_t>(piece));
    for (qint64 sent = 0; sent < bytes;) {
        const qint64 n = qMin<qint64>(piece, bytes - sent);
        TestVaultFile pattern;
        pattern.Kept = false;
        pattern.Fill(block.data(), sent, n);
        for (qint64 done = 0; done < n;) {
            const ssize_t out = ::send(s, block.data() + done, size_t(n - done), MSG_NOSIGNAL);
            if (out <= 0)
                return false;
            done += out;
        }
        sent += n;
    }
    return true;
}

qint64 receiveAll(int s, qint64 piece)
{
    std::vector<char> block(static_cast<size_t>(piece));
    qint64 received = 0;
    ssize_t n;
    while ((n = ::recv(s, block.data(), block.size(), 0)) > 0)
        received += n;
    return received;
}

// Up: the client's 16 KiB sends against a peer that takes 64 KiB pieces, as
// the test vault does.
bool rawUpload(const RawPeer& peer, qint64 fileBytes)
{
    qint64 received = 0;
    std::thread sink([&] {
        const int s = peer.Accept();
        received = receiveAll(s, kVaultUploadPiece);
        ::close(s);
    });
    const int s = peer.Connect();
    sendPattern(s, fileBytes, kBlock);
    ::shutdown(s, SHUT_WR);
    sink.join();
    ::close(s);
    return received == fileBytes;
}

// Down: a peer that sends 256 KiB pieces, as the test vault does, against
// the client's 16 KiB receives.
bool rawDownload(const RawPeer& peer, qint64 fileBytes)
{
    std::thread source([&] {
        const int s = peer.Accept();
        sendPattern(s, fileBytes, kVaultReplyPiece);
        ::close(s);
    });
    const int s = peer.Connect();
    const qint64 received = receiveAll(s, kBlock);
    source.join();
    ::close(s);
    return received == fileBytes;
}

void BM_DataPortUpload(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString name = documentName(int(state.range(0)));
    const qint64 fileBytes = state.range(0) << 20;
    RawPeer peer;
    paired::Run(
        state,
        [&] {
            PatternSource source(fileBytes);
            int code = -1;
            const bool ok = f.connection.PutFile(name, &source, nullptr, code);
            f.server.ClearConnections();
            return ok;
        },
        [&] { return rawUpload(peer, fileBytes); });
    paired::SetGrowths(state, "upload");
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

void BM_DataPortDownload(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString name = documentName(int(state.range(0)));
    const qint64 fileBytes = state.range(0) << 20;
    RawPeer peer;
    paired::Run(
        state,
        [&] {
            CountingSink sink;
            qint64 time1 = 0;
            qint64 time2 = 0;
            int code = -1;
            const bool ok =
                f.connection.GetDocumentFile(name, "A", "P", &sink, nullptr, time1, time2, code) &&
                sink.m_written == fileBytes;
            f.server.ClearConnections();
            return ok;
        },
        [&] { return rawDownload(peer, fileBytes); });
    paired::SetGrowths(state, "download");
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

// Five rounds a size: the largest file takes a second a round.
void atEverySize(benchmark::internal::Benchmark* run)
{
    for (const int mebibytes : kSizes)
        run->Arg(mebibytes);
    run->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
}

} // namespace

BENCHMARK(BM_DataPortUpload)->Apply(atEverySize);
BENCHMARK(BM_DataPortDownload)->Apply(atEverySize);
