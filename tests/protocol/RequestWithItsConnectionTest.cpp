// Each port's request leaves with its connection: a connect that goes
// through while the thread's window holds the thread still carries the
// request's first message to the vault before the window lets go, so the
// vault never sees a client that connects and asks nothing.
#include "platform/Socket.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"
#include "protocol/kestError.h"
#include "support/FullQueue.h"
#include "support/WireBytes.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A length word and the block it announces, as both ports frame their headers.
QByteArray readFramed(int connection)
{
    const QByteArray word = FullQueue::Read(connection, 4);
    if (word.size() != 4)
        return word;
    const qint32 length = qFromLittleEndian<qint32>(word.constData());
    return word + FullQueue::Read(connection, length > 0 && length < (1 << 20) ? length : 0);
}

} // namespace

TEST(RequestWithItsConnection, EachPortsFirstMessageReachesTheVaultWhileTheWindowHoldsTheThread)
{
    struct Case
    {
        const char* name;
        std::function<void(quint16 port)> request;
        std::function<QByteArray(int connection)> firstMessage;
        // What the message must be, where the test can tell it whole.
        QByteArray expected;
    };
    const Case cases[] = {
        {"request port's header",
         [](quint16 port) {
             kestConnection connection;
             ASSERT_TRUE(connection.Init("127.0.0.1", port, port, "ab", "p", 2, 0));
             kestError error;
             connection.Login(error);
         },
         readFramed,
         {}},
        {"admin port's header",
         [](quint16 port) {
             kestAdminConnection connection;
             ASSERT_EQ(connection.Init("127.0.0.1", port, "ab", "p", 3), 1);
             QStringList users;
             connection.GetUsers(users);
         },
         readFramed,
         {}},
        {"data port's command",
         [](quint16 port) {
             kestConnection connection;
             ASSERT_TRUE(connection.Init("127.0.0.1", port, port, "ab", "p", 2, 0));
             int version = 0;
             int code = 0;
             connection.GetServerVersion(3, version, code);
         },
         [](int connection) { return FullQueue::Read(connection, 12); }, Le32(3002) + Le32(2) + Le32(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullQueue vault;
        int calls = 0;
        QByteArray arrived;
        const Socket::WaiterScope window([&] {
            if (++calls > 1)
                return false;
            const int asked = vault.FreeAndTakeNext();
            // The window lets go once the first message is there, or once
            // the read's bound has passed without it.
            arrived = c.firstMessage(asked);
            ::close(asked);
            return false;
        });
        c.request(vault.Port());
        EXPECT_GE(calls, 1);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(arrived.toHex(), c.expected.toHex());
        } else {
            EXPECT_GE(arrived.size(), 4);
            if (arrived.size() >= 4) {
                EXPECT_EQ(arrived.size(), 4 + qFromLittleEndian<qint32>(arrived.constData()));
            }
        }
    }
}
