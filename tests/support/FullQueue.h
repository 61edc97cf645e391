#pragma once
// A listener on loopback whose queue of connections is full: with a backlog
// of none it holds one connection not yet taken, so the next connect's
// first call is dropped and tried again by the kernel a second later. A
// test reaches into a connect that way while it is still under way.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

struct FullQueue
{
    sockaddr_in address{};
    int listener = -1;
    int earlier = -1;

    FullQueue()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 0), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        earlier = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(earlier, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~FullQueue()
    {
        ::close(earlier);
        ::close(listener);
    }
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;

    quint32 Address() const { return address.sin_addr.s_addr; }
    quint16 Port() const { return ntohs(address.sin_port); }
    // The next connection the vault takes; the bound is for one that never comes.
    int TakeNext() const
    {
        pollfd waiting{listener, POLLIN, 0};
        return ::poll(&waiting, 1, 20000) > 0 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    }
    // Takes the connection that fills the queue and lets it go, then the
    // next one, whose connect was under way.
    int FreeAndTakeNext() const
    {
        ::close(TakeNext());
        return TakeNext();
    }
    // Exactly count bytes of the connection, or what came before it ended;
    // the bound is for bytes that never come.
    static QByteArray Read(int connection, int count)
    {
        const timeval bound{20, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        QByteArray bytes(count, '\0');
        const ssize_t got = count > 0 ? ::recv(connection, bytes.data(), size_t(count), MSG_WAITALL) : 0;
        bytes.resize(got > 0 ? qsizetype(got) : 0);
        return bytes;
    }
};
