// The test vault as a server that runs for hours: a burst of clients is
// served in full, idle clients never lock out a new one, and what it keeps
// afterwards does not grow with the number of connections, the bytes a
// client sends after its reply, the uploads nobody registers or the requests
// of clients that never logged in.

#include "RawClient.h"

#include "testvault/TestVaultAdminPort.h"
#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultServer.h"
#include "testvault/TestVaultState.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Port = TestVaultServer::Port;

// Resident memory of this process, from the kernel's account.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Threads of this process, from the kernel's account.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Waits, for a minute at most, until done() holds; whether it does.
template <typename Done> bool waitUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// One login exchange on the request port; true when the server accepted it.
bool login(quint16 port)
{
    RawClient client(port);
    if (!client.Connected())
        return false;
    client.Send(RequestHeader("ann", "secret", 15));
    try {
        TestVaultReader in(client);
        const qint32 length = in.Int();
        TestVaultBufferSource source(client.ReadExactly(length));
        TestVaultReader reply(source);
        return reply.Int() == 0;
    } catch (const TestVaultClosed&) {
        return false;
    }
}

} // namespace

TEST(TestVaultLoad, ABurstOfTwoHundredClientsIsServedAndLeavesNothingBehind)
{
    constexpr int kClients = 200;
    constexpr int kRounds = 3;
    TestVaultServer server;
    server.SetRecording(false);
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    server.State().AddUser("ann", "secret");

    // A first round settles the allocator, so the rounds after it show growth only.
    const auto burst = [&] {
        std::atomic<int> served{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                served += login(server.RequestPort()) ? 1 : 0;
            });
        }
        go = true;
        for (std::thread& client : clients)
            client.join();
        return served.load();
    };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(burst(), kClients);
    [[maybe_unused]] const qint64 settled = residentBytes();
    for (int round = 1; round < kRounds; ++round)
        EXPECT_EQ(burst(), kClients) << "round " << round;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));

    const int expected = kRounds * kClients;
    for (int waited = 0; server.Ended(Port::Request) < expected && waited < 60000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.Ended(Port::Request), expected);
    EXPECT_TRUE(server.Connections(Port::Request).isEmpty());
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed memory aside for a while, so only a
    // plain build can tell growth from its quarantine; it checks leaks itself.
    EXPECT_LT(residentBytes() - settled, 32LL << 20);
#endif
}

TEST(TestVaultLoad, BytesAfterTheReplyAreDrainedNotKept)
{
    TestVaultServer server;
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    server.State().AddUser("ann", "secret");
    const QByteArray header = RequestHeader("ann", "secret", 15);
    {
        RawClient client(server.RequestPort());
        client.Send(header);
        TestVaultReader in(client);
        client.ReadExactly(in.Int());
        client.Send(QByteArray(4 << 20, 'x'));
    }
    ASSERT_TRUE(server.WaitForConnections(Port::Request, 1));
    EXPECT_EQ(server.Connections(Port::Request).first().Received, header);
}

TEST(TestVaultLoad, UploadsAreBookedAgainstAPerFileAndATotalCap)
{
    TestVaultFileStore files;
    EXPECT_FALSE(files.ReserveUpload(TestVaultFileStore::kMaxKeptFile + 1));
    const qint64 fit = TestVaultFileStore::kMaxKeptTotal / TestVaultFileStore::kMaxKeptFile;
    for (qint64 i = 0; i < fit; ++i)
        EXPECT_TRUE(files.ReserveUpload(TestVaultFileStore::kMaxKeptFile)) << i;
    EXPECT_FALSE(files.ReserveUpload(1));
    files.ReleaseUpload(TestVaultFileStore::kMaxKeptFile);
    EXPECT_TRUE(files.ReserveUpload(1));
    // A store that keeps sizes only books nothing.
    TestVaultFileStore sizesOnly;
    sizesOnly.SetKeepBytes(false);
    EXPECT_TRUE(sizesOnly.ReserveUpload(TestVaultFileStore::kMaxKeptTotal * 4));
}

TEST(TestVaultLoad, IdleClientsNeverLockOutANewOne)
{
    // Idle connections would only time out after a minute: the new client
    // gets in because the longest idle one gives up its place.
    constexpr int kPlaces = 32;
    TestVaultServer server;
    server.SetIdleTimeout(60000);
    server.SetMaxConnections(kPlaces);
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    server.State().AddUser("ann", "secret");
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < kPlaces + 40; ++i)
        idle.push_back(std::make_unique<RawClient>(server.RequestPort()));
    for (int waited = 0; server.Accepted(Port::Request) < kPlaces && waited < 60000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(server.Accepted(Port::Request), kPlaces);
    // A client waits 5 s for its answer.
    EXPECT_TRUE(login(server.RequestPort()));
}

TEST(TestVaultLoad, ClientsSlowInTheMiddleOfARequestAreNeverCutOffForWaitingOnes)
{
    // Every place taken and clients queued behind them: a connection whose
    // client pauses inside its request (a busy machine descheduling it) is
    // not idle and keeps its place. The pause stands for the slow client;
    // the test waits for nothing by time, and every exchange must succeed.
    constexpr int kPlaces = 3;
    constexpr int kClients = 9;
    constexpr int kExchanges = 4;
    TestVaultServer server;
    server.SetRecording(false);
    server.SetMaxConnections(kPlaces);
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    server.State().AddUser("ann", "secret");
    const QByteArray header = RequestHeader("ann", "secret", 15);
    std::atomic<int> served{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; i < kExchanges; ++i) {
                RawClient client(server.RequestPort());
                client.Send(header.left(8));
                // Half of the clients are slow, longer than an idle
                // connection is given before it must make room.
                if ((c + i) % 2 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                client.Send(header.mid(8));
                try {
                    TestVaultReader in(client);
                    TestVaultBufferSource source(client.ReadExactly(in.Int()));
                    TestVaultReader reply(source);
                    served += reply.Int() == 0 ? 1 : 0;
                } catch (const TestVaultClosed&) {
                }
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(served.load(), kClients * kExchanges);
}

TEST(TestVaultLoad, AnObjectImageIsNotCutOffToFreeItsPlace)
{
    // The image has no length: it ends when the client is quiet. A request
    // for the place while half of it has come is declined, and the whole
    // image is read.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const std::atomic<bool> stopping{false};
    auto watch = std::make_shared<TestVaultIdleWatch>();
    TestVaultConnection connection(pair[0], TestVaultFault{}, stopping, 5000, watch);
    ASSERT_EQ(::write(pair[1], "half", 4), 4);
    std::thread client([&] {
        while (watch->waitingSinceMs.load() < 0)
            std::this_thread::yield();
        watch->Ask();
        while (watch->yield.load())
            std::this_thread::yield();
        EXPECT_EQ(::write(pair[1], "rest", 4), 4);
        ::shutdown(pair[1], SHUT_WR);
    });
    EXPECT_EQ(connection.TakeAvailable(10000, 1 << 20), QByteArray("halfrest"));
    client.join();
    ::close(pair[0]);
    ::close(pair[1]);
}

namespace {

// One upload on the data port; the server's answer, or -1 when it closed.
qint32 upload(quint16 port, const QString& name, const QByteArray& bytes)
{
    RawClient client(port);
    TestVaultWriter out;
    out.Int(2000);
    out.WideString(name);
    out.Int(qint32(bytes.size()));
    out.Raw(bytes);
    client.Send(out.Bytes());
    try {
        TestVaultReader in(client);
        return in.Int();
    } catch (const TestVaultClosed&) {
        return -1;
    }
}

} // namespace

TEST(TestVaultLoad, UploadsAreKeptOnlyForALoggedInClientAndOnlyUntilTheirCheckInIsDue)
{
    TestVaultServer server;
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    server.State().AddUser("ann", "secret");
    TestVaultFileStore& files = server.State().Files();
    const QString stranger = TestVaultFileStore::UploadKey("stranger.prt");

    EXPECT_EQ(upload(server.DataPort(), "stranger.prt", QByteArray(10, 's')), TestVaultState::kInvalidRequest);
    EXPECT_FALSE(files.Find(stranger, nullptr));

    ASSERT_TRUE(login(server.RequestPort()));
    files.SetUploadGrace(100);
    EXPECT_EQ(upload(server.DataPort(), "first.prt", QByteArray(10, 'f')), TestVaultState::kOk);
    EXPECT_TRUE(files.Find(TestVaultFileStore::UploadKey("first.prt"), nullptr));
    // No check-in came within the grace: the next upload finds its room free.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(upload(server.DataPort(), "second.prt", QByteArray(10, 's')), TestVaultState::kOk);
    EXPECT_FALSE(files.Find(TestVaultFileStore::UploadKey("first.prt"), nullptr));
    EXPECT_TRUE(files.Find(TestVaultFileStore::UploadKey("second.prt"), nullptr));
}

TEST(TestVaultLoad, AnAdminRequestFromAStrangerCannotMakeTheServerHoldItsParameters)
{
    TestVaultServer server;
    // Only the limit on a stranger's bytes ends this connection: a busy
    // machine may keep the client from sending for longer than the vault
    // waits for a silent one.
    server.SetIdleTimeout(600000);
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    // A user name of 8 Mi units, from a user the vault does not know, made
    // whole before the connection is.
    TestVaultWriter name;
    name.Raw(QByteArray::fromHex("fffeffffffff"));
    name.Int(8 << 20);
    const QByteArray request =
        AdminRequest("mallory", "guess", TestVaultAdminPort::kAddUser) + name.Bytes() + QByteArray(16 << 20, 'a');
    RawClient client(server.AdminPort());
    client.Send(request);
    client.ReadToEnd();
    ASSERT_TRUE(server.WaitForConnections(Port::Admin, 1));
    const TestVaultRecord record = server.Connections(Port::Admin).first();
    EXPECT_TRUE(record.Note.startsWith("protocol error")) << record.Note.toStdString();
    EXPECT_LT(record.Received.size(), 2 * TestVaultAdminPort::kMaxUnadmitted);
}

TEST(TestVaultLoad, ThreadsEndWithTheirConnectionsAndTheStopEndsTheRest)
{
    constexpr int kClients = 120;
    TestVaultServer server;
    // Only the clients' leaving, or the stop, ends a connection here.
    server.SetIdleTimeout(600000);
    const int beforeStart = threadCount();
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    server.State().AddUser("ann", "secret");
    const int started = threadCount();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<RawClient>(server.RequestPort()));
    ASSERT_TRUE(waitUntil([&] { return server.Accepted(Port::Request) == kClients; }));
    // Each open connection has its thread.
    EXPECT_GE(threadCount(), started + kClients - 1);

    // The crowd leaves: their threads go with them, but for the few kept
    // waiting for the next client.
    clients.clear();
    ASSERT_TRUE(waitUntil([&] { return server.Ended(Port::Request) == kClients; }));
    EXPECT_TRUE(waitUntil([&] { return threadCount() < started + TestVaultServer::kSpareThreads; }))
        << threadCount() << " threads, " << started << " after the start";

    // A new crowd finds the server as before, and stays while it stops:
    // the stop ends every connection, idle, inside a request or after its
    // reply, and every thread.
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<RawClient>(server.RequestPort()));
    clients.front()->Send(RequestHeader("ann", "secret", 15).left(10));
    EXPECT_TRUE(login(server.RequestPort()));
    ASSERT_TRUE(waitUntil([&] { return server.Accepted(Port::Request) == 2 * kClients + 1; }));
    server.Stop();
    EXPECT_EQ(threadCount(), beforeStart);
    for (const auto& client : clients)
        EXPECT_EQ(client->ReadToEnd(), QByteArray());
}
