#pragma once
// An IPv4 socket address as the connections keep it: family, port and
// address, the last two in network byte order.

#include "platform/Socket.h"

#include <QString>

struct kestEndpoint
{
    quint16 family = 0;
    quint16 portNetworkOrder = 0;
    quint32 addressNetworkOrder = 0;
    // Why Resolve found no address for the name: not there, no answer from
    // the name server, or the lookup given up. None for an address.
    Socket::Failure lookupFailure = Socket::Failure::None;

    static constexpr quint32 kUnresolved = 0xFFFFFFFFu;

    // An address that was never filled (0) or whose lookup failed (all ones)
    // is nowhere to connect to; in particular 0 would reach this computer.
    bool IsUsable() const
    {
        return addressNetworkOrder != 0 && addressNetworkOrder != kUnresolved && portNetworkOrder != 0;
    }
    quint16 Port() const;

    // Zeroes the endpoint, takes the host as a dotted address or looks its
    // name up (a wait the thread's Cancel ends, bounded as a connect is),
    // then sets the port from the low 16 bits. On a failed lookup the
    // address is left at unresolvedAddress and false is returned; the port is
    // set all the same, so a later connect can say which port it never tried.
    bool Resolve(const QString& host, int port, quint32 unresolvedAddress);

    // A fresh connected socket (TCP_NODELAY on) within the time-out, else
    // INVALID_SOCKET; an unusable endpoint fails without a network call, one
    // whose lookup failed noting why as the thread's failure. The first
    // bytes leave with the connection as Socket::ConnectAddress hands them;
    // *handed says how many, and the caller sends the rest.
    SOCKET Connect(int timeoutMs, const QByteArray& firstBytes = QByteArray(),
                   qint64* handed = nullptr) const;
};
