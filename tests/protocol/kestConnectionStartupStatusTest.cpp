// The start-up status request of the request-port connection against
// scripted peers: only the header goes out, the result word and five ints
// come back, and the caller's values change only with a whole answer.

#include "protocol/kestConnection.h"
#include "support/RequestPeer.h"
#include "support/LoopbackPeer.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

namespace {

// The header block of user "ab", password "p", no project, request 118, client type 2.
const char* const kHeader118 = "2e000000"
                               "0100000004000000" "61006200"
                               "0100000002000000" "7000"
                               "0100000000000000"
                               "76000000" "83e14183" "00000000" "02000000";
struct Values
{
    // Every field starts at -7, a value none of the scripted peers sends, so comparing against
    // Values{} shows whether the call wrote anything; the defaulted == lets one EXPECT_EQ cover
    // all five.
    int ready = -7, low = -7, high = -7, position = -7, phase = -7;
    bool operator==(const Values&) const = default;
};

} // namespace

TEST(kestConnectionStartupStatus, SendsTheHeaderAloneAndReadsFiveInts)
{
    QByteArray header, after;
    LoopbackPeer server([&](int fd, int) {
        header = peer::ReceiveBlock(fd);
        peer::SendHex(fd, kReplyOk);
        // After the accepting header reply come six ints: the first, 0, is the result the call
        // puts in code, and the next five land in ready, low, high, position and phase in that
        // order, giving {0, 10, 200, 55, 7}.
        peer::Send(fd, Le32(0) + Le32(0) + Le32(10) + Le32(200) + Le32(55) + Le32(7));
        // Whatever the client sends after the header collects here; the test expects nothing, so
        // this request has no body block.
        after = peer::ReceiveRest(fd);
    });
    kestConnection connection;
    ASSERT_TRUE(connection.Init("127.0.0.1", server.Port(), server.Port(), "ab", "p", 2, 0));
    Values v;
    int code = -1;
    EXPECT_TRUE(connection.GetServerStartupStatus(v.ready, v.low, v.high, v.position, v.phase, code));
    // The handler fills header and after, so it must finish before either is read.
    ASSERT_TRUE(server.WaitHandled(1));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(v, (Values{0, 10, 200, 55, 7}));
    EXPECT_EQ(header.toHex(), kHeader118);
    EXPECT_TRUE(after.isEmpty()) << after.toHex().toStdString();
}

TEST(kestConnectionStartupStatus, FailuresLeaveTheValuesAlone)
{
    struct Case
    {
        const char* name;
        QByteArray headerReply; // empty: the peer closes at once
        QByteArray answer;
        // What the call must leave in code: the header reply's own Err, the answer's nonzero
        // result, or 40 when a reply is missing or cut short.
        int code;
    } cases[] = {
        {"server refuses in the header", QByteArray::fromHex("0c000000" "84030000" "0100000000000000"), {}, 900},
        {"server answers a result", QByteArray::fromHex(kReplyOk), Le32(5) + Le32(1), 5},
        {"answer ends after three ints", QByteArray::fromHex(kReplyOk), Le32(0) + Le32(1) + Le32(0), 40},
        {"answer ends inside the result", QByteArray::fromHex(kReplyOk), QByteArray::fromHex("0000"), 40},
        {"peer closes before the header reply", {}, {}, 40},
    };
    for (const Case& c : cases) {
        LoopbackPeer server([&](int fd, int) {
            peer::ReceiveBlock(fd);
            if (c.headerReply.isEmpty())
                return;
            peer::Send(fd, c.headerReply);
            peer::Send(fd, c.answer);
        });
        kestConnection connection;
        ASSERT_TRUE(connection.Init("127.0.0.1", server.Port(), server.Port(), "ab", "p", 2, 0));
        Values v;
        int code = -1;
        EXPECT_FALSE(connection.GetServerStartupStatus(v.ready, v.low, v.high, v.position, v.phase, code))
            << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        // Not even the ints that arrived before a short answer ended are copied out.
        EXPECT_EQ(v, Values{}) << c.name;
        server.WaitHandled(1);
    }
}

TEST(kestConnectionStartupStatus, NoServerGivesTheConnectCode)
{
    kestConnection connection;
    const quint16 port = peer::DeadPort();
    ASSERT_TRUE(connection.Init("127.0.0.1", port, port, "ab", "p", 2, 0));
    Values v;
    int code = -1;
    // Init succeeded with nothing listening, so the failure only shows at the request, as code 40
    // with the values untouched.
    EXPECT_FALSE(connection.GetServerStartupStatus(v.ready, v.low, v.high, v.position, v.phase, code));
    EXPECT_EQ(code, 40);
    EXPECT_EQ(v, Values{});
}
