// A 1 GiB file up and down the data port to the test vault on loopback,
// beside a raw loopback TCP copy of the same bytes each way in the same run.
// The vault keeps no bytes (it only counts them) and the client's source and
// destination are in memory, so the figures are the transfer's alone. Far
// too long for the test run: built, and run by hand.

#include "platform/CFile.h"
#include "protocol/kestConnection.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

constexpr qint64 kFileBytes = qint64(1) << 30;
constexpr int kBlock = 16384;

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
        TestVaultDocument document;
        document.Name = "Big.bin";
        document.Project = "P";
        TestVaultRevision revision;
        revision.Record.Rev = "A";
        document.Revisions.append(revision);
        state.Documents().AddDocument(document);
        TestVaultFile file;
        file.Size = kFileBytes;
        file.Kept = false;
        state.Files().Put(TestVaultFileStore::RevisionKey("Big.bin", "A"), file);
        connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_DataPortUpload(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        PatternSource source(kFileBytes);
        int code = -1;
        if (!f.connection.PutFile("Big.bin", &source, nullptr, code))
            state.SkipWithError("upload failed");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    f.server.ClearConnections();
}

void BM_DataPortDownload(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        CountingSink sink;
        qint64 time1 = 0;
        qint64 time2 = 0;
        int code = -1;
        if (!f.connection.GetDocumentFile("Big.bin", "A", "P", &sink, nullptr, time1, time2, code) ||
            sink.m_written != kFileBytes)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    f.server.ClearConnections();
}

// A loopback listener with one peer thread per run: the baseline's other end.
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

    int Connect() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return s;
    }
    int Accept() const { return ::accept(m_listener, nullptr, nullptr); }

private:
    int m_listener = -1;
    quint16 m_port = 0;
};

bool sendPattern(int s, qint64 bytes)
{
    char block[kBlock];
    for (qint64 sent = 0; sent < bytes;) {
        const qint64 n = qMin<qint64>(kBlock, bytes - sent);
        TestVaultFile pattern;
        pattern.Kept = false;
        pattern.Fill(block, sent, n);
        if (::send(s, block, size_t(n), MSG_NOSIGNAL) != n)
            return false;
        sent += n;
    }
    return true;
}

qint64 receiveAll(int s)
{
    char block[kBlock];
    qint64 received = 0;
    ssize_t n;
    while ((n = ::recv(s, block, sizeof block, 0)) > 0)
        received += n;
    return received;
}

void BM_RawTcpSend(benchmark::State& state)
{
    RawPeer peer;
    for (auto _ : state) {
        qint64 received = 0;
        std::thread sink([&] {
            const int s = peer.Accept();
            received = receiveAll(s);
            ::close(s);
        });
        const int s = peer.Connect();
        sendPattern(s, kFileBytes);
        ::shutdown(s, SHUT_WR);
        sink.join();
        ::close(s);
        if (received != kFileBytes)
            state.SkipWithError("raw copy short");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_RawTcpReceive(benchmark::State& state)
{
    RawPeer peer;
    for (auto _ : state) {
        std::thread source([&] {
            const int s = peer.Accept();
            sendPattern(s, kFileBytes);
            ::close(s);
        });
        const int s = peer.Connect();
        const qint64 received = receiveAll(s);
        source.join();
        ::close(s);
        if (received != kFileBytes)
            state.SkipWithError("raw copy short");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

} // namespace

BENCHMARK(BM_DataPortUpload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawTcpSend)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataPortDownload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawTcpReceive)->Unit(benchmark::kMillisecond)->Iterations(3);
