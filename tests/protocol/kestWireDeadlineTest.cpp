// One deadline per exchange: a peer that drips its answer a byte at a time,
// or stops reading what the client sends, ends the request at the deadline on
// every port, and the failure says which port timed out. The bytes of a file
// on the data port are bounded by the time in which no block moved instead.

#include "platform/CMemFile.h"
#include "platform/Socket.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"
#include "support/LoopbackPeer.h"
#include "support/SocketPair.h"
#include "support/ThrottlingRelay.h"
#include "testvault/TestVaultServer.h"

#include <QElapsedTimer>

#include <netinet/tcp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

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

// Bytes always there to take, or room always there to send into, never make
// the socket wait; the thread's window is called all the same, a slice after
// its last call, and its Cancel ends the transfer while the bytes move.
TEST(ThreadWaitHook, TheWindowIsCalledWhileBytesKeepMovingAndItsCancelEndsThem)
{
    constexpr int kPiece = 64;
    // Enough for far more than the three calls the hook waits for; a layer
    // that never calls it moves them all and ends.
    constexpr int kPieces = 1024;
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "sending" : "receiving");
        SocketPair pair;
        std::thread server;
        if (sending) {
            // Takes whatever comes, until the client ends its side.
            server = std::thread([fd = pair.server] {
                char bytes[4096];
                while (::read(fd, bytes, sizeof bytes) > 0) {
                }
            });
        } else {
            // The whole stream waits in the socket before the first receive.
            pair.serverSends(QByteArray(kPiece * kPieces, 'x'), true);
        }
        GivingUpHook hook;
        hook.cancelAtPoll = 3;
        Socket::SetThreadWaitHook(&hook);
        Socket::ClearExchangeFailure();
        char piece[kPiece] = {};
        int moved = 0;
        int result = 0;
        for (; moved < kPieces; ++moved) {
            // The client's own work on each piece.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            result =
                sending ? Socket::Send(pair.client, piece, kPiece) : Socket::Recv(pair.client, piece, kPiece);
            if (result != kPiece)
                break;
        }
        const int error = Socket::LastError();
        Socket::SetThreadWaitHook(nullptr);
        if (sending) {
            ::shutdown(pair.client, SHUT_RDWR);
            server.join();
        }
        EXPECT_LT(moved, kPieces);
        EXPECT_EQ(result, SOCKET_ERROR);
        EXPECT_EQ(error, ECANCELED);
        EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::Cancelled);
        EXPECT_EQ(hook.polls, 3);
        EXPECT_EQ(hook.begins, hook.ends);
    }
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

namespace {

// The bytes of a file are bounded by the time in which no block moved, not
// as a whole: a steady peer, which never pauses for more than a thirtieth of
// the timeout, keeps them moving for longer than the timeout and never meets
// the deadline while it keeps that pace; one that then drips or stops for
// good meets it once the timeout has passed since its last step.
constexpr int kTransferMs = 1500;
constexpr int kPaceMs = kTransferMs / 30;
constexpr int kSteadySteps = 40;
// A step moves four blocks. Smaller steps would reach an uploading client
// in fewer, larger moves than the peer makes: on loopback a reader's window
// opens only once it has room for a whole segment (64 KiB there), and a
// sender is woken only once a third of its send buffer has room.
constexpr int kStep = 65536;
constexpr qint64 kSteadyBytes = qint64(kSteadySteps) * kStep;
// Far more than both ends' buffers hold after the steady part, so the
// client is still moving the file's bytes when the peer drips or stops.
constexpr qint32 kFileBytes = 8 << 20;
constexpr int kTransferDripBytes = 64;
constexpr int kTransferDripMs = kTransferMs / 10;

enum class AfterSteady
{
    Finish,
    Drip,
    Stop
};

bool clientGone(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// The data port's server for one file: it takes an upload (PutFile) or
// serves a download (the updater), moving kStep bytes every kPaceMs for
// kSteadySteps steps, then does what then says: the rest a step at a time
// without pausing, a drip, or nothing. A peer that stops stays silent until
// the client has given up and closed. It notes the longest it held still
// between two steps until the drip or the silence: a machine can keep its
// thread from running for as long as the timeout.
struct PacedFilePeer
{
    using Clock = std::chrono::steady_clock;

    bool upload = false;
    AfterSteady then = AfterSteady::Finish;
    // Of the file's bytes, those the peer took (an upload).
    std::atomic<qint64> taken{0};
    // When the steady part ended (steady clock, ns); 0 while it runs, and
    // for good when the client left during it.
    std::atomic<qint64> steadyEnded{0};
    std::atomic<qint64> longestStillNs{0};
    Clock::time_point lastMove;

    void moved()
    {
        const auto now = Clock::now();
        longestStillNs = std::max<qint64>(longestStillNs.load(), (now - lastMove).count());
        lastMove = now;
    }

    // Moves one step (or what is left of the file, when less) and says
    // whether the client was still there to take it.
    bool step(int fd, qint64 bytes)
    {
        bool whole = true;
        if (upload) {
            const qint64 got = peer::Receive(fd, int(bytes)).size();
            taken += got;
            whole = got == bytes;
        } else {
            whole = peer::Send(fd, QByteArray(int(bytes), 'x'));
        }
        moved();
        return whole;
    }

    void operator()(int fd, int)
    {
        // A receive buffer of a fixed size: the kernel's tuning would
        // otherwise let an upload's bytes pile up at the peer instead of
        // waiting to move.
        const int size = kStep;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        peer::Receive(fd, 4);
        peer::ReceiveBlock(fd);
        if (upload)
            peer::Receive(fd, 4);
        else
            peer::Send(fd, QByteArray::fromHex("00000000") + littleEndian(kFileBytes));
        lastMove = Clock::now();
        for (int i = 0; i < kSteadySteps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPaceMs));
            if (clientGone(fd)) {
                moved();
                return;
            }
            if (!step(fd, kStep))
                return;
        }
        steadyEnded = Clock::now().time_since_epoch().count();
        if (then == AfterSteady::Finish) {
            qint64 moving = kSteadyBytes;
            while (moving < kFileBytes && step(fd, std::min<qint64>(kStep, kFileBytes - moving)))
                moving += kStep;
            if (upload && moving >= kFileBytes)
                peer::SendHex(fd, "00000000");
            if (!upload)
                return;
        }
        QElapsedTimer clock;
        clock.start();
        while (then == AfterSteady::Drip && !clientGone(fd) && clock.elapsed() < 60000) {
            char bytes[kTransferDripBytes] = {};
            if (upload)
                taken += std::max<ssize_t>(::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT), 0);
            else if (::send(fd, bytes, sizeof bytes, MSG_NOSIGNAL) != kTransferDripBytes)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kTransferDripMs));
        }
        deaf(fd, 0);
    }

    static QByteArray littleEndian(qint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 4);
    }
};

} // namespace

TEST_F(ExchangeDeadline, AFileTransferFailsOnlyWhenNoBlockMovedForTheTimeout)
{
    Socket::SetExchangeTimeout(kTransferMs);
    // A single wait may last as long as the peer's silence is allowed to:
    // the fixture's shorter one would end a pause the timeout allows.
    Socket::SetReceiveTimeout(kTransferMs * 20);
    const struct
    {
        const char* name;
        bool upload;
        AfterSteady then;
    } cases[] = {
        {"download, steady to the end", false, AfterSteady::Finish},
        {"download, steady then dripping", false, AfterSteady::Drip},
        {"download, steady then silent", false, AfterSteady::Stop},
        {"upload, steady to the end", true, AfterSteady::Finish},
        {"upload, steady then read a few bytes at a time", true, AfterSteady::Drip},
        {"upload, steady then read no more", true, AfterSteady::Stop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacedFilePeer script;
        script.upload = c.upload;
        script.then = c.then;
        LoopbackPeer peer(std::ref(script));
        kestConnection connection;
        connection.Init("127.0.0.1", peer.Port(), peer.Port(), "ann", "pw", 2, 0);
        Socket::ClearExchangeFailure();
        CMemFile file;
        int code = -1;
        if (c.upload) {
            const QByteArray bytes(kFileBytes, 'x');
            file.Write(bytes.constData(), quint32(bytes.size()));
            file.Seek(0, CFile::begin);
            connection.PutFile("big.prt", &file, nullptr, code);
        } else {
            connection.DownloadUpdater(&file, nullptr, code);
        }
        // What reached the receiving end: the whole steady part always,
        // and the whole file when the peer kept it moving to the end. A
        // peer held still for half the timeout or longer (by a machine
        // that busy) may have left no block moving for the timeout: the
        // transfer then rightly failed, which says nothing either way.
        const bool keptPace =
            std::chrono::nanoseconds(script.longestStillNs.load()) < std::chrono::milliseconds(kTransferMs / 2);
        const qint64 moved = c.upload ? script.taken.load() : qint64(file.GetLength());
        if (c.then == AfterSteady::Finish) {
            if (code != 0 && !keptPace)
                continue;
            EXPECT_EQ(code, 0);
            EXPECT_EQ(moved, kFileBytes);
            continue;
        }
        EXPECT_EQ(code, 40);
        EXPECT_LT(moved, kFileBytes);
        EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::TimedOut);
        // Given up once the timeout had passed since the last block moved,
        // however long it all took; the dripping or silent peer would hold
        // on for a minute. The bound leaves room for a busy machine.
        EXPECT_GE(Socket::LastExchangeFailure().waitedMs, kTransferMs);
        EXPECT_LT(Socket::LastExchangeFailure().waitedMs, 20 * kTransferMs);
        if (keptPace) {
            EXPECT_GE(moved, kSteadyBytes);
            EXPECT_NE(script.steadyEnded.load(), 0) << "the client left while the bytes were moving";
        }
    }
}

namespace {

// A server that reads an upload slowly, a block at a time, but never stops:
// the socket's buffers took the first blocks long before it reads them, and
// hold the last ones long after the client has sent them.
constexpr int kSlowTimeoutMs = 2000;
constexpr int kSlowPaceMs = kSlowTimeoutMs / 4;
constexpr int kSlowBlock = 16384;
constexpr int kSlowBlocks = 12;

struct SlowReader
{
    std::atomic<qint64> taken{0};

    void operator()(int fd, int)
    {
        peer::Receive(fd, 4);
        peer::ReceiveBlock(fd);
        peer::Receive(fd, 4);
        const qint64 total = qint64(kSlowBlock) * kSlowBlocks;
        // A block in four reads, so the block's bytes leave the client's
        // kernel all along rather than in one leap.
        while (taken < total) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSlowPaceMs / 4));
            const QByteArray got = peer::Receive(fd, int(std::min<qint64>(kSlowBlock / 4, total - taken)));
            if (got.isEmpty())
                return;
            taken += got.size();
        }
        peer::SendHex(fd, "00000000");
        deaf(fd, 0);
    }
};

} // namespace

// The upload lasts several timeouts, and the bytes the client handed to its
// socket last take longer than the timeout to reach the server; every block
// the server takes keeps it going, and the answer comes.
TEST_F(ExchangeDeadline, AnUploadLastsWhileTheServerKeepsTakingItsBlocks)
{
    Socket::SetExchangeTimeout(kSlowTimeoutMs);
    Socket::SetReceiveTimeout(kSlowTimeoutMs);
    SlowReader script;
    LoopbackPeer peer(std::ref(script));
    // A small receive buffer of a fixed size, so that what the server has
    // not read stays with the client's kernel, and the segments of a real
    // line: with loopback's own, a window that small would open only in
    // leaps the kernel probes for at growing intervals.
    const int buffer = kSlowBlock / 4;
    ASSERT_EQ(::setsockopt(peer.Listener(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
    const int segment = 1460;
    ASSERT_EQ(::setsockopt(peer.Listener(), IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment), 0);
    kestConnection connection;
    connection.Init("127.0.0.1", peer.Port(), peer.Port(), "ann", "pw", 2, 0);
    CMemFile file;
    const QByteArray bytes(kSlowBlock * kSlowBlocks, 'x');
    file.Write(bytes.constData(), quint32(bytes.size()));
    file.Seek(0, CFile::begin);
    int code = -1;
    EXPECT_TRUE(connection.PutFile("slow.prt", &file, nullptr, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(script.taken.load(), bytes.size());
}

namespace {

// A relay whose slow hop takes a 16 KiB piece every twentieth of the
// timeout: the upload takes more than three timeouts to leave the client.
constexpr int kRelayTimeoutMs = 1000;
constexpr qint64 kRelayRate = 16384LL * 20 * 1000 / kRelayTimeoutMs;
constexpr int kRelayedBytes = 1 << 20;

} // namespace

// A relay (a tunnel, a proxy) takes the upload and acknowledges it at once,
// then passes it on at the pace of the hops behind it; the vault answers
// only once the relay has passed on the last byte. Held twice the timeout
// after the last byte left, but for far less than the upload took to leave,
// the upload still has its answer. A vault that never answers an upload
// still makes it fail.
TEST_F(ExchangeDeadline, AnUploadThroughARelayWaitsWhileTheRelayStillHoldsItsBytes)
{
    // The wait for the answer is bounded by the room it is given, not by a
    // single wait's shorter bound.
    Socket::SetReceiveTimeout(kRelayTimeoutMs * 60);
    TestVaultServer vault;
    ASSERT_TRUE(vault.Start()) << vault.LastError().toStdString();
    // The relay's connection to the vault stays quiet while the relay holds.
    vault.SetIdleTimeout(60000);
    vault.State().AddUser("ann", "pw");
    const QString name = QStringLiteral("relayed.prt");
    const qint64 wholeUpload = 12 + 2 * name.size() + kRelayedBytes;
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the vault answers" : "the vault never answers");
        ThrottlingRelay relay(vault.DataPort(), answers ? kRelayRate : 0);
        if (answers)
            relay.Hold();
        else
            vault.SetFault(TestVaultServer::Port::Data, TestVaultFault::stall());
        kestConnection connection;
        connection.Init("127.0.0.1", vault.RequestPort(), relay.Port(), "ann", "pw", 2, 0);
        // Logging in is no part of what is measured, and a loaded machine
        // may take the vault longer than the upload's timeout to let one in.
        Socket::SetExchangeTimeout(kRelayTimeoutMs * 60);
        kestError login;
        ASSERT_TRUE(connection.Login(login)) << login.GetErrorCode();
        Socket::SetExchangeTimeout(kRelayTimeoutMs);
        std::thread release;
        if (answers) {
            release = std::thread([&] {
                const auto lastTaken = relay.WaitForTaken(wholeUpload);
                if (lastTaken)
                    std::this_thread::sleep_until(*lastTaken + std::chrono::milliseconds(2 * kRelayTimeoutMs));
                relay.Release();
            });
        }
        CMemFile file;
        const QByteArray bytes(kRelayedBytes, 'r');
        file.Write(bytes.constData(), quint32(bytes.size()));
        file.Seek(0, CFile::begin);
        Socket::ClearExchangeFailure();
        int code = -1;
        const bool put = connection.PutFile(name, &file, nullptr, code);
        if (release.joinable())
            release.join();
        // A relay held still for half the timeout or longer (by a machine
        // that busy) may have taken no block for the timeout: the upload
        // then rightly failed, which says nothing either way.
        if (answers && !put && relay.LongestStill() >= std::chrono::milliseconds(kRelayTimeoutMs / 2))
            continue;
        if (answers) {
            EXPECT_TRUE(put);
            EXPECT_EQ(code, 0);
        } else {
            EXPECT_FALSE(put);
            EXPECT_EQ(code, 40);
            EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::TimedOut);
            EXPECT_GE(Socket::LastExchangeFailure().waitedMs, kRelayTimeoutMs);
        }
    }
}
