#pragma once
// The floor of a page's exchange with the vault: the admin connections one
// run of the page's work made, recorded on the test vault (the request bytes
// and the reply's length), then sent again on raw sockets in the same order,
// one connection each (connect, the request, the whole reply, close). What
// the page spends beyond it is its own.

#include "protocol/HardCloseSocket.h"
#include "testvault/TestVaultServer.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <vector>

struct AdminExchange
{
    QByteArray request;
    int replyBytes = 0;
};

// The admin exchanges of one run of work, in the order they were made.
inline std::vector<AdminExchange> RecordAdminExchanges(TestVaultServer& server,
                                                       const std::function<void()>& work)
{
    server.SetRecording(true);
    server.ClearConnections();
    const int before = server.Accepted(TestVaultServer::Port::Admin);
    work();
    const int made = server.Accepted(TestVaultServer::Port::Admin) - before;
    server.WaitForConnections(TestVaultServer::Port::Admin, made);
    QList<TestVaultRecord> records = server.Connections(TestVaultServer::Port::Admin);
    std::sort(records.begin(), records.end(),
              [](const TestVaultRecord& a, const TestVaultRecord& b) { return a.Sequence < b.Sequence; });
    std::vector<AdminExchange> exchanges;
    for (const TestVaultRecord& r : records)
        exchanges.push_back({r.Received, int(r.Sent.size())});
    server.ClearConnections();
    return exchanges;
}

// The recorded exchanges sent again; false when one could not be made whole.
inline bool ReplayAdminExchanges(quint16 port, const std::vector<AdminExchange>& exchanges, QByteArray& reply)
{
    quint32 address = 0;
    Socket::ResolveIPv4("127.0.0.1", &address);
    for (const AdminExchange& e : exchanges) {
        const SOCKET s = Socket::ConnectAddress(address, port, 5000);
        if (s == INVALID_SOCKET || !Socket::SendAll(s, e.request.constData(), e.request.size()))
            return false;
        reply.resize(e.replyBytes);
        int have = 0;
        while (have < e.replyBytes) {
            const int got = Socket::Recv(s, reply.data() + have, e.replyBytes - have);
            if (got <= 0)
                break;
            have += got;
        }
        HardCloseSocket(s);
        if (have != e.replyBytes)
            return false;
    }
    return true;
}
