#pragma once
// A request-port connection whose every exchange gets one end of a socket
// pair, the other end already holding the fuzz bytes as the server's answer
// and closed for writing: request-port answers arrive as if the header
// exchange had just succeeded, data-port answers from their first byte. The
// whole client path runs in this thread, with no server and no TCP.

#include "protocol/kestConnection.h"
#include "protocol/kestError.h"

#include <QByteArray>
#include <QList>

#include <sys/socket.h>
#include <unistd.h>

class ReplayConnection : public kestConnection
{
public:
    explicit ReplayConnection(QByteArray reply) : m_reply(std::move(reply)) {}
    ~ReplayConnection() override
    {
        for (int fd : m_peers)
            ::close(fd);
    }

    bool Connect(int, SOCKET& socket, kestError& error) override
    {
        socket = pairedSocket();
        error.SetErrorCode(socket == INVALID_SOCKET ? 40 : 0);
        return socket != INVALID_SOCKET;
    }

private:
    // The command goes out on the socket as its caller writes it.
    SOCKET openDataSocket(const QByteArray&, qint64* handed) const override
    {
        *handed = 0;
        return pairedSocket();
    }

    SOCKET pairedSocket() const
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return INVALID_SOCKET;
        // Large enough for any input and for what the client sends.
        int size = 1 << 20;
        ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        qsizetype done = 0;
        while (done < m_reply.size()) {
            const ssize_t sent = ::send(fds[1], m_reply.constData() + done, size_t(m_reply.size() - done),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent <= 0)
                break;
            done += sent;
        }
        ::shutdown(fds[1], SHUT_WR);
        m_peers.append(fds[1]);
        return fds[0];
    }

    QByteArray m_reply;
    mutable QList<int> m_peers;
};
