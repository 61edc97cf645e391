#pragma once
// A scripted admin-port peer on loopback: it takes the header block and a
// given number of parameter bytes, answers with given bytes, ends its side
// and keeps whatever else the client sends, so a test can check each
// request's bytes and the client's handling of the answer.

#include "protocol/kestAdminConnection.h"
#include "support/LoopbackPeer.h"

#include <QList>

#include <gtest/gtest.h>

#include <mutex>

// The header block of user "ab", password "p", client type 3, behind its length.
inline QByteArray headerHex(const char* requestHex, const char* bodyLengthHex, const char* modeHex)
{
    return QByteArray("26000000"
                      "fffeff02"
                      "61006200"
                      "fffeff01"
                      "7000"
                      "fffeff00") +
           requestHex + "83e14183" + bodyLengthHex + "03000000" + modeHex;
}

struct Seen
{
    QByteArray header;
    QByteArray parameters;
    QByteArray rest;
};

// A peer that takes the header block and paramBytes of parameters, answers
// with the given bytes, ends its side and keeps whatever else arrives.
class AdminPeer
{
public:
    explicit AdminPeer(std::function<QByteArray(int index)> reply, int paramBytes = 0)
        : m_server([this, reply, paramBytes](int fd, int index) {
              Seen seen;
              seen.header = peer::ReceiveBlock(fd);
              seen.parameters = peer::Receive(fd, paramBytes);
              peer::Send(fd, reply(index));
              ::shutdown(fd, SHUT_WR);
              seen.rest = peer::ReceiveRest(fd);
              std::lock_guard<std::mutex> lock(m_mutex);
              m_seen << seen;
          })
    {
    }
    quint16 Port() const { return m_server.Port(); }
    int Accepted() const { return m_server.Accepted(); }
    Seen At(int index)
    {
        EXPECT_TRUE(m_server.WaitHandled(index + 1));
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen.value(index);
    }

private:
    std::mutex m_mutex;
    QList<Seen> m_seen;
    LoopbackPeer m_server;
};

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

inline void initLoopback(kestAdminConnection& connection, quint16 port)
{
    ASSERT_EQ(connection.Init("127.0.0.1", port, "ab", "p", 3), 1);
}
