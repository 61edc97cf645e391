/*
 * Drives kestAdminConnection against local peer sockets and checks the bytes of each request and
 * what the connection makes of the reply. An AdminPeer answers each exchange with a canned reply
 * chosen by its index and records what arrived, split into header, parameters and rest. A
 * LoopbackPeer instead runs a handler on the raw socket, for replies that are cut short, reset or
 * sent a byte at a time. On the wire a string is a fffeff marker, a length byte (0xFF then a
 * 16-bit length when longer) and UTF-16LE code units, and a list puts a 16-bit count before its
 * strings. Local failures come back as the connection's own codes: 41 for no connection, 44 for a
 * reset, 45 for a short or malformed reply and 46 for a memory failure.
 */
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "protocol/kestAdminConnection.h"
#include "support/AdminPeer.h"

#include <QList>

#include <gtest/gtest.h>

#include <netinet/tcp.h>

#include <thread>

TEST(kestAdminConnection, HeaderBlockWithEmptyTextsAndNothingElse)
{
    // The reply is result 0, a 16-bit count of 2, then the one-character strings "a" and "b".
    AdminPeer server([](int) { return hex("00000000" "0200" "fffeff01" "6100" "fffeff01" "6200"); });
    kestAdminConnection connection;
    // Init answers 1 once host, port and login are set; the empty user and password reach the
    // header as zero-length strings (fffeff00).
    ASSERT_EQ(connection.Init("127.0.0.1", server.Port(), "", "", 3), 1);
    // The list starts non-empty, so a successful read has to replace it rather than append to it.
    QStringList users = {"old"};
    EXPECT_EQ(connection.GetUsers(users), 0);
    EXPECT_EQ(users, QStringList({"a", "b"}));
    // An empty rest means the request carried nothing beyond its header.
    const Seen seen = server.At(0);
    // Three empty framework strings and 20 bytes, behind the block's length.
    EXPECT_EQ(seen.header.toHex(), "20000000" "fffeff00" "fffeff00" "fffeff00"
                                   "ea030000" "83e14183" "00000000" "03000000" "01000000");
    EXPECT_TRUE(seen.rest.isEmpty());
}

TEST(kestAdminConnection, UsersGroupsAndAccessRequests)
{
    // Each case is one request: the call, its 32-bit request code and parameter bytes as hex, the
    // canned reply, the expected result, and both output lists afterwards.
    struct Case
    {
        const char* name;
        std::function<int(kestAdminConnection&, QStringList&, QStringList&)> call;
        const char* request;
        const char* parameters;
        const char* reply;
        int result;
        QStringList first;  // the first output list afterwards (it starts as {"keep"})
        QStringList second; // the second output list afterwards (it starts as {"keep"})
    };
    // A case that expects keep shows the call left that list untouched, and one that expects {}
    // shows the call cleared it.
    const QStringList keep = {"keep"};
    // Request codes are little-endian words, so GetUsers' ea030000 is 1002 (0x3EA), the number
    // RunRequest(1002, ...) uses later. GetUsers keeps its list on failure while GetGroups clears
    // it first. GetGroupMembers fills two lists. SetAdminUsers sends an empty text as zero length
    // (fffeff00) where GetAdminUsers sends a space. Each nonzero result (5, 33, 32, 23, 9, 62) is
    // returned unchanged.
    const Case cases[] = {
        {"users after a failure stay as passed in", [](auto& c, auto& a, auto&) { return c.GetUsers(a); },
         "ea030000", "", "05000000", 5, keep, keep},
        {"groups are emptied whatever the result", [](auto& c, auto& a, auto&) { return c.GetGroups(a); },
         "eb030000", "", "05000000", 5, {}, keep},
        {"groups", [](auto& c, auto& a, auto&) { return c.GetGroups(a); }, "eb030000", "",
         "00000000" "0100" "fffeff01" "6700", 0, {"g"}, keep},
        {"group members and the second list",
         [](auto& c, auto& a, auto& b) { return c.GetGroupMembers("g", a, b); }, "ec030000", "fffeff01" "6700",
         "00000000" "0100" "fffeff01" "7500" "0000", 0, {"u"}, {}},
        {"group members refused", [](auto& c, auto& a, auto& b) { return c.GetGroupMembers("g", a, b); },
         "ec030000", "fffeff01" "6700", "21000000", 33, keep, keep},
        {"add user", [](auto& c, auto&, auto&) { return c.AddUser("u"); }, "f2030000", "fffeff01" "7500",
         "20000000", 32, keep, keep},
        {"rename user", [](auto& c, auto&, auto&) { return c.RenameUser("a", "b"); }, "f3030000",
         "fffeff01" "6100" "fffeff01" "6200", "00000000", 0, keep, keep},
        {"delete user", [](auto& c, auto&, auto&) { return c.DeleteUser("u"); }, "f4030000", "fffeff01" "7500",
         "00000000", 0, keep, keep},
        {"administrators with an empty text", [](auto& c, auto&, auto&) { return c.SetAdminUsers("", {"x"}); },
         "f6030000", "fffeff00" "0100" "fffeff01" "7800", "00000000", 0, keep, keep},
        {"group members set", [](auto& c, auto&, auto&) { return c.SetGroupMembers("g", {"x"}, {}); },
         "f7030000", "fffeff01" "6700" "0100" "fffeff01" "7800" "0000", "00000000", 0, keep, keep},
        {"delete group", [](auto& c, auto&, auto&) { return c.DeleteGroup("g"); }, "f8030000", "fffeff01" "6700",
         "00000000", 0, keep, keep},
        {"login sends nothing after the header", [](auto& c, auto&, auto&) { return c.Login(); }, "03040000", "",
         "17000000", 23, keep, keep},
        // An empty text goes out as one space, and the list comes even after a failure.
        {"administrators read with an empty text", [](auto& c, auto& a, auto&) { return c.GetAdminUsers("", a); },
         "04040000", "fffeff01" "2000", "09000000" "0100" "fffeff01" "6100", 9, {"a"}, keep},
        {"administrators read with a text", [](auto& c, auto& a, auto&) { return c.GetAdminUsers("t", a); },
         "04040000", "fffeff01" "7400", "00000000" "0000", 0, {}, keep},
        {"add group", [](auto& c, auto&, auto&) { return c.AddGroup("g"); }, "09040000", "fffeff01" "6700",
         "3e000000", 62, keep, keep},
        {"rename group", [](auto& c, auto&, auto&) { return c.RenameGroup("a", "b"); }, "0f040000",
         "fffeff01" "6100" "fffeff01" "6200", "00000000", 0, keep, keep},
    };
    // Each case gets a fresh peer and connection, so the peer's exchange 0 is always that case's
    // only request.
    for (const Case& c : cases) {
        const QByteArray parameters = hex(c.parameters);
        // The peer gets the expected parameter size next to the reply, which matches the split
        // into parameters and rest that is checked below.
        AdminPeer server([&](int) { return hex(c.reply); }, int(parameters.size()));
        kestAdminConnection connection;
        initLoopback(connection, server.Port());
        QStringList first = keep, second = keep;
        // The streamed case name tells which row of the table failed.
        EXPECT_EQ(c.call(connection, first, second), c.result) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
        const Seen seen = server.At(0);
        // Every request in this table goes out with body length 0 and mode 1. Only blob requests
        // put a length in the header.
        EXPECT_EQ(seen.header.toHex(), headerHex(c.request, "00000000", "01000000")) << c.name;
        EXPECT_EQ(seen.parameters.toHex(), parameters.toHex()) << c.name;
        EXPECT_TRUE(seen.rest.isEmpty()) << c.name;
    }
}

TEST(kestAdminConnection, FailuresBecomeTheAdminCodes)
{
    QStringList users = {"keep"};
    // A connection that was never initialised, one whose host does not resolve and one aimed at a
    // port with no listener all fail with 41 before any reply is read. The list is left as passed
    // in.
    kestAdminConnection never;
    EXPECT_EQ(never.GetUsers(users), 41);
    kestAdminConnection unresolvable;
    // Init answers 0 when the host cannot be resolved, yet the object can still be asked and fails
    // like the others.
    EXPECT_EQ(unresolvable.Init("no-such-host.invalid", 20000, "u", "p", 3), 0);
    EXPECT_EQ(unresolvable.GetUsers(users), 41);
    kestAdminConnection dead;
    initLoopback(dead, peer::DeadPort());
    EXPECT_EQ(dead.GetUsers(users), 41);
    EXPECT_EQ(users, QStringList({"keep"}));

    // Each handler runs after the request header has been received and makes the reply fail in a
    // different way. The code tells a missing or short reply (45) from a reset (44).
    struct Case
    {
        const char* name;
        std::function<void(int fd)> server;
        int code;
    };
    const Case cases[] = {
        {"closed instead of the result", [](int) {}, 45},
        {"result cut short", [](int fd) { peer::SendHex(fd, "0000"); }, 45},
        {"list cut short", [](int fd) { peer::SendHex(fd, "00000000" "0200" "fffeff01" "6100"); }, 45},
        {"connection reset", [](int fd) {
             // SO_LINGER with a zero timeout makes the socket's close send a reset instead of an
             // orderly end, and the client reports that as 44.
             linger abortive{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
         }, 44},
    };
    for (const Case& c : cases) {
        // Receiving the request first means the client has finished sending before the failure is
        // staged.
        LoopbackPeer server([&](int fd, int) {
            peer::ReceiveBlock(fd);
            c.server(fd);
        });
        kestAdminConnection connection;
        initLoopback(connection, server.Port());
        EXPECT_EQ(connection.GetUsers(users), c.code) << c.name;
        // WaitHandled(1) keeps the next case from starting before this handler has run to its end.
        ASSERT_TRUE(server.WaitHandled(1));
    }
    // No failing case touched the list, not even the one cut short halfway through its strings.
    EXPECT_EQ(users, QStringList({"keep"}));

    // A memory failure while the outputs are read.
    AdminPeer server([](int) { return hex("00000000"); });
    kestAdminConnection connection;
    initLoopback(connection, server.Port());
    // RunRequest takes the request code, the mode kOwnMode, a parameter writer (null for none) and
    // a reader for the reply. A memory exception thrown in the reader comes back as 46 instead of
    // escaping.
    EXPECT_EQ(connection.RunRequest(1002, kestAdminConnection::kOwnMode, nullptr,
                                    [](CArchive&, int) { AfxThrowMemoryException(); }),
              46);
    // The request did reach the peer before the reader failed, so its exchange is there to fetch.
    server.At(0);
}

TEST(kestAdminConnection, ParametersAsABlobCarryTheirLength)
{
    AdminPeer server([](int) { return hex("00000000"); }, 6);
    kestAdminConnection connection;
    initLoopback(connection, server.Port());
    // The writer's output is 6 bytes: the fffeff marker, the length byte and two UTF-16 bytes for
    // "a". That size goes into the header's length field as 06000000, and 1018 goes out as
    // fa030000.
    EXPECT_EQ(connection.RunBlobRequest(1018, kestAdminConnection::kOwnMode,
                                        [](CArchive& out) { out << QString("a"); }, nullptr),
              0);
    const Seen seen = server.At(0);
    EXPECT_EQ(seen.header.toHex(), headerHex("fa030000", "06000000", "01000000"));
    EXPECT_EQ(seen.parameters.toHex(), "fffeff01" "6100");
}

TEST(kestAdminConnection, ModeFollowsWhatTheServerGranted)
{
    // Replies in the order of the calls below.
    const QList<QByteArray> replies = {
        hex("00000000" "00000000"), // IsVaultLocked
        hex("07000000"),            // LockVault refused
        hex("00000000" "0000"),     // GetGroups
        hex("07000000"),            // UnlockVault refused while nothing is held
        hex("00000000"),            // LockVault
        hex("00000000" "01000000"), // IsVaultLocked while held
        hex("00000000" "0000"),     // GetGroups while held
        hex("07000000"),            // SetSingleUserMode refused while the lock is held
        hex("00000000"),            // UnlockVault
        hex("07000000"),            // SetSingleUserMode refused
        hex("00000000" "0000"),     // GetGroups
    };
    // QList::value gives an empty array past the end of the list, so an unplanned extra request
    // would get an empty reply and fail.
    AdminPeer server([&](int index) { return replies.value(index); });
    kestAdminConnection connection;
    initLoopback(connection, server.Port());
    // locked starts at -1, so the check after the loop proves the held-lock answer (1) was stored.
    qint32 locked = -1;
    QStringList groups;
    // Each step records the expected result, the request code, the mode word its header must carry
    // and GetMode() afterwards.
    struct Step
    {
        std::function<int()> call;
        int result;
        const char* request;
        const char* modeSent;
        int modeAfter;
    };
    // Lock queries and lock changes always send mode 0, while GetGroups sends the current mode. A
    // granted LockVault switches the mode to 0 and a granted UnlockVault switches it back to 1.
    // Each refusal shown here leaves the mode where it was.
    const Step steps[] = {
        {[&] { return connection.IsVaultLocked(locked); }, 0, "07040000", "00000000", 1},
        {[&] { return connection.LockVault(); }, 7, "fd030000", "00000000", 1},
        {[&] { return connection.GetGroups(groups); }, 0, "eb030000", "01000000", 1},
        // Mended: a refused unlock does not leave a lock mode the server never granted.
        {[&] { return connection.UnlockVault(); }, 7, "fe030000", "00000000", 1},
        {[&] { return connection.LockVault(); }, 0, "fd030000", "00000000", 0},
        {[&] { return connection.IsVaultLocked(locked); }, 0, "07040000", "00000000", 0},
        {[&] { return connection.GetGroups(groups); }, 0, "eb030000", "00000000", 0},
        // Mended: a refusal does not drop the lock the server still holds for us.
        {[&] { return connection.SetSingleUserMode("u"); }, 7, "2b040000", "00000000", 0},
        {[&] { return connection.UnlockVault(); }, 0, "fe030000", "00000000", 1},
        {[&] { return connection.SetSingleUserMode("u"); }, 7, "2b040000", "00000000", 1},
        {[&] { return connection.GetGroups(groups); }, 0, "eb030000", "01000000", 1},
    };
    // One connection serves every step, so the step index is also the peer's exchange index.
    int index = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(step.call(), step.result) << index;
        EXPECT_EQ(connection.GetMode(), step.modeAfter) << index;
        const Seen seen = server.At(index);
        EXPECT_EQ(seen.header.toHex(), headerHex(step.request, "00000000", step.modeSent)) << index;
        ++index;
    }
    // The second IsVaultLocked, asked while the lock was held, stored 1.
    EXPECT_EQ(locked, 1);

    // A request that cannot connect changes no mode.
    kestAdminConnection dead;
    initLoopback(dead, peer::DeadPort());
    EXPECT_EQ(dead.IsVaultLocked(locked), 41);
    EXPECT_EQ(dead.LockVault(), 41);
    // Both the query and the lock change failed with 41 and kept the default mode 1.
    EXPECT_EQ(dead.GetMode(), 1);
}

TEST(kestAdminConnection, LoginPairsChangeTogether)
{
    kestAdminConnection connection;
    // Port 20000 is never contacted here; only the stored login is checked.
    initLoopback(connection, 20000);
    // The setters also update the header that requests carry, which keeps its empty project and
    // client type 3.
    connection.SetUserName("new");
    connection.SetPassword("secret");
    EXPECT_EQ(connection.GetHeader().m_user, "new");
    EXPECT_EQ(connection.GetHeader().m_password, "secret");
    EXPECT_EQ(connection.GetHeader().m_project, "");
    EXPECT_EQ(connection.GetHeader().m_clientType, 3);
    // SetLogin sets user, password and host in one call and answers 1; the header's user follows.
    EXPECT_EQ(connection.SetLogin("u", "p", "127.0.0.1"), 1);
    EXPECT_EQ(connection.GetUserName(), "u");
    EXPECT_EQ(connection.GetHeader().m_user, "u");
}

TEST(kestAdminConnection, ACopyTakesTheLoginAndCopiesBothWaysAtOnceNeverWaitOnEachOther)
{
    kestAdminConnection first;
    initLoopback(first, 20000);
    first.SetUserName("ann");
    first.SetPassword("pw");
    kestAdminConnection second;
    // CopyLoginFrom takes host, port, mode, user and password, and updates the header's user and
    // password to match.
    second.CopyLoginFrom(first);
    EXPECT_EQ(second.GetHost(), first.GetHost());
    EXPECT_EQ(second.GetPort(), 20000);
    EXPECT_EQ(second.GetMode(), first.GetMode());
    EXPECT_EQ(second.GetUserName(), "ann");
    EXPECT_EQ(second.GetPassword(), "pw");
    EXPECT_EQ(second.GetHeader().m_user, "ann");
    EXPECT_EQ(second.GetHeader().m_password, "pw");
    // Each holds one connection's lock while it asks for the other's.
    std::thread a([&] {
        for (int i = 0; i < 20000; ++i)
            first.CopyLoginFrom(second);
    });
    std::thread b([&] {
        for (int i = 0; i < 20000; ++i)
            second.CopyLoginFrom(first);
    });
    // The joins return only if the crossed copies never end up waiting on each other forever.
    a.join();
    b.join();
    // Copying from itself must return and leave the login as it was.
    second.CopyLoginFrom(second);
    EXPECT_EQ(second.GetUserName(), "ann");
}

TEST(kestAdminConnection, ThreadsNeverMixTheirRequests)
{
    std::atomic<int> mixed{0};
    LoopbackPeer server([&](int fd, int) {
        const QByteArray header = peer::ReceiveBlock(fd);
        // The request code is the first of the header's last 20 bytes, so AddUser reads as 1010
        // and DeleteUser as 1012.
        const qint32 request = qFromLittleEndian<qint32>(header.constData() + header.size() - 20);
        // Both names are one character, 6 bytes, so a header from one thread followed by the other
        // thread's name shows up as a mismatch.
        const QByteArray name = peer::Receive(fd, 6);
        const bool matches = (request == 1010 && name.toHex() == "fffeff016100") ||
                             (request == 1012 && name.toHex() == "fffeff016200");
        if (!matches)
            ++mixed;
        peer::SendHex(fd, "00000000");
    });
    kestAdminConnection connection;
    initLoopback(connection, server.Port());
    // Two threads share one connection. Each request must be sent and answered whole before the
    // other thread's request starts.
    std::thread a([&] {
        for (int i = 0; i < 20; ++i)
            connection.AddUser("a");
    });
    std::thread b([&] {
        for (int i = 0; i < 20; ++i)
            connection.DeleteUser("b");
    });
    a.join();
    b.join();
    // 40 exchanges are expected, 20 from each thread.
    ASSERT_TRUE(server.WaitHandled(40));
    EXPECT_EQ(mixed.load(), 0);
}

TEST(kestAdminConnection, LongReplyArrivingOneByteAtATime)
{
    // Result 0, then a string list long enough to refill the read buffer many
    // times, with names in both the short and the WORD length form.
    QStringList names;
    QByteArray reply = hex("00000000");
    // 400 is 0x0190, written as its low byte and then its high byte.
    const int count = 400;
    reply += char(count & 0xFF);
    reply += char(count >> 8);
    for (int i = 0; i < count; ++i) {
        // Names 7, 57, …, 357 (eight in all) are 300 copies of one letter, too long for the single
        // length byte.
        const QString name = i % 50 == 7 ? QString(300, QChar(u'a' + i % 26)) : QStringLiteral("user%1").arg(i);
        names << name;
        reply += hex("fffeff");
        // Lengths below 0xFF take one byte. Longer ones use 0xFF followed by a 16-bit length, so
        // 300 becomes FF 2C 01.
        if (name.size() < 0xFF) {
            reply += char(name.size());
        } else {
            reply += char(0xFF);
            reply += char(name.size() & 0xFF);
            reply += char(name.size() >> 8);
        }
        // Each character goes out as two bytes, low byte first.
        for (QChar c : name) {
            reply += char(c.unicode() & 0xFF);
            reply += char(c.unicode() >> 8);
        }
    }
    LoopbackPeer server([&](int fd, int) {
        peer::ReceiveBlock(fd);
        // TCP_NODELAY keeps the stack from holding back the single-byte sends to join them, so the
        // reply trickles in.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (char byte : reply)
            ASSERT_EQ(::send(fd, &byte, 1, MSG_NOSIGNAL), 1);
    });
    kestAdminConnection connection;
    initLoopback(connection, server.Port());
    QStringList users;
    // The whole list must be put together across the many partial reads, in the order it was sent.
    EXPECT_EQ(connection.GetUsers(users), 0);
    EXPECT_EQ(users, names);
    ASSERT_TRUE(server.WaitHandled(1));
}
