// An exchange's deadline judges the peer, not this computer: bytes that had
// arrived by the time a receive or a wait found the deadline passed are
// taken, however long the machine kept the thread from running; what comes
// later is not, and the peer's end is told as its end. A wait given up on
// the deadline says how long the exchange had waited. A connection carries
// its first bytes before the thread's window is called, so the window never
// keeps a request from its server, even one whose connect goes through
// while the window holds the thread.
#include "platform/Socket.h"
#include "support/FullQueue.h"

#include <QByteArray>
#include <QDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A socket listening on a port of loopback the system chose, with the
// backlog given, and its address.
int listenOnLoopback(int backlog, sockaddr_in* address)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    *address = sockaddr_in{};
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(address), sizeof *address), 0);
    EXPECT_EQ(::listen(listener, backlog), 0);
    socklen_t length = sizeof *address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(address), &length);
    return listener;
}

// A connection on loopback: the client end made by the socket layer, the
// server end played by the test on its own thread.
struct LoopbackPair
{
    int listener = -1;
    SOCKET client = INVALID_SOCKET;
    int server = -1;

    LoopbackPair()
    {
        sockaddr_in address{};
        listener = listenOnLoopback(1, &address);
        client = Socket::ConnectAddress(address.sin_addr.s_addr, ntohs(address.sin_port), 20000);
        EXPECT_NE(client, INVALID_SOCKET);
        server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_GE(server, 0);
    }
    ~LoopbackPair()
    {
        Socket::HardClose(client);
        closeServer(false);
        ::close(listener);
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    void serverSends(int count)
    {
        const QByteArray bytes(count, 's');
        EXPECT_EQ(::send(server, bytes.constData(), size_t(count), MSG_NOSIGNAL), count);
    }
    void closeServer(bool reset)
    {
        if (server < 0)
            return;
        if (reset) {
            linger abortive{1, 0};
            ::setsockopt(server, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        ::close(server);
        server = -1;
    }
    // Waits until the client end has count bytes to read (and, when told,
    // the server's end of the stream behind them).
    void waitUntilClientHolds(int count, bool ended = false) const
    {
        const auto giveUp = Clock::now() + std::chrono::seconds(20);
        for (;;) {
            int waiting = 0;
            ::ioctl(client, FIONREAD, &waiting);
            pollfd p{client, POLLRDHUP, 0};
            const bool seenEnd = ::poll(&p, 1, 0) > 0;
            if ((waiting >= count && (!ended || seenEnd)) || Clock::now() > giveUp) {
                ASSERT_GE(waiting, count);
                return;
            }
            pollfd more{client, short(POLLIN | POLLRDHUP), 0};
            ::poll(&more, 1, 10);
        }
    }
};

class SocketDeadline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_exchangeBefore = Socket::ExchangeTimeout();
        m_receiveBefore = Socket::ReceiveTimeout();
        Socket::ClearExchangeFailure();
    }
    void TearDown() override
    {
        Socket::SetExchangeTimeout(m_exchangeBefore);
        Socket::SetReceiveTimeout(m_receiveBefore);
    }

    // The client end holds count bytes of the server's, and its exchange
    // has begun with its deadline passed: as if the machine had kept the
    // thread from running for the whole timeout.
    static void holdingPastTheDeadline(LoopbackPair& pair, int count)
    {
        Socket::SetExchangeTimeout(0);
        pair.serverSends(count);
        pair.waitUntilClientHolds(count);
        Socket::StartExchange(pair.client);
    }

    int m_exchangeBefore = 0;
    int m_receiveBefore = 0;
};

} // namespace

TEST_F(SocketDeadline, BytesThatHadArrivedWhenTheDeadlineWasFoundPassedAreTakenAndNoMore)
{
    LoopbackPair pair;
    holdingPastTheDeadline(pair, 100);
    char buffer[256];
    EXPECT_EQ(Socket::Recv(pair.client, buffer, 60), 60);
    // Bytes that came after the deadline was found passed are the peer's
    // lateness: a peer that never pauses would otherwise hold the exchange
    // for as long as it likes.
    pair.serverSends(50);
    pair.waitUntilClientHolds(90);
    EXPECT_EQ(Socket::Recv(pair.client, buffer, sizeof buffer), 40);
    EXPECT_EQ(Socket::Recv(pair.client, buffer, sizeof buffer), SOCKET_ERROR);
    EXPECT_EQ(Socket::LastError(), ETIMEDOUT);
    EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::TimedOut);
    // A block that moved pushes the deadline out; found passed again, it
    // counts what is there then.
    Socket::ExtendExchange(pair.client);
    EXPECT_EQ(Socket::Recv(pair.client, buffer, sizeof buffer), 50);
}

TEST_F(SocketDeadline, ThePeersEndWaitingPastTheDeadlineIsToldAsItsEnd)
{
    Socket::SetExchangeTimeout(0);
    const struct
    {
        const char* name;
        int bytes;
        bool reset;
        int error;
    } cases[] = {
        {"closed after its last bytes", 10, false, 0},
        {"closed with nothing sent", 0, false, 0},
        {"reset", 0, true, ECONNRESET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPair pair;
        if (c.bytes > 0)
            pair.serverSends(c.bytes);
        pair.closeServer(c.reset);
        pair.waitUntilClientHolds(c.bytes, true);
        Socket::StartExchange(pair.client);
        char buffer[64];
        if (c.bytes > 0) {
            EXPECT_EQ(Socket::Recv(pair.client, buffer, sizeof buffer), c.bytes);
        }
        Socket::ClearExchangeFailure();
        EXPECT_EQ(Socket::Recv(pair.client, buffer, sizeof buffer), c.error ? SOCKET_ERROR : 0);
        if (c.error) {
            EXPECT_EQ(Socket::LastError(), c.error);
        }
        EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::None);
        EXPECT_TRUE(Socket::PeerEnded(pair.client));
    }
}

TEST_F(SocketDeadline, APeekPastTheDeadlineSeesWhatIsThereAndWaitsForNoMore)
{
    LoopbackPair pair;
    holdingPastTheDeadline(pair, 8);
    char buffer[16];
    EXPECT_EQ(Socket::Peek(pair.client, buffer, 8), 8);
    EXPECT_EQ(Socket::Peek(pair.client, buffer, 16), SOCKET_ERROR);
    EXPECT_EQ(Socket::LastError(), ETIMEDOUT);
    // Nothing was taken.
    EXPECT_EQ(Socket::Recv(pair.client, buffer, sizeof buffer), 8);
}

// The thread is kept from running in the middle of a wait (its window's
// call holds it) until the peer has given what the wait is for and the
// deadline has passed: the wait ends with what came, not with a failure.
TEST_F(SocketDeadline, AWaitWhoseDeadlinePassedWhileTheThreadWasKeptFromRunningTakesWhatCame)
{
    constexpr int kTimeoutMs = 300;
    Socket::SetExchangeTimeout(kTimeoutMs);
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "a send waiting for room" : "a receive waiting for bytes");
        LoopbackPair pair;
        if (sending) {
            // Both ends' buffers full, so the next send waits.
            const int small = 4096;
            ::setsockopt(pair.client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            ::setsockopt(pair.server, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            const QByteArray piece(small, 'c');
            while (::send(pair.client, piece.constData(), size_t(piece.size()), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
            }
        }
        Socket::StartExchange(pair.client);
        const auto deadlineAtLatest = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
        bool acted = false;
        // First called a slice from now, once the wait has begun.
        const Socket::WaiterScope window([&] {
            if (std::exchange(acted, true))
                return false;
            if (sending) {
                // The peer takes what comes until the client's side has room.
                pollfd room{pair.client, POLLOUT, 0};
                while (::poll(&room, 1, 10) == 0) {
                    char drain[65536];
                    while (::recv(pair.server, drain, sizeof drain, MSG_DONTWAIT) > 0) {
                    }
                }
            } else {
                pair.serverSends(100);
                pair.waitUntilClientHolds(100);
            }
            std::this_thread::sleep_until(deadlineAtLatest + std::chrono::milliseconds(1));
            return false;
        });
        char buffer[100] = {};
        const int moved = sending ? Socket::Send(pair.client, buffer, sizeof buffer)
                                  : Socket::Recv(pair.client, buffer, sizeof buffer);
        EXPECT_TRUE(acted);
        EXPECT_EQ(moved, int(sizeof buffer));
    }
}

TEST_F(SocketDeadline, AWaitGivenUpOnTheDeadlineSaysHowLongTheExchangeWaited)
{
    constexpr int kTimeoutMs = 200;
    Socket::SetExchangeTimeout(kTimeoutMs);
    LoopbackPair pair;
    const auto before = Clock::now();
    Socket::StartExchange(pair.client);
    char buffer[8];
    EXPECT_EQ(Socket::Recv(pair.client, buffer, sizeof buffer), SOCKET_ERROR);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
    const Socket::ExchangeFailure failure = Socket::LastExchangeFailure();
    EXPECT_EQ(failure.kind, Socket::Failure::TimedOut);
    EXPECT_GE(failure.waitedMs, kTimeoutMs);
    EXPECT_LE(failure.waitedMs, waited);
}

// What the thread's window runs may hold it for longer than a server waits
// for a client that has asked nothing, and past the exchange's deadline.
// The request has left by the time the window runs, so a server that keeps
// silent about it is told as silent, never as one that ended the connection.
TEST_F(SocketDeadline, ARequestLeavesBeforeTheWindowHoldsTheThreadSoASilentServerIsToldAsSilent)
{
    Socket::SetExchangeTimeout(0);
    LoopbackPair pair;
    Socket::StartExchange(pair.client);
    bool called = false;
    bool asked = false;
    const Socket::WaiterScope window([&] {
        if (std::exchange(called, true))
            return false;
        // The window's work outlasts the server's patience: holding no
        // request by then, it ends the connection of a client that never
        // asked. The bound is for a request that never comes.
        pollfd request{pair.server, POLLIN, 0};
        asked = ::poll(&request, 1, 20000) > 0;
        if (!asked)
            pair.closeServer(false);
        return false;
    });
    // The window is due its call by the time the request goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const char request[] = "request";
    EXPECT_EQ(Socket::Send(pair.client, request, sizeof request), int(sizeof request));
    char answer[16];
    EXPECT_EQ(Socket::Recv(pair.client, answer, sizeof answer), SOCKET_ERROR);
    EXPECT_TRUE(called);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Socket::LastError(), ETIMEDOUT);
    EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::TimedOut);
}

namespace {

int threadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

// The connect goes through while the thread's window holds the thread, for
// longer than a vault waits for a client that asks nothing. The request
// reaches the vault all the same, while the window still holds the thread.
TEST_F(SocketDeadline, AConnectionMadeWhileTheWindowHoldsTheThreadCarriesItsFirstBytesAtOnce)
{
    FullQueue vault;
    const QByteArray request("request", 8);
    int calls = 0;
    QByteArray arrived;
    int asked = -1;
    const Socket::WaiterScope window([&] {
        if (++calls > 1)
            return false;
        asked = vault.FreeAndTakeNext();
        // The window lets go only once the request is there.
        arrived = FullQueue::Read(asked, int(request.size()));
        return false;
    });
    qint64 handed = -1;
    const SOCKET client = Socket::ConnectAddress(vault.Address(), vault.Port(), 60000, request, &handed);
    ASSERT_NE(client, INVALID_SOCKET);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(handed, request.size());
    EXPECT_EQ(arrived, request);
    ::close(asked);
    Socket::HardClose(client);
}

// A Cancel while the connect is under way ends it at once, its worker with
// it, and the vault never hears the request.
TEST_F(SocketDeadline, AConnectGivenUpEndsItsWorkerAndSendsNothing)
{
    FullQueue vault;
    const int threadsBefore = threadsOfThisProcess();
    const Socket::WaiterScope window([] { return true; });
    qint64 handed = -1;
    EXPECT_EQ(Socket::ConnectAddress(vault.Address(), vault.Port(), 60000, QByteArray("request"), &handed),
              INVALID_SOCKET);
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(Socket::LastError(), ECANCELED);
    EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::Cancelled);
    // The bound is for a worker that never ends.
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    while (threadsOfThisProcess() > threadsBefore && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
    // With the worker's socket gone, the next connection the vault takes
    // after the one it held is a later one's, not the request's.
    ::close(vault.TakeNext());
    const int later = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(later, reinterpret_cast<const sockaddr*>(&vault.address), sizeof vault.address), 0);
    sockaddr_in laterEnd{};
    socklen_t length = sizeof laterEnd;
    ::getsockname(later, reinterpret_cast<sockaddr*>(&laterEnd), &length);
    const int taken = vault.TakeNext();
    sockaddr_in takenPeer{};
    length = sizeof takenPeer;
    ::getpeername(taken, reinterpret_cast<sockaddr*>(&takenPeer), &length);
    EXPECT_EQ(takenPeer.sin_port, laterEnd.sin_port);
    ::close(taken);
    ::close(later);
}
