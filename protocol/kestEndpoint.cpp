#include "protocol/kestEndpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

namespace {

std::atomic<kestEndpoint::NameLookup> g_nameLookup{&Socket::ResolveIPv4};

} // namespace

quint16 kestEndpoint::Port() const
{
    return ntohs(portNetworkOrder);
}

kestEndpoint::NameLookup kestEndpoint::SetNameLookup(NameLookup lookup)
{
    return g_nameLookup.exchange(lookup ? lookup : &Socket::ResolveIPv4);
}

bool kestEndpoint::Resolve(const QString& host, int port, quint32 unresolvedAddress)
{
    *this = kestEndpoint();
    family = AF_INET;
    portNetworkOrder = htons(quint16(port & 0xFFFF));
    quint32 address = 0;
    if (!g_nameLookup.load()(host, &address)) {
        addressNetworkOrder = unresolvedAddress;
        nameNotFound = true;
        return false;
    }
    addressNetworkOrder = address;
    return true;
}

SOCKET kestEndpoint::Connect(int timeoutMs) const
{
    if (!IsUsable()) {
        if (nameNotFound)
            Socket::SetLastExchangeFailure({Socket::Failure::NameNotFound, Port()});
        return INVALID_SOCKET;
    }
    return Socket::ConnectAddress(addressNetworkOrder, Port(), timeoutMs);
}
