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
    quint32 address = 0;
    if (!Socket::ResolveIPv4(host, &address)) {
        addressNetworkOrder = unresolvedAddress;
        return false;
    }
    addressNetworkOrder = address;
    portNetworkOrder = htons(quint16(port & 0xFFFF));
    return true;
}

SOCKET kestEndpoint::Connect(int timeoutMs) const
{
    if (!IsUsable())
        return INVALID_SOCKET;
    return Socket::ConnectAddress(addressNetworkOrder, Port(), timeoutMs);
}
