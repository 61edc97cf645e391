// One admin request round trip on loopback (the list of users from the test
// vault server), beside a raw TCP connect-send-receive-close of the very same
// bytes to the same server, measured in the same run.

#include "protocol/HardCloseSocket.h"
#include "protocol/kestAdminConnection.h"
#include "testvault/TestVaultServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

namespace {

struct Fixture
{
    TestVaultServer server;
    kestAdminConnection connection;
    QByteArray request;  // what the client sends for the request
    int replyBytes = 0;  // what the server answers

    Fixture()
    {
        server.Start();
        server.State().AddUser("ann", "pw");
        server.State().SetAdminUsers(QString(), {"ann"});
        for (int i = 0; i < 20; ++i)
            server.State().AddUser(QStringLiteral("user%1").arg(i));
        connection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        QStringList users;
        connection.GetUsers(users);
        server.WaitForConnections(TestVaultServer::Port::Admin, 1);
        const TestVaultRecord record = server.Connections(TestVaultServer::Port::Admin).first();
        request = record.Received;
        replyBytes = int(record.Sent.size());
        server.ClearConnections();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_AdminGetUsers(benchmark::State& state)
{
    Fixture& f = fixture();
    QStringList users;
    for (auto _ : state) {
        users.clear();
        if (f.connection.GetUsers(users) != 0)
            state.SkipWithError("request failed");
        benchmark::DoNotOptimize(users);
    }
    state.SetItemsProcessed(state.iterations());
    f.server.ClearConnections();
}

void BM_RawTcpSameBytes(benchmark::State& state)
{
    Fixture& f = fixture();
    quint32 address = 0;
    Socket::ResolveIPv4("127.0.0.1", &address);
    QByteArray reply(f.replyBytes, Qt::Uninitialized);
    for (auto _ : state) {
        const SOCKET s = Socket::ConnectAddress(address, f.server.AdminPort(), 5000);
        if (s == INVALID_SOCKET || !Socket::SendAll(s, f.request.constData(), f.request.size())) {
            state.SkipWithError("raw exchange failed");
            break;
        }
        int have = 0;
        while (have < f.replyBytes) {
            const int got = Socket::Recv(s, reply.data() + have, f.replyBytes - have);
            if (got <= 0)
                break;
            have += got;
        }
        HardCloseSocket(s);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
    f.server.ClearConnections();
}

} // namespace

BENCHMARK(BM_RawTcpSameBytes)->UseRealTime();
BENCHMARK(BM_AdminGetUsers)->UseRealTime();
