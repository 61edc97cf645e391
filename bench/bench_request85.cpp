// The vault-status poll (request 85) as the progress runner sends it, 100,
// 1,000 and 10,000 times on loopback against a scripted server, each beside
// as many raw TCP exchanges of the very same bytes to the same server in the
// same rounds: connect, header block out, reply in, body out, reply in,
// abortive close. The counters give the ratio to the floor and the growth of
// both from the size ten times smaller.

#include "PairedGrowth.h"
#include "model/kestVaultStatusInfo.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/kestConnection.h"
#include "tests/support/LoopbackPeer.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

namespace {

QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray wstr(const QString& text)
{
    return le32(1) + le32(qint32(text.size() * 2)) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray block(const QByteArray& body)
{
    return le32(qint32(body.size())) + body;
}

struct Fixture
{
    const QByteArray headerReply = block(le32(0) + wstr(""));
    const QByteArray statusReply =
        block(le32(85) + wstr("Copying project files") + le32(512) + le32(1000) + le32(0) + wstr(""));
    QByteArray header; // what the client sends first
    QByteArray body;   // and then
    LoopbackPeer server{[this](int fd, int) {
        const QByteArray received = peer::ReceiveBlock(fd);
        if (received.isEmpty())
            return;
        peer::Send(fd, headerReply);
        const QByteArray request = peer::ReceiveBlock(fd);
        peer::Send(fd, statusReply);
        if (header.isEmpty()) {
            header = received;
            body = request;
        }
    }};
    kestConnection connection;

    Fixture()
    {
        connection.Init("127.0.0.1", server.Port(), server.Port(), "admin", "secret", 2, 0);
        kestVaultStatusInfo info;
        connection.GetVaultStatus(&info);
        server.WaitHandled(1);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

bool receiveExactly(SOCKET s, char* buffer, int count)
{
    int have = 0;
    while (have < count) {
        const int got = Socket::Recv(s, buffer + have, count - have);
        if (got <= 0)
            return false;
        have += got;
    }
    return true;
}

// The polls of one round, each a connection of its own as the runner makes
// them, beside as many raw exchanges of the same bytes.
void BM_Request85Polls(benchmark::State& state)
{
    Fixture& f = fixture();
    const qint64 polls = state.range(0);
    quint32 address = 0;
    Socket::ResolveIPv4("127.0.0.1", &address);
    QByteArray reply(qMax(f.headerReply.size(), f.statusReply.size()), Qt::Uninitialized);
    kestVaultStatusInfo info;
    paired::Run(
        state,
        [&] {
            for (qint64 i = 0; i < polls; ++i) {
                if (f.connection.GetVaultStatus(&info).GetCode() != 0)
                    return false;
                benchmark::DoNotOptimize(info);
            }
            return true;
        },
        [&] {
            for (qint64 i = 0; i < polls; ++i) {
                const SOCKET s = Socket::ConnectAddress(address, f.server.Port(), 5000);
                const bool ok = s != INVALID_SOCKET &&
                                Socket::SendAll(s, f.header.constData(), f.header.size()) &&
                                receiveExactly(s, reply.data(), int(f.headerReply.size())) &&
                                Socket::SendAll(s, f.body.constData(), f.body.size()) &&
                                receiveExactly(s, reply.data(), int(f.statusReply.size()));
                if (s != INVALID_SOCKET)
                    HardCloseSocket(s);
                if (!ok)
                    return false;
                benchmark::DoNotOptimize(reply);
            }
            return true;
        });
    paired::SetGrowths(state, "polls");
    state.SetItemsProcessed(state.iterations() * polls);
}

} // namespace

BENCHMARK(BM_Request85Polls)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
