// One deadline per exchange: a peer that drips its answer a byte at a time,
// or stops reading what the client sends, ends the request at the deadline on
// every port, and the failure says which port timed out.

#include "platform/CMemFile.h"
#include "platform/Socket.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"
#include "support/LoopbackPeer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

namespace {

constexpr int kDeadlineMs = 600;
// Each byte of the drip comes sooner than a single receive may wait, so only
// the exchange's own deadline can end it; the first value would be whole
// after kDripMs * 3, well past the deadline.
constexpr int kReceiveMs = 700;
constexpr int kDripMs = 400;

// Reads nothing until the client gives up (or a minute has passed).
void deaf(int fd, int)
{
    pollfd p{fd, POLLRDHUP, 0};
    ::poll(&p, 1, 60000);
}

void drip(int fd, int)
{
    peer::Receive(fd, 4);
    for (int i = 0; i < 5; ++i) {
        const char byte = 0;
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kDripMs));
    }
    // Kept open until the client gives up: a peer that closed first would
    // end a client a busy machine had kept from its deadline, and the
    // failure would be the peer's end instead.
    deaf(fd, 0);
}

class ExchangeDeadline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_before = Socket::ExchangeTimeout();
        m_receiveBefore = Socket::ReceiveTimeout();
        Socket::SetExchangeTimeout(kDeadlineMs);
        Socket::SetReceiveTimeout(kReceiveMs);
    }
    void TearDown() override
    {
        Socket::SetExchangeTimeout(m_before);
        Socket::SetReceiveTimeout(m_receiveBefore);
    }

    int m_before = 0;
    int m_receiveBefore = 0;
};

} // namespace

TEST_F(ExchangeDeadline, EveryPortGivesUpOnAPeerThatDripsOrStopsReading)
{
    const struct
    {
        const char* name;
        LoopbackPeer::Script peer;
        std::function<int(quint16 port)> run;
        int code;
    } cases[] = {
        {"request port, dripping header reply", drip,
         [](quint16 port) {
             kestConnection c;
             c.Init("127.0.0.1", port, port, "ann", "pw", 2, 0);
             kestError error;
             c.Login(error);
             return error.GetErrorCode();
         },
         40},
        {"admin port, dripping result", drip,
         [](quint16 port) {
             kestAdminConnection c;
             c.Init("127.0.0.1", port, "ann", "pw", 3);
             return c.Login();
         },
         44},
        {"data port, dripping updater", drip,
         [](quint16 port) {
             kestConnection c;
             c.Init("127.0.0.1", port, port, "ann", "pw", 2, 0);
             CMemFile file;
             int code = -1;
             c.DownloadUpdater(&file, nullptr, code);
             return code;
         },
         40},
        {"data port, upload nobody reads", deaf,
         [](quint16 port) {
             kestConnection c;
             c.Init("127.0.0.1", port, port, "ann", "pw", 2, 0);
             CMemFile file;
             const QByteArray big(16 << 20, 'x');
             file.Write(big.constData(), quint32(big.size()));
             file.Seek(0, CFile::begin);
             int code = -1;
             c.PutFile("big.prt", &file, nullptr, code);
             return code;
         },
         40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer(c.peer);
        Socket::ClearExchangeFailure();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(c.run(peer.Port()), c.code);
        EXPECT_GE(clock.elapsed(), kDeadlineMs - 50);
        // Far below the deaf peer's minute, with room for a busy machine;
        // the failure's kind tells the deadline from the peer's end.
        EXPECT_LT(clock.elapsed(), kDeadlineMs + 30000);
        EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::TimedOut);
        EXPECT_EQ(Socket::LastExchangeFailure().port, peer.Port());
    }
}

TEST_F(ExchangeDeadline, APeerThatNeverPausesStillEndsAtTheDeadline)
{
    // Bytes are always waiting, so no receive ever has to wait: only a
    // deadline checked on every receive can end this.
    LoopbackPeer peer([](int fd, int) {
        const QByteArray run(65536, 'x');
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && ::send(fd, run.constData(), size_t(run.size()), MSG_NOSIGNAL) > 0) {
        }
    });
    const SOCKET socket = Socket::Connect(QStringLiteral("127.0.0.1"), peer.Port(), 2000);
    ASSERT_NE(socket, INVALID_SOCKET);
    Socket::StartExchange(socket);
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    int got = 0;
    while ((got = Socket::Recv(socket, buffer, sizeof buffer)) > 0) {
    }
    EXPECT_EQ(got, SOCKET_ERROR);
    EXPECT_EQ(Socket::LastError(), ETIMEDOUT);
    EXPECT_GE(clock.elapsed(), kDeadlineMs - 50);
    // The peer would go on for 20 s.
    EXPECT_LT(clock.elapsed(), kDeadlineMs + 15000);
    Socket::HardClose(socket);
}

namespace {

// The window's stand-in: counts its waits and gives them up when told.
class GivingUpHook : public Socket::WaitHook
{
public:
    bool Abandoned() override { return abandoned; }
    void WaitBegins() override { ++begins; }
    bool Poll() override { return ++polls == cancelAtPoll; }
    void WaitEnds() override { ++ends; }

    bool abandoned = false;
    int cancelAtPoll = -1;
    int begins = 0;
    int polls = 0;
    int ends = 0;
};

} // namespace

TEST(ThreadWaitHook, PausesRunBehindTheHookAndAGivenUpThreadReachesNoServer)
{
    // What the server's first connection said: the given-up thread must not be it.
    QByteArray firstWords;
    LoopbackPeer peer([&](int fd, int index) {
        if (index == 0)
            firstWords = peer::Receive(fd, 5);
    });
    GivingUpHook hook;
    Socket::SetThreadWaitHook(&hook);
    // A pause runs its whole time, polled like a receive, and leaves no failure behind.
    Socket::ClearExchangeFailure();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(Socket::Pause(120));
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_EQ(hook.begins, 1);
    EXPECT_EQ(hook.ends, 1);
    EXPECT_GT(hook.polls, 0);
    EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::None);
    // Cancel ends a long pause at the next poll.
    hook.polls = 0;
    hook.cancelAtPoll = 1;
    clock.restart();
    EXPECT_FALSE(Socket::Pause(10000));
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(hook.ends, 2);
    // Once given up, no connection is made at all.
    hook.abandoned = true;
    EXPECT_EQ(Socket::Connect(QStringLiteral("127.0.0.1"), peer.Port(), 2000), INVALID_SOCKET);
    EXPECT_EQ(Socket::LastError(), ECANCELED);
    EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::Cancelled);
    EXPECT_FALSE(Socket::Pause(10));
    Socket::SetThreadWaitHook(nullptr);
    const SOCKET socket = Socket::Connect(QStringLiteral("127.0.0.1"), peer.Port(), 2000);
    ASSERT_NE(socket, INVALID_SOCKET);
    EXPECT_EQ(Socket::Send(socket, "later", 5), 5);
    ASSERT_TRUE(peer.WaitHandled(1));
    EXPECT_EQ(firstWords, "later");
    Socket::HardClose(socket);
}

namespace {

// A peer that answers once the client waits for it, or cuts the connection
// then; it gives up when the client closes first.
struct LateAnswer
{
    std::atomic<bool> clientWaits{false};
    bool cut = false;

    void operator()(int fd, int)
    {
        peer::Receive(fd, 4);
        while (!clientWaits.load()) {
            pollfd p{fd, POLLRDHUP, 0};
            if (::poll(&p, 1, 50) > 0)
                return;
        }
        if (cut) {
            linger abortive{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            return;
        }
        peer::SendHex(fd, "2a000000");
    }
};

} // namespace

// The server's long operations answer only once their work is done: an
// open-ended exchange waits past the exchange deadline and the receive
// time-out for as long as the connection lives, with keep-alive probes
// watching it, and ends when the connection is lost or the wait is given
// up. Both bounds are spent before the answer comes, so a bounded exchange
// fails where the open-ended one waits.
TEST_F(ExchangeDeadline, AnOpenEndedExchangeLastsAsLongAsItsConnection)
{
    Socket::SetExchangeTimeout(0);
    Socket::SetReceiveTimeout(1);
    const struct
    {
        const char* name;
        bool openEnded;
        bool cut;
        bool cancel;
        int got;
        int error;
    } cases[] = {
        {"bounded", false, false, false, SOCKET_ERROR, ETIMEDOUT},
        {"open-ended, answered", true, false, false, 4, 0},
        {"open-ended, connection lost", true, true, false, SOCKET_ERROR, ECONNRESET},
        {"open-ended, given up", true, false, true, SOCKET_ERROR, ECANCELED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LateAnswer answer;
        answer.cut = c.cut;
        LoopbackPeer peer(std::ref(answer));
        std::optional<Socket::OpenEndedScope> openEnded;
        if (c.openEnded)
            openEnded.emplace();
        const SOCKET socket = Socket::Connect(QStringLiteral("127.0.0.1"), peer.Port(), 20000);
        ASSERT_NE(socket, INVALID_SOCKET);
        Socket::StartExchange(socket);
        int keepAlive = 0;
        socklen_t length = sizeof keepAlive;
        ASSERT_EQ(::getsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &length), 0);
        EXPECT_EQ(keepAlive != 0, c.openEnded);
        ASSERT_TRUE(Socket::SendAll(socket, "\x04\x00\x00\x00", 4));
        // The waiter is called only while the receive waits.
        const Socket::WaiterScope waiting([&] {
            answer.clientWaits = true;
            return c.cancel;
        });
        char buffer[4] = {};
        int got = 0;
        int received = 0;
        while (received < 4 && (got = Socket::Recv(socket, buffer + received, 4 - received)) > 0)
            received += got;
        if (c.got > 0) {
            EXPECT_EQ(received, c.got);
            EXPECT_EQ(QByteArray(buffer, 4).toHex(), "2a000000");
        } else {
            EXPECT_EQ(got, c.got);
            EXPECT_EQ(Socket::LastError(), c.error);
        }
        Socket::HardClose(socket);
    }
}
