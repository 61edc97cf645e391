#include "platform/Socket.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

thread_local int t_lastError = 0;
std::atomic<int> g_receiveTimeoutMs{600000};

int fail(int error)
{
    t_lastError = error;
    return SOCKET_ERROR;
}

} // namespace

int Socket::LastError()
{
    return t_lastError;
}

void Socket::SetReceiveTimeout(int milliseconds)
{
    g_receiveTimeoutMs.store(milliseconds);
}

int Socket::ReceiveTimeout()
{
    return g_receiveTimeoutMs.load();
}

bool Socket::ResolveIPv4(const QString& host, quint32* addressNetworkOrder)
{
    const QByteArray name = host.trimmed().toUtf8();
    if (name.isEmpty())
        return false;
    in_addr parsed{};
    if (inet_pton(AF_INET, name.constData(), &parsed) == 1) {
        *addressNetworkOrder = parsed.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *addressNetworkOrder = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

SOCKET Socket::Connect(const QString& host, quint16 port, int timeoutMs)
{
    quint32 address = 0;
    if (!ResolveIPv4(host, &address)) {
        t_lastError = EHOSTUNREACH;
        return INVALID_SOCKET;
    }
    return ConnectAddress(address, port, timeoutMs);
}

SOCKET Socket::ConnectAddress(quint32 addressNetworkOrder, quint16 port, int timeoutMs)
{
    SOCKET s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        t_lastError = errno;
        return INVALID_SOCKET;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = addressNetworkOrder;

    const int flags = fcntl(s, F_GETFL, 0);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (result < 0 && errno != EINPROGRESS) {
        t_lastError = errno;
        ::close(s);
        return INVALID_SOCKET;
    }
    if (result < 0) {
        pollfd p{s, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&p, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            t_lastError = ready == 0 ? ETIMEDOUT : errno;
            ::close(s);
            return INVALID_SOCKET;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0) {
            t_lastError = error ? error : errno;
            ::close(s);
            return INVALID_SOCKET;
        }
    }
    fcntl(s, F_SETFL, flags & ~O_NONBLOCK);
    SetNoDelay(s);
    return s;
}

bool Socket::SetNoDelay(SOCKET s)
{
    int on = 1;
    return setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

int Socket::Send(SOCKET s, const void* data, int length)
{
    if (length < 0)
        return fail(EINVAL);
    for (;;) {
        const ssize_t sent = ::send(s, data, size_t(length), MSG_NOSIGNAL);
        if (sent >= 0)
            return int(sent);
        if (errno != EINTR)
            return fail(errno);
    }
}

bool Socket::SendAll(SOCKET s, const void* data, qint64 length)
{
    const char* from = static_cast<const char*>(data);
    while (length > 0) {
        const int piece = int(std::min<qint64>(length, 1 << 30));
        const int sent = Send(s, from, piece);
        if (sent <= 0)
            return false;
        from += sent;
        length -= sent;
    }
    return true;
}

int Socket::Recv(SOCKET s, void* buffer, int length)
{
    if (length < 0)
        return fail(EINVAL);
    pollfd p{s, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, ReceiveTimeout());
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return fail(ETIMEDOUT);
    if (ready < 0)
        return fail(errno);
    for (;;) {
        const ssize_t got = ::recv(s, buffer, size_t(length), 0);
        if (got >= 0)
            return int(got);
        if (errno != EINTR)
            return fail(errno);
    }
}

void Socket::HardClose(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return;
    linger abortive{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(s);
}
