#include "model/kestRevisionInfo.h"
#include "model/kestUserInfo.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestRequestInfoNoParams.h"
#include "protocol/kestResponseInfo.h"
#include "support/AdminPeer.h"
#include "support/WireBytes.h"

namespace {

// A block of the positional value stream behind its length word.
QByteArray block(const QByteArray& values)
{
    return Le32(qint32(values.size())) + values;
}

class RefusingRequest : public kestRequestInfoNoParams
{
public:
    RefusingRequest() : kestRequestInfoNoParams(1050) {}
    int IsValid() const override { return 0; }
};

} // namespace

TEST(kestAdminTransact, UserRecordByteForByteAndTheServersAnswer)
{
    kestUserInfo user;
    user.m_UserName = "kim";
    user.m_Email = "k@x";
    user.m_IsAdmin = true;
    const QByteArray request = block(Le32(1054) + Le32(1) + Wstr("kim") + Wstr("") + Wstr("k@x") + Wstr("") +
                                     Wstr("") + Wstr("") + Wstr("") + Le32(1));
    struct Case
    {
        const char* name;
        QByteArray reply;
        int code;
        QString message;
    };
    const Case cases[] = {
        {"success", block(Le32(0) + Wstr("")), 0, ""},
        {"the server's code and text reach the caller", block(Le32(35) + Wstr("exists")), 35, "exists"},
        {"no block at all", {}, 40, ""},
        {"a block shorter than its length", Le32(40) + Le32(0), 40, ""},
        {"a block that ends inside the code", block(QByteArray(2, '\0')), 40, ""},
    };
    for (const Case& c : cases) {
        AdminPeer peer([&](int) { return c.reply; }, int(request.size()));
        kestAdminConnection connection;
        initLoopback(connection, peer.Port());
        const kestError error = connection.SetUserInfo(user);
        EXPECT_EQ(error.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(error.GetErrorMessage(), c.message) << c.name;
        const Seen seen = peer.At(0);
        EXPECT_EQ(seen.header.toHex(), headerHex("1e040000", "00000000", "01000000")) << c.name;
        EXPECT_EQ(seen.parameters.toHex(), request.toHex()) << c.name;
        EXPECT_TRUE(seen.rest.isEmpty()) << c.name;
    }
}

TEST(kestAdminTransact, RefusalsBeforeAnythingIsSent)
{
    AdminPeer peer([](int) { return block(Le32(0) + Wstr("")); });
    kestAdminConnection connection;
    initLoopback(connection, peer.Port());
    kestRequestInfoNoParams request(1050);
    kestResponseInfo response;

    EXPECT_EQ(connection.Transact(&request, nullptr), 1);
    EXPECT_EQ(connection.Transact(nullptr, &response), 1);
    EXPECT_EQ(response.GetErrorCode(), 1);
    EXPECT_TRUE(response.GetError().GetErrorMessage().isEmpty());

    RefusingRequest refusing;
    kestResponseInfo refused;
    EXPECT_EQ(connection.Transact(&refusing, &refused), 13);
    EXPECT_EQ(refused.GetErrorCode(), 13);
    EXPECT_EQ(peer.Accepted(), 0);

    // The one exchange that does go out follows them all, on a usable connection.
    kestResponseInfo answered;
    EXPECT_EQ(connection.Transact(&request, &answered), 0);
    EXPECT_EQ(peer.At(0).header.toHex(), headerHex("1a040000", "00000000", "01000000"));
}

TEST(kestAdminTransact, UnreachableServerAndTheLockMode)
{
    kestAdminConnection dead;
    initLoopback(dead, peer::DeadPort());
    const kestError error = dead.SetUserInfo(kestUserInfo());
    EXPECT_EQ(error.GetErrorCode(), 41);
    EXPECT_TRUE(error.GetErrorMessage().isEmpty());
    EXPECT_EQ(dead.SetRevisionInfo(kestRevisionInfo()), 41);

    // The positional requests carry the connection's mode, 0 while it holds the lock.
    const QList<QByteArray> replies = {Le32(0), block(Le32(0) + Wstr(""))};
    AdminPeer peer([&](int index) { return replies.value(index); });
    kestAdminConnection connection;
    initLoopback(connection, peer.Port());
    ASSERT_EQ(connection.LockVault(), 0);
    kestRequestInfoNoParams request(1050);
    kestResponseInfo response;
    EXPECT_EQ(connection.Transact(&request, &response), 0);
    EXPECT_EQ(peer.At(1).header.toHex(), headerHex("1a040000", "00000000", "00000000"));
}
