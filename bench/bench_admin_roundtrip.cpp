// One admin request round trip on loopback (the list of 200, 2,000 and 20,000
// users from the test vault server), beside the same exchange done with bare system calls in the
// same run: a fresh blocking connection to the address the connection
// resolved once, the abortive close the client asks for, the very same
// request bytes sent, the whole reply received, the socket closed, and a
// plain loop appending the same QStrings from the reply's bytes to a list.
// The floor goes through none of the client's own socket layer, so its
// waits, deadlines and buffering count against the request. Time per
// tenfold step should grow about tenfold, and the ratio to the floor stay
// flat.

#include "PairedRatio.h"
#include "protocol/kestAdminConnection.h"
#include "testvault/TestVaultServer.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

struct Fixture
{
    TestVaultServer server;
    kestAdminConnection connection;
    QByteArray request;   // what the client sends for the request
    int replyBytes = 0;   // what the server answers
    int users = 0;
    // Where each name's units start in the reply, and how many there are.
    std::vector<std::pair<int, int>> names;

    explicit Fixture(int count) : users(count)
    {
        server.Start();
        server.State().AddUser("ann", "pw");
        server.State().SetAdminUsers(QString(), {"ann"});
        for (int i = 1; i < count; ++i)
            server.State().AddUser(QStringLiteral("vault.user.%1").arg(i, 5, 10, QChar(u'0')));
        connection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        QStringList list;
        connection.GetUsers(list);
        server.WaitForConnections(TestVaultServer::Port::Admin, 1);
        const TestVaultRecord record = server.Connections(TestVaultServer::Port::Admin).first();
        request = record.Received;
        replyBytes = int(record.Sent.size());
        locateNames(record.Sent);
        server.ClearConnections();
    }

    // The reply: result, count, then each name as FF FE FF, its length, its units.
    void locateNames(const QByteArray& reply)
    {
        const auto* bytes = reinterpret_cast<const uchar*>(reply.constData());
        int at = 4;
        quint32 count = qFromLittleEndian<quint16>(bytes + at);
        at += 2;
        if (count == 0xFFFF) {
            count = qFromLittleEndian<quint32>(bytes + at);
            at += 4;
        }
        for (quint32 i = 0; i < count; ++i) {
            at += 3;
            int length = bytes[at++];
            if (length == 0xFF) {
                length = qFromLittleEndian<quint16>(bytes + at);
                at += 2;
            }
            names.emplace_back(at, length);
            at += 2 * length;
        }
    }
};

Fixture& fixture(int users)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[users];
    if (!f)
        f = std::make_unique<Fixture>(users);
    return *f;
}

void BM_AdminGetUsers(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(f.server.AdminPort());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    QByteArray reply(f.replyBytes, Qt::Uninitialized);
    QStringList built;
    QStringList users;
    paired::Run(
        state,
        [&] {
            users.clear();
            const bool ok = f.connection.GetUsers(users) == 0 && users.size() == f.users;
            benchmark::DoNotOptimize(users);
            f.server.ClearConnections();
            return ok;
        },
        [&] {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (s < 0)
                return false;
            const linger abortive{1, 0};
            bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                      ::setsockopt(s, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) == 0;
            for (qsizetype sent = 0; ok && sent < f.request.size();) {
                const ssize_t wrote = ::send(s, f.request.constData() + sent, size_t(f.request.size() - sent),
                                             MSG_NOSIGNAL);
                ok = wrote > 0;
                sent += ok ? wrote : 0;
            }
            int have = 0;
            while (ok && have < f.replyBytes) {
                const ssize_t got = ::recv(s, reply.data() + have, size_t(f.replyBytes - have), 0);
                if (got <= 0)
                    break;
                have += int(got);
            }
            ::close(s);
            built.clear();
            for (const auto& [offset, length] : f.names) {
                QString name(length, Qt::Uninitialized);
                std::memcpy(name.data(), reply.constData() + offset, size_t(length) * 2);
                built.append(std::move(name));
            }
            benchmark::DoNotOptimize(built);
            f.server.ClearConnections();
            return have == f.replyBytes;
        });
    state.SetItemsProcessed(state.iterations() * f.users);
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}

} // namespace

BENCHMARK(BM_AdminGetUsers)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
