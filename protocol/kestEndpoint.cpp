/*
 * Resolve fills the endpoint from a host and port, keeping why a lookup failed. Connect then dials
 * the stored address, or, for an unusable endpoint, records that reason with the port and returns
 * INVALID_SOCKET.
 */
#include "protocol/kestEndpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

quint16 kestEndpoint::Port() const
{
    return ntohs(portNetworkOrder);
}

bool kestEndpoint::Resolve(const QString& host, int port, quint32 unresolvedAddress)
{
    *this = kestEndpoint();
    family = AF_INET;
    // Only the low 16 bits are kept, so port 65537 becomes port 1.
    portNetworkOrder = htons(quint16(port & 0xFFFF));
    quint32 address = 0;
    const Socket::Failure failure = Socket::LookUpIPv4(host, &address);
    if (failure != Socket::Failure::None) {
        addressNetworkOrder = unresolvedAddress;
        lookupFailure = failure;
        return false;
    }
    addressNetworkOrder = address;
    return true;
}

SOCKET kestEndpoint::Connect(int timeoutMs, const QByteArray& firstBytes, qint64* handed) const
{
    if (handed)
        *handed = 0;
    if (!IsUsable()) {
        if (lookupFailure != Socket::Failure::None)
            Socket::SetLastExchangeFailure({lookupFailure, Port()});
        return INVALID_SOCKET;
    }
    return Socket::ConnectAddress(addressNetworkOrder, Port(), timeoutMs, firstBytes, handed);
}
