#pragma once
// Both ends of a local stream connection: the client end goes to the code
// under test, the test plays the server on the other.

#include <QByteArray>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

struct SocketPair
{
    int client = -1;
    int server = -1;
    SocketPair()
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        client = fds[0];
        server = fds[1];
    }
    ~SocketPair()
    {
        ::close(client);
        closeServer();
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    void serverSends(const QByteArray& bytes, bool thenClose)
    {
        EXPECT_EQ(::write(server, bytes.constData(), size_t(bytes.size())), bytes.size());
        if (thenClose)
            closeServer();
    }
    void closeServer()
    {
        if (server >= 0)
            ::close(server);
        server = -1;
    }
    // Everything the client sent, once the client has finished sending.
    QByteArray serverReceives()
    {
        ::shutdown(client, SHUT_WR);
        QByteArray all;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(server, chunk, sizeof chunk)) > 0)
            all.append(chunk, n);
        return all;
    }
};
