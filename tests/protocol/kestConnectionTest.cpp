/*
 * Exercises the request exchange of kestConnection against scripted loopback peers: a header block
 * goes out, its reply decides whether the body block follows, and the body reply gives the result.
 * headerHex rebuilds the expected header for user "ab" and password "p" from a project field and a
 * request code, so sent bytes can be compared exactly. The cases show how refusals and missing or
 * cut replies become codes, which requests are refused before any connection, login and the
 * restricted mode, Connect's retries, TestConnection, and that two threads keep each header with
 * its own body. HardCloseSocket and kestTimer close the file.
 */
#include "protocol/HardCloseSocket.h"
#include "protocol/kestConnection.h"
#include "protocol/kestRequestGetGlobalSettings.h"
#include "protocol/kestRequestInfoNoParams.h"
#include "protocol/kestResponseInfo.h"
#include "protocol/kestTimer.h"
#include "support/WireBytes.h"
#include "support/RequestPeer.h"
#include "support/LoopbackPeer.h"

#include <QElapsedTimer>
#include <QList>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <netinet/tcp.h>

namespace {

// The header block of user "ab", password "p", no project, client type 2.
QByteArray headerHex(const char* requestHex, const char* project = "0100000000000000")
{
    // Builds the header block without its leading length: the user and password fields, the
    // project field (the empty form by default), the request code given in hex, then fixed bytes
    // ending in the client type; tests either prepend the length or compare header.mid(4).
    return QByteArray("0100000004000000" "61006200"
                      "0100000002000000" "7000") +
           project + requestHex + "83e14183" "00000000" "02000000";
}

} // namespace

TEST(kestConnection, GlobalSettingsExchangeByteForByte)
{
    QByteArray header, body;
    LoopbackPeer server([&](int fd, int) {
        header = peer::ReceiveBlock(fd);
        peer::SendHex(fd, kReplyOk);
        body = peer::ReceiveBlock(fd);
        // Err 7 with a message, which the client does not keep.
        peer::SendHex(fd, "10000000" "07000000" "0100000004000000" "68006900");
    });
    kestConnection connection;
    initLoopback(connection, server.Port());
    // The 29 travels twice: headerHex("1d000000") expects it as the header's request code, and the
    // body block is a length of 4 followed by the same 29.
    kestRequestGetGlobalSettings request(29);
    kestResponseInfo response;
    // The body reply's nonzero Err makes Transact fail and is copied into the response's error
    // code.
    EXPECT_FALSE(connection.Transact(&request, &response));
    EXPECT_EQ(response.GetErrorCode(), 7);
    EXPECT_EQ(response.GetError().GetErrorMessage(), "");
    ASSERT_TRUE(server.WaitHandled(1));
    EXPECT_EQ(header.toHex(), "2e000000" + headerHex("1d000000"));
    EXPECT_EQ(body.toHex(), "04000000" "1d000000");
}

TEST(kestConnection, TheCurrentProjectTravelsInEveryLaterHeader)
{
    QList<QByteArray> headers;
    LoopbackPeer server([&](int fd, int) {
        headers << peer::ReceiveBlock(fd);
        peer::SendHex(fd, kReplyOk);
        peer::ReceiveBlock(fd);
        peer::SendHex(fd, kReplyOk);
    });
    kestConnection connection;
    initLoopback(connection, server.Port());
    connection.SetProject("P");
    kestRequestInfoNoParams request(74);
    kestResponseInfo response;
    EXPECT_TRUE(connection.Transact(&request, &response));
    EXPECT_TRUE(connection.Transact(&request, &response));
    ASSERT_TRUE(server.WaitHandled(2));
    // mid(4) drops the length prefix, which grows with the project text; both headers must carry
    // the project "P" set before the first Transact.
    for (const QByteArray& header : headers)
        EXPECT_EQ(header.mid(4).toHex(), headerHex("4a000000", "0100000002000000" "5000"));
    EXPECT_EQ(connection.GetProject(), "P");
}

TEST(kestConnection, FailuresBecomeResultCodes)
{
    struct Case
    {
        const char* name;
        std::function<void(int fd)> server;
        int code;
        // Whether the client got past the header reply; only when it did not must the peer have
        // seen nothing after the header.
        bool bodySent;
    };
    const Case cases[] = {
        // The server refuses in its header reply: nothing after the header goes out.
        {"header reply Err 5", [](int fd) { peer::SendHex(fd, "10000000" "05000000" "0100000004000000" "6e006f00"); }, 5,
         false},
        {"closed instead of the header reply", [](int) {}, 40, false},
        {"header reply cut short", [](int fd) { peer::SendHex(fd, "0c000000" "0000"); }, 40, false},
        {"closed instead of the body reply", [](int fd) { peer::SendHex(fd, kReplyOk); peer::ReceiveBlock(fd); }, 40,
         true},
        {"body reply shorter than Err", [](int fd) {
             peer::SendHex(fd, kReplyOk);
             peer::ReceiveBlock(fd);
             peer::SendHex(fd, "02000000" "0000");
         }, 40, true},
    };
    for (const Case& c : cases) {
        QByteArray afterHeader;
        LoopbackPeer server([&](int fd, int) {
            peer::ReceiveBlock(fd);
            c.server(fd);
            // The client sees the end of the reply at once, then we listen for anything further.
            ::shutdown(fd, SHUT_WR);
            afterHeader = peer::ReceiveRest(fd);
        });
        kestConnection connection;
        initLoopback(connection, server.Port());
        kestRequestInfoNoParams request(74);
        kestResponseInfo response;
        // A header Err reaches the caller as is (5); a reply that is closed, cut short or shorter
        // than its Err ends as 40.
        EXPECT_FALSE(connection.Transact(&request, &response)) << c.name;
        EXPECT_EQ(response.GetErrorCode(), c.code) << c.name;
        ASSERT_TRUE(server.WaitHandled(1)) << c.name;
        if (!c.bodySent) {
            EXPECT_TRUE(afterHeader.isEmpty()) << c.name;
        }
    }
}

// A reply whose body is a text alone has no int to fail on: a reply that is
// missing, empty, cut off or shorter than its text must still fail with 40
// rather than answer an empty path as success.
TEST(kestConnection, AMissingShortOrEmptyReplyIs40)
{
    const QString path = QStringLiteral("Mech\\bolt.tvrprt");
    struct Case
    {
        const char* name;
        QByteArray header; // the header reply
        QByteArray body;   // the body reply, sent only when the header reply accepts
        int code;
        QString path;
    };
    // accept is a header reply of Err 0 and an empty message; the peer sends the body reply only
    // after it, so the last two cases end before any body exchange.
    const QByteArray accept = block(Le32(0) + Wstr(QString()));
    const QByteArray whole = block(Wstr(path));
    const Case cases[] = {
        {"the whole reply", accept, whole, 0, path},
        {"no body reply", accept, {}, 40, {}},
        {"an empty body block", accept, block({}), 40, {}},
        {"a body block cut off", accept, whole.left(whole.size() - 4), 40, {}},
        {"a body block shorter than its text", accept, block(Wstr(path).left(12)), 40, {}},
        {"a body block without the text's count", accept, block(Le32(1)), 40, {}},
        {"a header reply without its message", block(Le32(0)), whole, 40, {}},
        {"a header reply cut off in its message", accept.left(accept.size() - 2), whole, 40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer server([&](int fd, int) {
            peer::ReceiveBlock(fd);
            peer::Send(fd, c.header);
            if (c.header == accept) {
                peer::ReceiveBlock(fd);
                peer::Send(fd, c.body);
            }
            ::shutdown(fd, SHUT_WR);
            peer::ReceiveRest(fd);
        });
        kestConnection connection;
        initLoopback(connection, server.Port());
        // The path is compared only in the success case, where it must be replaced by the reply's
        // text.
        QString got = QStringLiteral("unchanged");
        EXPECT_EQ(connection.GetDocFullPath("bolt.tvrprt", got, {}).GetCode(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(got, c.path);
        }
        ASSERT_TRUE(server.WaitHandled(1));
    }
}

TEST(kestConnection, RefusedRequestsOpenNoConnection)
{
    LoopbackPeer server([](int, int) {});
    kestConnection connection;
    initLoopback(connection, server.Port());
    // Request 30 is refused while 29 reached the server in the first test; both it and a null
    // request fail with 13 and Accepted() stays 0, so no connection was made.
    kestRequestGetGlobalSettings invalid(30);
    kestResponseInfo response;
    EXPECT_FALSE(connection.Transact(&invalid, &response));
    EXPECT_EQ(response.GetErrorCode(), 13);
    EXPECT_FALSE(connection.Transact(nullptr, &response));
    EXPECT_EQ(response.GetErrorCode(), 13);
    EXPECT_EQ(server.Accepted(), 0);
}

TEST(kestConnection, NothingListeningEndsWith40AfterElevenAttempts)
{
    kestConnection connection;
    initLoopback(connection, peer::DeadPort());
    // Starts at a valid-looking value so the test sees Connect overwrite it with INVALID_SOCKET on
    // failure.
    SOCKET socket = 7;
    kestError error;
    QElapsedTimer clock;
    clock.start();
    // Ten 100 ms pauses make 1000 ms; the 950 bound leaves 50 ms of slack for the clock.
    EXPECT_FALSE(connection.Connect(29, socket, error));
    // Ten pauses of 100 ms lie between the eleven attempts.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_EQ(error.GetErrorCode(), 40);
    EXPECT_EQ(socket, INVALID_SOCKET);
}

TEST(kestConnection, ConnectionTestLooksAtTheConnectAndAWholeHeaderReply)
{
    kestConnection never;
    // Mended: no endpoint is no server, not a success.
    EXPECT_EQ(never.TestConnection().GetErrorCode(), 41);

    kestConnection unresolvable;
    // Init fails on a name that cannot resolve but still marks the endpoint kUnresolved, and
    // TestConnection then gives 41 like a connection never initialised.
    EXPECT_FALSE(unresolvable.Init("no-such-host.invalid", 40000, 30000, "u", "p", 2, 0));
    EXPECT_EQ(unresolvable.GetRequestEndpoint().addressNetworkOrder, kestEndpoint::kUnresolved);
    EXPECT_EQ(unresolvable.TestConnection().GetErrorCode(), 41);

    kestConnection dead;
    initLoopback(dead, peer::DeadPort());
    QElapsedTimer clock;
    clock.start();
    // The dead port gives 41 rather than the 40 Connect reports, and the call must finish within
    // 3.5 s.
    EXPECT_EQ(dead.TestConnection().GetErrorCode(), 41);
    EXPECT_LT(clock.elapsed(), 3500);

    // The server's Err does not decide the test, but a reply must come whole:
    // a port that takes the connection and answers nothing a vault server
    // would is no vault server.
    const struct
    {
        const char* name;
        const char* reply;
        // Err 9 and Err 0 both give 0, since only a whole reply matters; every incomplete reply
        // gives 40, and the message stays empty throughout.
        int code;
    } cases[] = {
        {"Err 9 with its message", "10000000" "09000000" "0100000004000000" "6e006f00", 0},
        {"Err 0 with an empty message", kReplyOk, 0},
        {"closed without a reply", "", 40},
        {"an empty block", "00000000", 40},
        {"a block cut after its Err", "10000000" "09000000", 40},
        {"a length cut in two", "1000", 40},
        {"a block without the message", "04000000" "00000000", 40},
    };
    for (const auto& c : cases) {
        QByteArray header;
        LoopbackPeer server([&](int fd, int) {
            header = peer::ReceiveBlock(fd);
            peer::SendHex(fd, c.reply);
        });
        kestConnection connection;
        initLoopback(connection, server.Port());
        const kestError result = connection.TestConnection();
        EXPECT_EQ(result.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(result.GetErrorMessage(), "") << c.name;
        ASSERT_TRUE(server.WaitHandled(1));
        EXPECT_EQ(header.mid(4).toHex(), headerHex("0a000000")) << c.name;
    }
}

TEST(kestConnection, LoginAndTheRestrictedMode)
{
    QList<qint32> requests;
    LoopbackPeer server([&](int fd, int) {
        const QByteArray header = peer::ReceiveBlock(fd);
        // The header ends with the request code and three more 4-byte fields, so the code sits 16
        // bytes before its end.
        requests << qFromLittleEndian<qint32>(header.constData() + header.size() - 16);
        peer::SendHex(fd, kReplyOk);
        // Request 15, sent by Login, ends after the header reply; every other request here is
        // followed by a body.
        if (requests.last() != 15) {
            peer::ReceiveBlock(fd);
            peer::SendHex(fd, kReplyOk);
        }
    });
    kestConnection connection;
    // With 1 as the last argument, request 3 fails with 13 before Login while 10, 29, 36 and 118
    // go through.
    ASSERT_TRUE(connection.Init("127.0.0.1", server.Port(), server.Port(), "ab", "p", 2, 1));
    kestResponseInfo response;
    kestRequestInfoNoParams restricted(3);
    EXPECT_FALSE(connection.Transact(&restricted, &response));
    EXPECT_EQ(response.GetErrorCode(), 13);
    for (int code : {10, 29, 36, 118}) {
        kestRequestInfoNoParams allowed(code);
        EXPECT_TRUE(connection.Transact(&allowed, &response)) << code;
    }
    EXPECT_FALSE(connection.IsLoggedIn());
    kestError error;
    EXPECT_TRUE(connection.Login(error));
    EXPECT_TRUE(connection.IsLoggedIn());
    EXPECT_TRUE(connection.Transact(&restricted, &response));
    ASSERT_TRUE(server.WaitHandled(6));
    // Six exchanges, not seven: the first request 3 was refused without reaching the server.
    EXPECT_EQ(requests, QList<qint32>({10, 29, 36, 118, 15, 3}));
}

TEST(kestConnection, LoginRefusedByTheServer)
{
    LoopbackPeer server([](int fd, int) {
        peer::ReceiveBlock(fd);
        peer::SendHex(fd, "0c000000" "17000000" "0100000000000000");
    });
    kestConnection connection;
    initLoopback(connection, server.Port());
    kestError error;
    EXPECT_FALSE(connection.Login(error));
    EXPECT_EQ(error.GetErrorCode(), 23);
}

TEST(kestConnection, ThreadsNeverMixTheirHeaders)
{
    std::atomic<int> mixed{0};
    LoopbackPeer server([&](int fd, int) {
        const QByteArray header = peer::ReceiveBlock(fd);
        const qint32 inHeader = qFromLittleEndian<qint32>(header.constData() + header.size() - 16);
        peer::SendHex(fd, kReplyOk);
        const QByteArray body = peer::ReceiveBlock(fd);
        // ReceiveBlock keeps the length prefix, so this request's body is 8 bytes with its code at
        // offset 4; a code that differs from the one in the same connection's header counts as
        // mixed.
        if (body.size() != 8 || qFromLittleEndian<qint32>(body.constData() + 4) != inHeader)
            ++mixed;
        peer::SendHex(fd, kReplyOk);
    });
    kestConnection connection;
    initLoopback(connection, server.Port());
    auto worker = [&](int code) {
        for (int i = 0; i < 20; ++i) {
            kestRequestInfoNoParams request(code);
            kestResponseInfo response;
            connection.Transact(&request, &response);
        }
    };
    // Two threads of 20 requests each, with different codes, give the 40 connections awaited
    // below.
    std::thread a(worker, 74), b(worker, 106);
    a.join();
    b.join();
    ASSERT_TRUE(server.WaitHandled(40));
    EXPECT_EQ(mixed.load(), 0);
}

TEST(HardCloseSocket, AConnectionIsSetUpOnceAndStillEndsWithAReset)
{
    std::atomic<int> afterClose{0};
    LoopbackPeer peer([&](int fd, int) {
        peer::Receive(fd, 5);
        char byte = 0;
        // Holds errno from the read after the client's close, or 0 if the read returned data or
        // end of stream.
        afterClose = ::recv(fd, &byte, 1, 0) < 0 ? errno : 0;
    });
    const SOCKET s = Socket::Connect(QStringLiteral("127.0.0.1"), peer.Port(), 5000);
    ASSERT_NE(s, INVALID_SOCKET);
    // Non-blocking from the connect on, and never switched back: the
    // layer's own polls do every wait.
    EXPECT_NE(::fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ASSERT_EQ(::getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    // Connect also turns on TCP_NODELAY.
    EXPECT_NE(noDelay, 0);
    SetHardCloseOption(s);
    EXPECT_TRUE(IsHardCloseSet(s));
    EXPECT_EQ(Socket::Send(s, "hello", 5), 5);
    // The option set once still makes the close a reset.
    HardCloseSocket(s);
    ASSERT_TRUE(peer.WaitHandled(1));
    // Five bytes sent and a close with the option set must reach the peer as a reset, not an
    // orderly end.
    EXPECT_EQ(afterClose.load(), ECONNRESET);
}

TEST(HardCloseSocket, OptionAndTimer)
{
    EXPECT_FALSE(IsHardCloseSet(INVALID_SOCKET));
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_FALSE(IsHardCloseSet(pair[0]));
    // SetHardCloseOption returns 1 and HardCloseSocket 0 on one end of a socket pair; the other
    // end is closed by hand.
    EXPECT_EQ(SetHardCloseOption(pair[0]), 1);
    EXPECT_TRUE(IsHardCloseSet(pair[0]));
    EXPECT_EQ(HardCloseSocket(pair[0]), 0);
    ::close(pair[1]);

    kestTimer timer;
    EXPECT_EQ(timer.GetElapsedTicks(), 0);
    timer.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    timer.Start(); // keeps the first mark
    timer.Stop();
    const qint64 stopped = timer.GetElapsedTicks();
    // The second Start did not move the mark, so at least the 5 ms slept are counted, converted to
    // ticks as 5 * TicksPerSecond / 1000.
    EXPECT_GE(stopped, 5 * kestTimer::TicksPerSecond() / 1000);
    timer.Stop();
    // A second Stop leaves the stopped count alone.
    EXPECT_EQ(timer.GetElapsedTicks(), stopped);
    timer.Reset();
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0f);
}
