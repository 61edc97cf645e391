/*
 * Tests drive a TestVaultServer over raw sockets through RawClient. SetUp starts the server and
 * adds user ann. Each test sends hand-built request bytes, reads the reply blocks, and checks both
 * what the client reads and the TestVaultRecord the server keeps for each connection. Faults set
 * per port shape the replies: closing, truncating, substituting bytes, holding or stalling. Gates
 * and ReleaseHeld let a test pause a reply mid-flight, Stop must end held, stalled and idle
 * connections alike, and a stopped server can start again on the same ports.
 */
#include "RawClient.h"

#include "testvault/TestVaultGate.h"
#include "testvault/TestVaultGlobalSettings.h"
#include "testvault/TestVaultServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using Port = TestVaultServer::Port;

// The fixture owns one running server per test, so connection records and state changes never
// carry over between tests.
class TestVaultServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Asserting here stops the test at once with the server's LastError text when a port
        // cannot be opened, instead of failing later on an unconnected client.
        ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
        // Most tests log in as ann/secret, and the case table below shows that "ANN" is accepted
        // for this user too.
        server.State().AddUser("ann", "secret");
    }

    // Reads one positional reply block: its length, then the bytes.
    static QByteArray readBlock(RawClient& client)
    {
        // The reader pulls the block length straight off the socket; ReadExactly then blocks for
        // exactly that many bytes, so the block's leading length word is not part of the returned
        // bytes.
        TestVaultReader in(client);
        return client.ReadExactly(in.Int());
    }

    TestVaultServer server;
};

// The fixed reply a request-port header gets when nothing refuses it; comparisons like
// kOkReplyBlock.mid(4) show that its first four bytes are the length word readBlock strips.
const QByteArray kOkReplyBlock = QByteArray::fromHex("0c000000" "00000000" "01000000" "00000000");

} // namespace

// Request and Data are not compared with each other here, only each with Admin.
TEST_F(TestVaultServerTest, OpensThreeDistinctLoopbackPorts)
{
    EXPECT_NE(server.RequestPort(), 0);
    EXPECT_NE(server.DataPort(), 0);
    EXPECT_NE(server.AdminPort(), 0);
    EXPECT_NE(server.RequestPort(), server.AdminPort());
    EXPECT_NE(server.DataPort(), server.AdminPort());

    // A port that is taken makes Start fail and leaves nothing listening.
    TestVaultServer second;
    // Only Admin is set, to a port the fixture's server already holds, so the second server must
    // fail to bind it.
    TestVaultServer::Ports taken;
    taken.Admin = server.AdminPort();
    EXPECT_FALSE(second.Start(taken));
    EXPECT_FALSE(second.IsRunning());
    EXPECT_FALSE(second.LastError().isEmpty());
}

TEST_F(TestVaultServerTest, GlobalSettingsExchangeOnTheRequestPort)
{
    // Settings differing from a default-built object, so the round trip below proves the server
    // sends what was stored.
    TestVaultGlobalSettings settings;
    settings.ArchiveDirectory = "/vault";
    settings.AllowSync = 0;
    server.State().SetGlobalSettings(settings);

    RawClient client(server.RequestPort());
    ASSERT_TRUE(client.Connected());
    // No login is needed for the settings: the login dialog reads them first.
    client.Send(RequestHeader("", "", 29));
    // The header gets its own reply before the second message is sent; the settings block comes
    // only after that second message.
    EXPECT_EQ(client.ReadExactly(16).toHex(), kOkReplyBlock.toHex());
    client.Send(QByteArray::fromHex("04000000" "1d000000"));

    // The body lays out a result word, a message string and a presence flag, followed by the
    // settings themselves.
    const QByteArray body = readBlock(client);
    TestVaultBufferSource source(body);
    TestVaultReader in(source);
    EXPECT_EQ(in.Int(), 0);             // Err
    EXPECT_EQ(in.PositionalString(), ""); // Message
    EXPECT_EQ(in.Int(), 1);             // presence
    TestVaultGlobalSettings back;
    back.ReadPositional(in);
    EXPECT_EQ(back, settings);
    // Nothing may trail the settings, so a server writing extra fields fails here.
    EXPECT_EQ(source.Remaining(), 0);
    client.Close();

    // The record is read only after the server reports one finished request-port connection, which
    // the Close above lets it reach.
    ASSERT_TRUE(server.WaitForConnections(Port::Request, 1));
    const TestVaultRecord record = server.Connections(Port::Request).at(0);
    EXPECT_TRUE(record.HeaderRead);
    EXPECT_EQ(record.Header.Request, 29);
    EXPECT_EQ(record.Header.ClientType, 2);
    // Received keeps every byte the client sent, both messages in order.
    EXPECT_EQ(record.Received, RequestHeader("", "", 29) + QByteArray::fromHex("040000001d000000"));
}

TEST_F(TestVaultServerTest, RequestPortAnswersTheCodesItIsToldAndChecksTheLogin)
{
    // Each case runs on its own fresh server, because arrangements such as SetStarting or an
    // injected error would otherwise leak into the next case.
    const struct
    {
        const char* name;
        std::function<void(TestVaultState&)> arrange;
        QString user, password;
        qint32 request;
        qint32 expected;
    } cases[] = {
        {"login accepted", {}, "ANN", "secret", 15, 0},
        {"unknown user", {}, "bob", "secret", 15, 23},
        {"wrong password", {}, "ann", "Secret", 15, 30},
        {"login told to answer 42", [](TestVaultState& s) { s.SetLoginReply(42); }, "ann", "secret", 15, 42},
        {"client update 43 on the start-up's settings read",
         [](TestVaultState& s) { s.SetRequiredUpdate(43); }, "ann", "secret", 29, 43},
        {"still starting: settings", [](TestVaultState& s) { s.SetStarting(true); }, "", "", 29, 900},
        {"still starting: login", [](TestVaultState& s) { s.SetStarting(true); }, "ann", "secret", 15, 900},
        {"connection test answers even while starting", [](TestVaultState& s) { s.SetStarting(true); }, "x",
         "y", 10, 0},
        {"header error injected", [](TestVaultState& s) { s.InjectHeaderError(29, 5); }, "", "", 29, 5},
        {"unknown request", {}, "ann", "secret", 9, 13},
    };
    for (const auto& c : cases) {
        TestVaultServer local;
        ASSERT_TRUE(local.Start());
        local.State().AddUser("ann", "secret");
        // Cases with no arrangement leave the std::function empty, and calling it would throw.
        if (c.arrange)
            c.arrange(local.State());
        RawClient client(local.RequestPort());
        client.Send(RequestHeader(c.user, c.password, c.request));
        const QByteArray reply = readBlock(client);
        TestVaultBufferSource source(reply);
        TestVaultReader in(source);
        // Only the first word, the result code, is checked; what follows differs from case to
        // case.
        EXPECT_EQ(in.Int(), c.expected) << c.name;
    }
}

TEST_F(TestVaultServerTest, InjectedErrorAnswersTheBodyAndWearsOff)
{
    // The loop expects 7 on the first request and 0 on the second, so the injection is spent after
    // one use.
    server.State().InjectError(29, 7, 1);
    for (qint32 expected : {7, 0}) {
        RawClient client(server.RequestPort());
        client.Send(RequestHeader("", "", 29));
        EXPECT_EQ(client.ReadExactly(16), kOkReplyBlock);
        client.Send(QByteArray::fromHex("040000001d000000"));
        const QByteArray body = readBlock(client);
        TestVaultBufferSource source(body);
        TestVaultReader in(source);
        EXPECT_EQ(in.Int(), expected);
        in.PositionalString();
        // With the error the presence flag is 0 and no settings follow; once the error has worn
        // off it is 1.
        EXPECT_EQ(in.Int(), expected == 0 ? 1 : 0) << "presence";
    }
}

TEST_F(TestVaultServerTest, StartupStatusReportsProgressUntilReady)
{
    // Three polls are run and only the last reports ready, after which the state has also stopped
    // starting.
    server.State().SetStarting(true, 3);
    QList<qint32> ready;
    for (int poll = 0; poll < 3; ++poll) {
        RawClient client(server.RequestPort());
        client.Send(RequestHeader("", "", 118));
        EXPECT_EQ(client.ReadExactly(16), kOkReplyBlock);
        TestVaultReader in(client);
        EXPECT_EQ(in.Int(), 0);
        ready.append(in.Int());
        // Progress must sit between its bounds on every poll, not just the last.
        const qint32 low = in.Int(), high = in.Int(), position = in.Int();
        EXPECT_LE(low, position);
        EXPECT_LE(position, high);
        in.Int(); // phase
    }
    EXPECT_EQ(ready, QList<qint32>({0, 0, 1}));
    EXPECT_FALSE(server.State().IsStarting());
}

TEST_F(TestVaultServerTest, FaultsShapeWhatTheClientSees)
{
    // In the case table, read is what the client gets back and received is what the server logged.
    // "close after 10 bytes" logs only 10, while the others log the whole header.
    const QByteArray header = RequestHeader("ann", "secret", 15);
    // What the client reads back, and what the server recorded as received.
    const struct
    {
        const char* name;
        TestVaultFault fault;
        QByteArray read;
        qint64 received;
    } cases[] = {
        {"close at once", TestVaultFault::closeAtOnce(), {}, 0},
        {"close after 10 bytes", TestVaultFault::closeAfterBytes(10), {}, 10},
        {"send instead", TestVaultFault::sendInstead("\x01\x02\x03"), "\x01\x02\x03", header.size()},
        {"truncate after 6", TestVaultFault::truncateReply(6), kOkReplyBlock.left(6), header.size()},
        {"no fault", TestVaultFault{}, kOkReplyBlock, header.size()},
    };
    for (const auto& c : cases) {
        // Cleared each round so at(0) below is this round's connection.
        server.ClearConnections();
        server.SetFault(Port::Request, c.fault);
        RawClient client(server.RequestPort());
        client.Send(header);
        // Without a fault the server keeps the connection open and waits for the client, so
        // reading to the end would block; the client reads the 16 bytes and closes itself instead.
        if (c.fault.kind == TestVaultFault::None) {
            EXPECT_EQ(client.ReadExactly(16), c.read) << c.name;
            client.Close();
        } else {
            EXPECT_EQ(client.ReadToEnd(), c.read) << c.name;
        }
        ASSERT_TRUE(server.WaitForConnections(Port::Request, 1)) << c.name;
        const TestVaultRecord record = server.Connections(Port::Request).at(0);
        EXPECT_EQ(record.Received.size(), c.received) << c.name;
        // A Note is written exactly when a fault acted on the connection.
        EXPECT_EQ(record.Note.isEmpty(), c.fault.kind == TestVaultFault::None) << c.name;
    }
}

TEST_F(TestVaultServerTest, FaultOnALaterReplyAndForOneConnectionOnly)
{
    // The second argument moves the truncation past the header reply onto the later body reply.
    // connections = 1 limits the fault to the first connection, so round 1 gets the full reply.
    TestVaultFault fault = TestVaultFault::truncateReply(5, 1);
    fault.connections = 1;
    server.SetFault(Port::Request, fault);
    for (int round = 0; round < 2; ++round) {
        RawClient client(server.RequestPort());
        client.Send(RequestHeader("", "", 29));
        EXPECT_EQ(client.ReadExactly(16), kOkReplyBlock) << "the header reply passes";
        client.Send(QByteArray::fromHex("040000001d000000"));
        if (round == 0)
            EXPECT_EQ(client.ReadToEnd().size(), 5);
        else
            EXPECT_GT(readBlock(client).size(), 100);
    }
}

// A reply held at a gate: the request is carried out, the test sees the
// answer waiting, and it goes when the gate opens; a stop ends the wait.
TEST_F(TestVaultServerTest, AHeldReplyWaitsAtItsGateUntilItIsOpened)
{
    // The same held reply is ended two ways: by opening its gate, or by stopping the server while
    // it waits.
    for (const bool stop : {false, true}) {
        const auto gate = std::make_shared<TestVaultGate>();
        TestVaultFault fault = TestVaultFault::hold(gate, 1);
        fault.connections = 1;
        server.SetFault(Port::Request, fault);
        RawClient client(server.RequestPort());
        client.Send(RequestHeader("", "", 29));
        EXPECT_EQ(client.ReadExactly(16), kOkReplyBlock) << "the header reply passes";
        client.Send(QByteArray::fromHex("040000001d000000"));
        // The body send returns before the server reaches the gate, so the test spins until the
        // handler is really waiting there.
        while (!gate->Holding())
            std::this_thread::yield();
        EXPECT_EQ(gate->Arrived(), 1);
        if (stop) {
            server.Stop();
            // Stop releases the gate without sending the held reply, so the client sees an empty
            // close.
            EXPECT_EQ(client.ReadToEnd(), QByteArray());
            EXPECT_FALSE(gate->Holding());
        } else {
            gate->Open();
            EXPECT_GT(readBlock(client).size(), 100);
        }
    }
}

TEST_F(TestVaultServerTest, StopEndsStalledAndIdleConnectionsWithoutHanging)
{
    // Idle connections are kept far longer than the stop may take, so only
    // the stop can end them.
    server.SetIdleTimeout(600000);
    // The stall keeps the admin handler busy after reading the request, so only Stop can end it.
    server.SetFault(Port::Admin, TestVaultFault::stall());
    RawClient stalled(server.AdminPort());
    stalled.Send(AdminRequest("ann", "secret", 1002));
    RawClient silent(server.RequestPort()); // sends nothing at all
    ASSERT_TRUE(stalled.Connected());
    ASSERT_TRUE(silent.Connected());
    // Both connections have their handler threads before the stop.
    while (server.Accepted(Port::Admin) < 1 || server.Accepted(Port::Request) < 1)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    // The bound only catches a hang: a Stop that waited for the idle timeout would take ten
    // minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(stalled.ReadToEnd(), QByteArray());
    server.Stop(); // twice is harmless
}

TEST_F(TestVaultServerTest, AHeldReplyWaitsForTheTestsReleaseAndAStopEndsIt)
{
    const QByteArray header = RequestHeader("ann", "secret", 15);
    // Without a gate, the hold waits for the server-wide ReleaseHeld; connections = 2 covers both
    // clients.
    TestVaultFault hold = TestVaultFault::hold();
    hold.connections = 2;
    server.SetFault(Port::Request, hold);
    RawClient first(server.RequestPort());
    RawClient second(server.RequestPort());
    first.Send(header);
    second.Send(header);
    ASSERT_TRUE(server.WaitForHeld(2));
    EXPECT_EQ(server.Held(), 2);
    // Before the release neither client may have received anything, not even the header reply.
    EXPECT_FALSE(first.HasBytesWaiting());
    EXPECT_FALSE(second.HasBytesWaiting());
    server.ReleaseHeld();
    EXPECT_EQ(readBlock(first), kOkReplyBlock.mid(4));
    EXPECT_EQ(readBlock(second), kOkReplyBlock.mid(4));

    // A reply held after the release waits for the next one; the stop ends it.
    server.SetFault(Port::Request, TestVaultFault::hold());
    RawClient third(server.RequestPort());
    third.Send(header);
    ASSERT_TRUE(server.WaitForHeld(1));
    EXPECT_FALSE(third.HasBytesWaiting());
    server.Stop();
    EXPECT_EQ(third.ReadToEnd(), QByteArray());
    // Stop drops the held reply without sending it and leaves no reply counted as held.
    EXPECT_EQ(server.Held(), 0);
}

TEST_F(TestVaultServerTest, AStoppedServerKeepsItsPortsRefusingUntilItStartsAgain)
{
    // The ports are captured before Stop, since the accessors may no longer report them
    // afterwards.
    const TestVaultServer::Ports ports{server.RequestPort(), server.DataPort(), server.AdminPort()};
    server.Stop();
    for (quint16 port : {ports.Request, ports.Data, ports.Admin}) {
        RawClient refused(port);
        EXPECT_FALSE(refused.Connected()) << port;
    }
    // Starting on the same ports proves Stop freed them.
    ASSERT_TRUE(server.Start(ports)) << server.LastError().toStdString();
    RawClient back(ports.Request);
    EXPECT_TRUE(back.Connected());
}

TEST_F(TestVaultServerTest, MalformedHeaderIsRecordedAndTheConnectionClosed)
{
    // Every case makes the server close without a byte of reply and log a Note that begins with
    // "protocol error".
    const struct
    {
        const char* name;
        Port port;
        QByteArray bytes;
    } cases[] = {
        {"request: negative block length", Port::Request, QByteArray::fromHex("ffffffff")},
        {"request: block too long", Port::Request, QByteArray::fromHex("01000100")},
        {"request: string count past the block", Port::Request,
         WithLength(QByteArray::fromHex("01000000ff000000"))},
        {"admin: block with extra bytes", Port::Admin,
         WithLength(QByteArray::fromHex("fffeff00fffeff00fffeff00" "ea030000000000000000000003000000"
                                        "01000000" "00"))},
        {"data: unknown command", Port::Data, QByteArray::fromHex("39050000")},
    };
    for (const auto& c : cases) {
        server.ClearConnections();
        // PortNumber maps the Port enum to whichever of the three listening ports the case names.
        RawClient client(server.PortNumber(c.port));
        client.Send(c.bytes);
        EXPECT_EQ(client.ReadToEnd(), QByteArray()) << c.name;
        ASSERT_TRUE(server.WaitForConnections(c.port, 1)) << c.name;
        EXPECT_TRUE(server.Connections(c.port).at(0).Note.startsWith("protocol error")) << c.name;
    }
}

TEST_F(TestVaultServerTest, DataPortAnswersTheVersionQueries)
{
    // Text2 holds a non-ASCII character, so the narrow-string reply is checked for carrying it
    // through unchanged.
    TestVaultState::ServerVersion version;
    version.Code = 12034;
    version.Extra = 5;
    version.Text1 = "Vault";
    version.Text2 = QString::fromUtf16(u"12.0 \u00e9");
    server.State().SetVersion(version);

    RawClient client(server.DataPort());
    TestVaultWriter request;
    // The data port takes no header block: the command word and its parameters are sent as bare
    // ints.
    request.Int(3005);
    request.Int(2);
    request.Int(3);
    client.Send(request.Bytes());
    // The reply reads, in order: result, Code, Text1, Text2 and Extra.
    TestVaultReader in(client);
    EXPECT_EQ(in.Int(), 0);
    EXPECT_EQ(in.Int(), 12034);
    EXPECT_EQ(in.NarrowString(), "Vault");
    EXPECT_EQ(in.NarrowString(), version.Text2);
    EXPECT_EQ(in.Int(), 5);
}
