/*
 * Tests kestConnection's data-port operations against loopback peers that read a fixed number of
 * bytes and send scripted little-endian replies. The helpers at the top rebuild the exact wire
 * bytes, so each test can compare what the peer received, in hex, with the expected request, along
 * with the returned flag and code. Every connection targets a peer on its data port, with the
 * request port on a dead port unless one is given. The check-in tests pair a data-port fake with a
 * request-port fake, and their result lists drive the busy repetitions. The last test queries a
 * TestVaultServer instead of a scripted peer.
 */
#include "model/kestDocRevInfo2.h"
#include "platform/CMemFile.h"
#include "protocol/kestConnection.h"
#include "protocol/kestProgressSink.h"
#include "support/LoopbackPeer.h"
#include "support/TransferFakes.h"
#include "testvault/TestVaultServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Four bytes, lowest first: le32(2000) gives d0 07 00 00, the upload command as it appears on the
// wire.
QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Keeps the low two bytes of each UTF-16 code unit and prefixes the byte count, not the character
// count: wide("A.prt") is le32(10) followed by 10 bytes, 14 in all.
QByteArray wide(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text)
        bytes += le32(c.unicode()).left(2);
    return le32(qint32(bytes.size())) + bytes;
}

// Prefixes the raw bytes with their count: narrow("ab") is le32(2) then "ab", 6 bytes.
QByteArray narrow(const QByteArray& text)
{
    return le32(qint32(text.size())) + text;
}

// The data port on the peer, the request port nowhere unless given.
void initData(kestConnection& connection, quint16 dataPort, quint16 requestPort = 0)
{
    // The "ab" passed here is what every download request ends with as narrow("ab").
    ASSERT_TRUE(connection.Init("127.0.0.1", requestPort ? requestPort : peer::DeadPort(), dataPort, "ab", "p",
                                2, 0));
}

} // namespace

TEST(kestConnectionDataPort, PutFileSendsNameSizeAndBytesInBlocks)
{
    const int size = 40000; // two full blocks and a short one
    QByteArray content(size, '\0');
    // The multiplier makes the bytes vary along the file, so a dropped, repeated or reordered
    // block would change the hex compared below.
    for (int i = 0; i < size; ++i)
        content[i] = char(i * 7);
    QByteArray received;
    LoopbackPeer server([&](int fd, int) {
        // 4 for the command, 4 + 10 for the name "A.prt" in two-byte units, 4 for the size, then
        // the content; the peer then answers result 0.
        received = peer::Receive(fd, 4 + 4 + 10 + 4 + size);
        peer::Send(fd, le32(0));
    });
    kestConnection connection;
    initData(connection, server.Port());
    CMemFile source;
    source.Write(content.constData(), quint32(size));
    source.Seek(0, CFile::begin);
    CountingProgress progress;
    int code = -1;
    EXPECT_TRUE(connection.PutFile("A.prt", &source, &progress, code));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(server.WaitHandled(1));
    EXPECT_EQ(received.toHex(), (le32(2000) + wide("A.prt") + le32(size) + content).toHex());
    // Both the range and the bytes moved equal the file size.
    EXPECT_EQ(progress.upper, size);
    EXPECT_EQ(progress.moved, size);
}

TEST(kestConnectionDataPort, PutFileOfAnEmptyFileReadsTheResultAtOnce)
{
    QByteArray received;
    LoopbackPeer server([&](int fd, int) {
        // Command, name length, two bytes for "B" and a zero size; with nothing to stream, the
        // result is the next thing read.
        received = peer::Receive(fd, 4 + 4 + 2 + 4);
        peer::Send(fd, le32(27));
    });
    kestConnection connection;
    initData(connection, server.Port());
    CMemFile source;
    int code = -1;
    EXPECT_FALSE(connection.PutFile("B", &source, nullptr, code));
    EXPECT_EQ(code, 27); // the server's result passes on unchanged
    ASSERT_TRUE(server.WaitHandled(1));
    EXPECT_EQ(received.toHex(), (le32(2000) + wide("B") + le32(0)).toHex());
}

TEST(kestConnectionDataPort, PutFileRefusesWhatTheWireCannotCarry)
{
    LoopbackPeer server([&](int fd, int) { peer::ReceiveRest(fd); });
    kestConnection connection;
    initData(connection, server.Port());
    int code = -1;
    // 2 GiB and more do not fit the signed size field: refused before connecting.
    ShortSource huge(qint64(1) << 31, 0);
    EXPECT_FALSE(connection.PutFile("big", &huge, nullptr, code));
    EXPECT_EQ(code, 13);
    // Zero accepted connections proves the refusal came before any connect.
    EXPECT_EQ(server.Accepted(), 0);

    // A source that stops early ends the upload with a failure, never a wait.
    ShortSource shortSource(100, 10);
    EXPECT_FALSE(connection.PutFile("short", &shortSource, nullptr, code));
    EXPECT_EQ(code, 40);
}

TEST(kestConnectionDataPort, ClosedDataPortGivesNotOpened)
{
    kestConnection connection;
    // With the data port dead, all three operations below report code 41.
    initData(connection, peer::DeadPort());
    CMemFile file;
    int code = 0;
    qint64 t1 = 0, t2 = 0;
    int version = 0;
    EXPECT_FALSE(connection.PutFile("A", &file, nullptr, code));
    EXPECT_EQ(code, 41);
    EXPECT_FALSE(connection.GetDocumentFile("A", "1", "P", &file, nullptr, t1, t2, code));
    EXPECT_EQ(code, 41);
    EXPECT_FALSE(connection.GetServerVersion(3, version, code));
    EXPECT_EQ(code, 41);
}

TEST(kestConnectionDataPort, GetDocumentFileReadsUntilTheServerCloses)
{
    QByteArray request;
    const QByteArray payload(20000, 'q');
    LoopbackPeer server([&](int fd, int) {
        // 4 for the command, 4 + 12 for " A.prt" (six characters), 4 + 2 for "B", and 4 + 2 for
        // narrow("ab"): 32 bytes.
        request = peer::Receive(fd, 4 + 4 + 12 + 4 + 2 + 4 + 2);
        // Negative times widen with their sign.
        peer::Send(fd, le32(0) + le32(-5) + le32(1700000000) + le32(payload.size()) + payload);
    });
    kestConnection connection;
    initData(connection, server.Port());
    CMemFile destination;
    CountingProgress progress;
    qint64 t1 = 0, t2 = 0;
    int code = -1;
    EXPECT_TRUE(connection.GetDocumentFile(" A.prt", "B", "Proj", &destination, &progress, t1, t2, code));
    EXPECT_EQ(code, 0);
    // -5 arrives in the 64-bit time as -5, not as 4294967291.
    EXPECT_EQ(t1, -5);
    EXPECT_EQ(t2, 1700000000);
    EXPECT_EQ(BytesOf(destination), payload);
    EXPECT_EQ(progress.moved, payload.size());
    // The project passed to the download is kept by the connection.
    EXPECT_EQ(connection.GetProject(), "Proj");
    ASSERT_TRUE(server.WaitHandled(1));
    // The getter without an extension sends the name untrimmed.
    EXPECT_EQ(request.toHex(), (le32(2001) + wide(" A.prt") + wide("B") + narrow("ab")).toHex());
}

TEST(kestConnectionDataPort, DownloadAnswersThatEndTheTransfer)
{
    struct Case
    {
        const char* name;
        QByteArray answer;
        bool ok;
        int code;
        QByteArray written;
    };
    // Each answer is result, two times, announced size, then bytes; written is what must land in
    // the destination. With size 2 and "abcd" only "ab" is kept; with size 10 and "abc" the three
    // bytes stay but the call still fails with 40 once the peer closes.
    const QList<Case> cases = {
        {"zero size", le32(0) + le32(1) + le32(2) + le32(0), true, 0, {}},
        // Mended: bytes past the announced size are a broken reply, and never written.
        {"more than announced", le32(0) + le32(1) + le32(2) + le32(2) + "abcd", false, 40, "ab"},
        {"server refuses", le32(9) + le32(1) + le32(2) + le32(4) + "abcd", false, 9, {}},
        {"negative size", le32(0) + le32(1) + le32(2) + le32(-1) + "abcd", false, 40, {}},
        {"fewer than announced", le32(0) + le32(1) + le32(2) + le32(10) + "abc", false, 40, "abc"},
        {"reply cut in the times", le32(0) + le32(1), false, 40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer captures the case by reference, and each pass builds a new peer and connection,
        // so no state carries from one case to the next.
        LoopbackPeer server([&](int fd, int) {
            // 4 + (4 + 2) + (4 + 2) + (4 + 2) = 22 bytes: the command, wide "A", wide "B" and
            // narrow "ab".
            peer::Receive(fd, 4 + 4 + 2 + 4 + 2 + 4 + 2);
            peer::Send(fd, c.answer);
        });
        kestConnection connection;
        initData(connection, server.Port());
        CMemFile destination;
        qint64 t1 = 0, t2 = 0;
        int code = -1;
        EXPECT_EQ(connection.GetDocumentFileAlt("A", "B", "P", &destination, nullptr, t1, t2, code), c.ok);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(BytesOf(destination), c.written);
    }
}

TEST(kestConnectionDataPort, GetAssociatedFileTrimsAndRefusesEmptyValues)
{
    QByteArray request;
    LoopbackPeer server([&](int fd, int) {
        // Command, wide "A", wide "B", narrow "pdf" and narrow "ab": 4 + 6 + 6 + 7 + 6 = 29 bytes,
        // once the values have been trimmed.
        request = peer::Receive(fd, 4 + 4 + 2 + 4 + 2 + 4 + 3 + 4 + 2);
        peer::Send(fd, le32(0) + le32(0) + le32(0) + le32(0));
    });
    kestConnection connection;
    initData(connection, server.Port());
    CMemFile destination;
    qint64 t1 = 0, t2 = 0;
    int code = -1;
    // An extension that is only spaces and a tab counts as empty: code 13, and no connection is
    // made.
    EXPECT_FALSE(connection.GetAssociatedFile("A", "B", "  \t", "P", &destination, nullptr, t1, t2, code));
    EXPECT_EQ(code, 13);
    EXPECT_EQ(server.Accepted(), 0);

    // Leading and trailing spaces go from all three values, giving A, B and pdf on the wire below.
    EXPECT_TRUE(connection.GetAssociatedFile(" A ", "B ", " pdf", "P", &destination, nullptr, t1, t2, code));
    ASSERT_TRUE(server.WaitHandled(1));
    EXPECT_EQ(request.toHex(), (le32(2003) + wide("A") + wide("B") + narrow("pdf") + narrow("ab")).toHex());
}

TEST(kestConnectionDataPort, UpdaterLandsUnderItsNameOnlyWhenWhole)
{
    const QByteArray program(30000, 'u');
    QByteArray bytes;
    QByteArray request;
    LoopbackPeer server([&](int fd, int) {
        // 4 for the command plus narrow("latest\\kestUpdater.exe"), 4 + 22 bytes.
        request = peer::Receive(fd, 4 + 4 + 22);
        // The announced size is always 30000; the bytes that follow are read from the captured
        // variable when the peer sends, so each pass sets them before its call.
        peer::Send(fd, le32(0) + le32(program.size()) + bytes);
    });
    kestConnection connection;
    initData(connection, server.Port());
    QTemporaryDir dir;
    const QString path = dir.filePath("kestUpdater.exe");
    int code = -1;

    // Cut short, or followed by a megabyte the size never announced.
    for (const QByteArray& wrong : {program.left(100), program + QByteArray(1 << 20, 'x')}) {
        bytes = wrong;
        EXPECT_FALSE(connection.DownloadUpdater(path, nullptr, code));
        EXPECT_EQ(code, 40);
        EXPECT_FALSE(QFile::exists(path));
        // Neither the target nor any other file is left in the directory after a failed download.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    bytes = program;
    EXPECT_TRUE(connection.DownloadUpdater(path, nullptr, code));
    EXPECT_EQ(code, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), program);
    // The request names a fixed relative path, whatever local path was given.
    EXPECT_EQ(request.toHex(), (le32(3000) + narrow("latest\\kestUpdater.exe")).toHex());
}

TEST(kestConnectionDataPort, VersionQueriesByteForByte)
{
    QList<QByteArray> requests;
    // The index counts accepted connections, so the three queries meet the three answers in the
    // order they are made.
    LoopbackPeer server([&](int fd, int index) {
        requests += peer::Receive(fd, 12);
        if (index == 0)
            peer::Send(fd, le32(0) + le32(12003));
        else if (index == 1)
            peer::Send(fd, le32(0) + le32(12004) + le32(7) + narrow("ex"));
        else
            peer::Send(fd, le32(5) + le32(12005) + narrow("one") + narrow("two") + le32(8));
    });
    kestConnection connection;
    initData(connection, server.Port());
    int version = 0, extra = 0, code = -1;
    QString text1, text2;
    EXPECT_TRUE(connection.GetServerVersion(3, version, code));
    EXPECT_EQ(version, 12003);
    EXPECT_TRUE(connection.GetServerVersionEx(3, version, extra, text1, code));
    EXPECT_EQ(version, 12004);
    EXPECT_EQ(extra, 7);
    EXPECT_EQ(text1, "ex");
    // The answers are read whatever the result.
    EXPECT_FALSE(connection.GetServerVersionInfo(3, version, text1, text2, extra, code));
    EXPECT_EQ(code, 5);
    EXPECT_EQ(version, 12005);
    EXPECT_EQ(text1, "one");
    EXPECT_EQ(text2, "two");
    EXPECT_EQ(extra, 8);
    ASSERT_TRUE(server.WaitHandled(3));
    EXPECT_EQ(requests[0].toHex(), (le32(3002) + le32(2) + le32(3)).toHex());
    EXPECT_EQ(requests[1].toHex(), (le32(3004) + le32(2) + le32(3)).toHex());
    EXPECT_EQ(requests[2].toHex(), (le32(3005) + le32(2) + le32(3)).toHex());
}

TEST(kestConnectionDataPort, VersionFallsBackToOlderQueries)
{
    // 3005 answers version 0, 3004 is cut off mid-reply, 3002 answers.
    QList<qint32> commands;
    LoopbackPeer server([&](int fd, int) {
        const QByteArray request = peer::Receive(fd, 12);
        // The peer picks its reply from the command in the request, not from the connection index.
        const qint32 command = qFromLittleEndian<qint32>(request.constData());
        commands += command;
        if (command == 3005)
            peer::Send(fd, le32(0) + le32(0) + narrow("a") + narrow("b") + le32(0));
        else if (command == 3004)
            peer::Send(fd, le32(0));
        else
            peer::Send(fd, le32(0) + le32(11002));
    });
    kestConnection connection;
    initData(connection, server.Port());
    EXPECT_EQ(connection.QueryServerVersion(3), 11002);
    ASSERT_TRUE(server.WaitHandled(3));
    // The queries run newest first, and each falls back to the next on failure.
    EXPECT_EQ(commands, (QList<qint32>{3005, 3004, 3002}));
}

namespace {

// A request port that takes the header and the body of each request and
// answers with the next result of the list (the last one repeated).
struct RequestPort
{
    // For each connection the peer takes a header block, acknowledges it, takes and stores the
    // body block, then replies with the same framing as the acknowledgement but with the listed
    // result in the second word.
    explicit RequestPort(QList<int> results)
        : server([this, results](int fd, int index) {
              peer::ReceiveBlock(fd);
              peer::SendHex(fd, "0c000000" "00000000" "0100000000000000");
              bodies += peer::ReceiveBlock(fd);
              // An index past the list reuses the last entry: with {48, 0}, connection 0 gets 48
              // and every later one gets 0.
              const int result = results[std::min<qsizetype>(index, results.size() - 1)];
              peer::Send(fd, le32(12) + le32(result) + QByteArray::fromHex("0100000000000000"));
          })
    {
    }
    QList<QByteArray> bodies;
    LoopbackPeer server;
};

// A data port that takes each upload whole and answers the next result.
struct DataPort
{
    DataPort(QList<int> results, int uploadBytes)
        : server([this, results, uploadBytes](int fd, int index) {
              // Reads exactly one whole upload per connection before answering.
              uploads += peer::Receive(fd, uploadBytes);
              peer::Send(fd, le32(results[std::min<qsizetype>(index, results.size() - 1)]));
          })
    {
    }
    QList<QByteArray> uploads;
    LoopbackPeer server;
};

struct CheckInCase
{
    const char* name;
    // Results each port hands out in turn, then the expected outcome and how many connections each
    // port must accept.
    QList<int> uploadResults;
    QList<int> requestResults;
    bool ok;
    int code;
    int uploads;
    int requests;
};

} // namespace

TEST(kestConnectionDataPort, CheckInRepeatsUploadAndRequestOnceOnBusy)
{
    const QByteArray content("0123456789");
    // 4 + 4 + 10 + 4 + 10 = 32 bytes per upload of "A.prt".
    const int uploadBytes = 4 + 4 + 10 + 4 + content.size();
    // A 48 answer is repeated at most once: a second 48 from the data port ends the check-in
    // before the request port is reached, and with {48, 48, 0} the request port never sees a third
    // request.
    const QList<CheckInCase> cases = {
        {"upload busy once", {48, 0}, {0}, true, 0, 2, 1},
        {"upload busy twice", {48, 48}, {0}, false, 48, 2, 0},
        {"upload refused", {9}, {0}, false, 9, 1, 0},
        {"request busy once", {0}, {48, 0}, true, 0, 1, 2},
        {"request busy twice", {0}, {48, 48, 0}, false, 48, 1, 2},
    };
    for (const CheckInCase& c : cases) {
        SCOPED_TRACE(c.name);
        DataPort data(c.uploadResults, uploadBytes);
        RequestPort requests(c.requestResults);
        kestConnection connection;
        initData(connection, data.server.Port(), requests.server.Port());
        CMemFile source;
        source.Write(content.constData(), quint32(content.size()));
        source.Seek(0, CFile::begin);
        kestDocRevInfo2 record;
        int code = -1;
        EXPECT_EQ(connection.CheckInDocument("A.prt", "B", "P", "note", 1, 2, &record, 0, "", false, &source,
                                             nullptr, code),
                  c.ok);
        EXPECT_EQ(code, c.code);
        ASSERT_TRUE(data.server.WaitHandled(c.uploads));
        EXPECT_EQ(data.server.Accepted(), c.uploads);
        // A repeated upload carries the whole file again.
        for (const QByteArray& upload : data.uploads)
            EXPECT_EQ(upload.toHex(), (le32(2000) + wide("A.prt") + le32(10) + content).toHex());
        ASSERT_TRUE(requests.server.WaitHandled(c.requests));
        EXPECT_EQ(requests.server.Accepted(), c.requests);
        if (c.requests == 2) {
            // The repeated request carries the same body as the first.
            EXPECT_EQ(requests.bodies[0], requests.bodies[1]);
        }
    }
}

TEST(kestConnectionDataPort, CheckInRefusesMissingArgumentsAndSkipsTheRetryForUnmanaged)
{
    // An upload of "A" from an empty file is 14 bytes.
    DataPort data({0}, 4 + 4 + 2 + 4);
    RequestPort requests({48});
    kestConnection connection;
    initData(connection, data.server.Port(), requests.server.Port());
    CMemFile source;
    kestDocRevInfo2 record;
    int code = -1;
    // An empty fourth argument with a null record pointer is refused with 13.
    EXPECT_FALSE(connection.CheckInDocument("A", "B", "P", "", 0, 0, nullptr, 0, "", false, &source, nullptr,
                                            code));
    EXPECT_EQ(code, 13);
    // A null source is refused with 13; neither refusal opens a connection, as checked below.
    EXPECT_FALSE(connection.CheckInNonRevManagedDocument("A", "P", 0, 0, &record, 0, "", nullptr, nullptr, code));
    EXPECT_EQ(code, 13);
    EXPECT_EQ(data.server.Accepted(), 0);

    // The request port answers 48 every time, yet only one request arrives: this check-in does not
    // repeat on busy.
    EXPECT_FALSE(connection.CheckInNonRevManagedDocument("A", "P", 0, 0, &record, 0, "sub", &source, nullptr,
                                                         code));
    EXPECT_EQ(code, 48);
    ASSERT_TRUE(requests.server.WaitHandled(1));
    EXPECT_EQ(requests.server.Accepted(), 1);
    // mid(4) drops the length prefix so the UTF-16 bytes of the text can be found inside the body.
    EXPECT_TRUE(requests.bodies[0].contains(wide("Not Revision Managed").mid(4)));
}

TEST(kestConnectionDataPort, ServerVersionFromTheTestVault)
{
    TestVaultServer server;
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    TestVaultState::ServerVersion version;
    version.Code = 12345;
    server.State().SetVersion(version);
    kestConnection connection;
    ASSERT_TRUE(connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "ann", "pw", 2, 0));
    EXPECT_EQ(connection.QueryServerVersion(3), 12345);

    // The newest query refused: the next one answers.
    server.State().InjectError(3005, 7, 1);
    EXPECT_EQ(connection.QueryServerVersion(3), 12345);
    // Three data connections: 3005 from the first query, then 3005 and 3004 from the second.
    ASSERT_TRUE(server.WaitForConnections(TestVaultServer::Port::Data, 3));
    const QList<TestVaultRecord> records = server.Connections(TestVaultServer::Port::Data);
    ASSERT_EQ(records.size(), 3);
    // The server files each connection when its handler ends, and handlers
    // may end out of order: look the queries up by their command.
    QList<int> refused;
    QList<int> answered;
    for (const TestVaultRecord& record : records)
        (record.Result == 0 ? answered : refused).append(record.Command);
    EXPECT_EQ(refused, QList<int>({3005}));
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered, QList<int>({3004, 3005}));
}
