/*
 * Checks the admin operations of kestAdminConnection byte for byte: the request code, body length
 * and mode in each header, the parameter bytes, and how each call fills or keeps its outputs for a
 * given reply. Expected bytes are built with the StoredBytes, ArString and Le32 helpers from the
 * same record types the calls use. Beyond the table of plain requests it covers the project list
 * and how it is linked, and the table of blockers after a refused delete. It also covers the
 * compressed server-file container and its failure codes, cancelling a stalled read, and which
 * requests keep the lock mode.
 */
#include "model/kestCatalogStatus.h"
#include "model/kestFileData.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "model/kestRevisionInfo.h"
#include "model/kestServerInfo.h"
#include "model/kestVaultRepairInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "protocol/kestAdminConnection.h"
#include "support/AdminPeer.h"
#include "support/RecordArchiveBytes.h"

#include <QElapsedTimer>

#include <atomic>

#include <zlib.h>

namespace {

// Builds a project record that differs from the one the table expects, so a refused read that
// stored it anyway would be caught.
QByteArray projectInfoBytes(const QString& description)
{
    kestProjectInfo info;
    info.m_Description = description;
    info.m_Folder = "f";
    return StoredBytes(info);
}

// One project node: name, description, kind, level, the three link names, value.
QByteArray nodeBytes(const QString& name, const QString& next)
{
    // The next name fills the first of the three link fields, and the other two stay empty.
    return ArString(name) + ArString("") + Le32(0) + Le32(0) + ArString(next) + ArString("") + ArString("") +
           Le32(0);
}

// A net container holding image: both lengths, then the zlib stream.
QByteArray containerBytes(const QByteArray& image)
{
    // An empty image is two zero lengths with no stream, and the reader then writes nothing.
    if (image.isEmpty())
        return Le32(0) + Le32(0);
    // compressBound gives the largest size the stream can need, and the buffer is trimmed to the
    // real length once compress2 reports it.
    QByteArray body(int(compressBound(uLong(image.size()))), '\0');
    uLongf length = uLongf(body.size());
    compress2(reinterpret_cast<Bytef*>(body.data()), &length,
              reinterpret_cast<const Bytef*>(image.constData()), uLong(image.size()), 1);
    body.resize(qsizetype(length));
    // Uncompressed length comes first, then the compressed length, then the stream. The 1000-byte
    // log becomes Le32(1000), Le32(n) and n stream bytes.
    return Le32(qint32(image.size())) + Le32(qint32(body.size())) + body;
}

} // namespace

// Every archive-form request: its code, mode, body length and parameter bytes
// as it sends them, and what it makes of the answer.
TEST(kestAdminOperations, ArchiveRequestsByteForByte)
{
    // The records to send and to read back live outside the table and are shared by every case.
    // Later cases therefore depend on earlier ones: each refused read is checked against what the
    // successful read before it left.
    kestProjectInfo project;
    project.m_Description = "d";
    project.m_Folder = "f";
    kestProjectInfo projectRead;
    QStringList names = {"keep"};
    kestFileData blockers;
    kestServerInfo server;
    server.m_ServerComputerName = "host";
    kestServerInfo serverRead;
    kestRevisionInfo revisions;
    revisions.m_PrimaryScheme = QStringList{"A", "B"};
    kestRevisionInfo revisionsRead;
    kestVaultStartupInfo startup;
    startup.m_Enabled = 1;
    startup.m_FirstChoice = 0;
    startup.m_SecondChoice = 1;
    kestVaultStartupInfo startupRead;
    kestVaultRepairInfo repair;
    repair.m_RepairOption2 = 1;
    kestCatalogStatus catalog;
    catalog.m_Count1 = 9;
    catalog.m_Text2 = "t";
    kestCatalogStatus catalogRead;
    qint32 flag = -1;
    QString text = "keep";

    // When outputs is set it checks what the call stored. blob marks requests whose header carries
    // the parameter length.
    struct Case
    {
        const char* name;
        std::function<int(kestAdminConnection&)> call;
        const char* request;
        const char* mode;
        QByteArray parameters;
        QByteArray reply;
        int result;
        std::function<bool()> outputs;
        bool blob = false;
    };
    const QByteArray ok = Le32(0);
    // Replies start with the 32-bit result, and on success the record the call reads follows it.
    // Create project's 1004 and 1500's 8 show that nonzero results are returned as they are.
    const Case cases[] = {
        {"project settings", [&](auto& c) { return c.GetProjectInfo("P", projectRead); }, "ef030000",
         "01000000", ArString("P"), ok + StoredBytes(project), 0,
         [&] { return projectRead.m_Description == "d" && projectRead.m_Folder == "f"; }},
        {"project settings refused leave the record",
         [&](auto& c) { return c.GetProjectInfo("P", projectRead); }, "ef030000", "01000000", ArString("P"),
         Le32(7) + projectInfoBytes("other"), 7, [&] { return projectRead.m_Description == "d"; }},
        {"read access", [&](auto& c) { return c.GetProjectReadAccess("P", names); }, "f0030000", "01000000",
         ArString("P"),
         hex("00000000"
             "0200"
             "fffeff01"
             "6100"
             "fffeff01"
             "6200"),
         0,
         [&] {
             // names now holds the read list, and the next case, which is refused, has to leave it
             // so.
             return names == QStringList{"a", "b"};
         }},
        {"write access refused leaves the list", [&](auto& c) { return c.GetProjectWriteAccess("P", names); },
         "f1030000", "01000000", ArString("P"),
         hex("05000000"
             "0100"
             "fffeff01"
             "7800"),
         5,
         [&] {
             // The list is still a and b from the read-access case, though the refused reply
             // carried a list with x.
             return names == QStringList{"a", "b"};
         }},
        {"project settings stored as a blob", [&](auto& c) { return c.SetProjectInfo("P", project); },
         "fa030000", "01000000", ArString("P") + StoredBytes(project), ok, 0, nullptr, true},
        {"read access stored as a blob", [&](auto& c) { return c.SetProjectReadAccess("P", {"u"}); },
         "fb030000", "01000000",
         hex("fffeff01"
             "5000"
             "0100"
             "fffeff01"
             "7500"),
         ok, 0, nullptr, true},
        {"write access stored as a blob", [&](auto& c) { return c.SetProjectWriteAccess("P", {}); },
         "fc030000", "01000000",
         hex("fffeff01"
             "5000"
             "0000"),
         Le32(3), 3, nullptr, true},
        {"create project streams its record", [&](auto& c) { return c.CreateProject("P", project); },
         "00040000", "01000000", ArString("P") + StoredBytes(project), Le32(1004), 1004, nullptr},
        {"delete project reads nothing after success",
         [&](auto& c) { return c.DeleteProject("P", blockers); }, "01040000", "01000000", ArString("P"), ok,
         0, [&] { return blockers.GetRowCount() == 0; }},
        {"server description",
         [&](auto& c) { return c.GetServerInfo(serverRead); },
         "e9030000",
         "01000000",
         {},
         ok + StoredBytes(server),
         0,
         [&] { return serverRead.m_ServerComputerName == "host"; }},
        {"revision scheme",
         [&](auto& c) { return c.GetRevisionInfo(revisionsRead); },
         "ed030000",
         "01000000",
         {},
         ok + StoredBytes(revisions),
         0,
         [&] {
             // The scheme list comes back whole and in order.
             return revisionsRead.m_PrimaryScheme == QStringList{"A", "B"};
         }},
        {"property names send one zero", [&](auto& c) { return c.GetPropertyNames(names); }, "0d040000",
         "01000000", Le32(0),
         hex("00000000"
             "0100"
             "fffeff01"
             "6e00"),
         0, [&] { return names == QStringList{"n"}; }},
        {"start-up options",
         [&](auto& c) { return c.GetVaultStartupInfo(startupRead); },
         "10040000",
         "01000000",
         {},
         ok + StoredBytes(startup),
         0,
         [&] {
             return startupRead.m_Enabled == 1 && startupRead.m_FirstChoice == 0 &&
                    startupRead.m_SecondChoice == 1;
         }},
        {"start-up options stored", [&](auto& c) { return c.SetVaultStartupInfo(startup); }, "11040000",
         "01000000", StoredBytes(startup), ok, 0, nullptr},
        {"clear server file", [&](auto& c) { return c.ClearServerFile("server"); }, "13040000", "01000000",
         ArString("server"), ok, 0, nullptr},
        {"server option asked with mode 0",
         [&](auto& c) { return c.IsServerOptionOn(flag); },
         "1f040000",
         "00000000",
         {},
         hex("00000000"
             "01000000"),
         0,
         [&] { return flag == 1; }},
        {"server option on",
         [&](auto& c) { return c.SetServerOptionOn(); },
         "20040000",
         "01000000",
         {},
         ok,
         0,
         nullptr},
        {"server option off",
         [&](auto& c) { return c.SetServerOptionOff(); },
         "21040000",
         "01000000",
         {},
         ok,
         0,
         nullptr},
        {"pending e-mail refused leaves the flag",
         [&](auto& c) { return c.HasPendingEmail(flag); },
         "27040000",
         "00000000",
         {},
         hex("06000000"
             "00000000"),
         6,
         [&] { return flag == 1; }},
        {"single-user mode asked with mode 0",
         [&](auto& c) { return c.IsSingleUserMode(flag); },
         "2d040000",
         "00000000",
         {},
         hex("00000000"
             "00000000"),
         0,
         [&] { return flag == 0; }},
        {"single user's name",
         [&](auto& c) { return c.GetSingleUserName(text); },
         "2e040000",
         "00000000",
         {},
         ok + ArString("kim"),
         0,
         [&] { return text == "kim"; }},
        {"catalog status",
         [&](auto& c) { return c.GetCatalogStatus(catalogRead); },
         "31040000",
         "01000000",
         {},
         ok + StoredBytes(catalog),
         0,
         [&] { return catalogRead.m_Count1 == 9 && catalogRead.m_Text2 == "t"; }},
        {"rebuild catalog",
         [&](auto& c) { return c.RebuildSearchCatalog(); },
         "32040000",
         "01000000",
         {},
         ok,
         0,
         nullptr},
        {"reset catalog",
         [&](auto& c) { return c.ResetSearchCatalog(); },
         "33040000",
         "01000000",
         {},
         ok,
         0,
         nullptr},
        {"repair", [&](auto& c) { return c.RepairVault(repair); }, "de050000", "01000000",
         StoredBytes(repair), ok, 0, nullptr},
        {"1006 reads its object",
         [&](auto& c) { return c.Request1006(serverRead); },
         "ee030000",
         "01000000",
         {},
         ok + StoredBytes(server),
         0,
         [&] { return serverRead.m_ServerComputerName == "host"; }},
        {"1013", [&](auto& c) { return c.Request1013("a", "b"); }, "f5030000", "01000000",
         ArString("a") + ArString("b"), ok, 0, nullptr},
        {"1023", [&](auto& c) { return c.Request1023(); }, "ff030000", "01000000", {}, ok, 0, nullptr},
        {"1032", [&](auto& c) { return c.Request1032(); }, "08040000", "01000000", {}, ok, 0, nullptr},
        {"1038 sends its object", [&](auto& c) { return c.Request1038(server); }, "0e040000", "01000000",
         StoredBytes(server), ok, 0, nullptr},
        {"1065 sends a zero and reads its object", [&](auto& c) { return c.Request1065(catalogRead); },
         "29040000", "01000000", Le32(0), ok + StoredBytes(catalog), 0,
         [&] { return catalogRead.m_Count1 == 9; }},
        {"1066 sends its object", [&](auto& c) { return c.Request1066(repair); }, "2a040000", "01000000",
         StoredBytes(repair), ok, 0, nullptr},
        {"1071", [&](auto& c) { return c.Request1071("a", "b", 1, -1); }, "2f040000", "01000000",
         ArString("a") + ArString("b") + Le32(1) + Le32(-1), ok, 0, nullptr},
        {"1072", [&](auto& c) { return c.Request1072("a", "", 2); }, "30040000", "01000000",
         ArString("a") + ArString("") + Le32(2), ok, 0, nullptr},
        {"1076 with mode 0",
         [&](auto& c) { return c.Request1076(); },
         "34040000",
         "00000000",
         {},
         ok,
         0,
         nullptr},
        {"1500", [&](auto& c) { return c.Request1500(); }, "dc050000", "01000000", {}, Le32(8), 8, nullptr},
    };
    // A fresh peer and connection per case, so exchange 0 is the case's only request.
    for (const Case& c : cases) {
        AdminPeer peer([&](int) { return c.reply; }, int(c.parameters.size()));
        kestAdminConnection connection;
        initLoopback(connection, peer.Port());
        EXPECT_EQ(c.call(connection), c.result) << c.name;
        if (c.outputs) {
            EXPECT_TRUE(c.outputs()) << c.name;
        }
        // None of these calls changes the lock mode, which stays at its default 1 even for
        // requests sent with mode 0.
        EXPECT_EQ(connection.GetMode(), 1) << c.name;
        const Seen seen = peer.At(0);
        // Blob requests put the parameter size in the header's length field, for example 11 bytes
        // for "P" plus a one-name list. Archive requests put 0 there and stream their parameters
        // after the header.
        const QByteArray length = c.blob ? Le32(qint32(c.parameters.size())).toHex() : QByteArray("00000000");
        EXPECT_EQ(seen.header.toHex(), headerHex(c.request, length.constData(), c.mode)) << c.name;
        EXPECT_EQ(seen.parameters.toHex(), c.parameters.toHex()) << c.name;
        EXPECT_TRUE(seen.rest.isEmpty()) << c.name;
    }
}

TEST(kestAdminOperations, DeleteProjectReadsTheBlockersAfterAnyRefusal)
{
    kestFileData table;
    table.AddRowFromArray({"doc.prt", "B", "P"});
    const QByteArray tableBytes = StoredBytes(table);

    // The first exchange answers 301 followed by a blocker table, and any later exchange answers
    // 301 alone.
    AdminPeer refusing([&](int index) { return index == 0 ? Le32(301) + tableBytes : Le32(301); },
                       int(ArString("P").size()));
    kestAdminConnection connection;
    initLoopback(connection, refusing.Port());
    kestFileData blockers;
    // The refusal is returned, yet the table after it is still read, and its row arrives as sent.
    EXPECT_EQ(connection.DeleteProject("P", blockers), 301);
    ASSERT_EQ(blockers.GetRowCount(), 1);
    QStringList row;
    EXPECT_TRUE(blockers.GetRow(0, row));
    EXPECT_EQ(row, QStringList({"doc.prt", "B", "P"}));
    // A server that sends no table after the refusal.
    kestFileData none;
    // The connection's second request, exchange 1, gets no table, so the missing bytes end the
    // call with 45 instead of 301.
    EXPECT_EQ(connection.DeleteProject("P", none), 45);
}

TEST(kestAdminOperations, ProjectListAlwaysReadsTheRootAndLinksTheRest)
{
    struct Case
    {
        const char* name;
        QByteArray reply;
        int result;
        QStringList chain;
    };
    // A reply is the result, a node count, then the nodes. The first node always fills the root
    // passed in, even for count 0, and the count includes it. The remaining nodes become new
    // records, joined through each one's next name.
    const Case cases[] = {
        {"count 0 still brings the root", Le32(0) + Le32(0) + nodeBytes("A", "B"), 0, {"A"}},
        {"count 1 reads the root alone",
         Le32(0) + Le32(1) + nodeBytes("A", "") + nodeBytes("B", ""),
         0,
         {"A"}},
        {"count 3 makes two records, linked by name",
         Le32(0) + Le32(3) + nodeBytes("A", "C") + nodeBytes("B", "") + nodeBytes("C", "B"),
         0,
         {"A", "C", "B"}},
        {"refusal leaves the root", Le32(304), 304, {"root"}},
        {"a list that loops is refused",
         Le32(0) + Le32(2) + nodeBytes("A", "B") + nodeBytes("B", "A"),
         45,
         {"A"}},
        {"a count beyond the bytes is refused", Le32(0) + Le32(1000000) + nodeBytes("A", ""), 45, {"A"}},
    };
    for (const Case& c : cases) {
        AdminPeer peer([&](int) { return c.reply; });
        kestAdminConnection connection;
        initLoopback(connection, peer.Port());
        kestProjects root;
        root.m_Name = "root";
        EXPECT_EQ(connection.GetProjects(root), c.result) << c.name;
        QStringList chain;
        // The walk stops at ten names, so even a list left looping would end.
        for (const kestProjects* p = &root; p && chain.size() < 10; p = p->m_Next)
            chain << p->m_Name;
        EXPECT_EQ(chain, c.chain) << c.name;
        // The chain is handed to DeleteList before the next case builds its own.
        kestProjects::DeleteList(root);
        // GetProjects sends no parameters and uses mode 1.
        EXPECT_EQ(peer.At(0).header.toHex(), headerHex("0a040000", "00000000", "01000000")) << c.name;
    }
}

TEST(kestAdminOperations, ServerFileArrivesInAContainer)
{
    // 20 bytes repeated 50 times, 1000 in all.
    const QByteArray log = QByteArray("line one\r\nline two\r\n").repeated(50);
    struct Case
    {
        const char* name;
        QByteArray reply;
        int result;
        QByteArray written;
    };
    // A refusal stops before the container, and a missing or short container header is 45. A body
    // cut short gives the container's own 40, and a stream that will not inflate gives 1. No
    // failure writes anything to the file.
    const Case cases[] = {
        {"the file's bytes", Le32(0) + containerBytes(log), 0, log},
        {"an empty file writes nothing", Le32(0) + containerBytes({}), 0, {}},
        {"a refusal reads no container", Le32(12) + containerBytes(log), 12, {}},
        // Mended: a server that closes instead of sending the file is no empty file.
        {"no container at all", Le32(0), 45, {}},
        {"a container header cut short", Le32(0) + Le32(5), 45, {}},
        {"a body cut short is the container's code", Le32(0) + containerBytes(log).left(20), 40, {}},
        {"a body that does not inflate", Le32(0) + Le32(100) + Le32(4) + hex("01020304"), 1, {}},
    };
    for (const Case& c : cases) {
        // The peer expects the file name "email" as the only parameter.
        AdminPeer peer([&](int) { return c.reply; }, int(ArString("email").size()));
        kestAdminConnection connection;
        initLoopback(connection, peer.Port());
        CMemFile file;
        // GetServerFile sends the name and writes the inflated image into the file it is given.
        EXPECT_EQ(connection.GetServerFile("email", &file), c.result) << c.name;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength())),
                  c.written)
            << c.name;
        const Seen seen = peer.At(0);
        EXPECT_EQ(seen.header.toHex(), headerHex("12040000", "00000000", "01000000")) << c.name;
        EXPECT_EQ(seen.parameters, ArString("email")) << c.name;
    }

    // Without a file nothing is sent at all.
    AdminPeer silent([](int) { return Le32(0); });
    kestAdminConnection connection;
    initLoopback(connection, silent.Port());
    // A null file answers 13 before any connection is made, which Accepted() == 0 confirms.
    EXPECT_EQ(connection.GetServerFile("server", nullptr), 13);
    EXPECT_EQ(silent.Accepted(), 0);
}

TEST(kestAdminOperations, CancelEndsTheWaitForAServerFileThatNeverComes)
{
    // The server answers the result word and a part of the container's
    // header, then falls silent: the wait for the rest is the socket
    // layer's, so the window's Cancel ends it, long before the exchange's
    // deadline.
    const int savedTimeout = Socket::ExchangeTimeout();
    // With a 60-second exchange deadline, a return well inside 5 seconds can only come from the
    // cancel.
    Socket::SetExchangeTimeout(60000);
    std::atomic<bool> holding{false};
    LoopbackPeer silent([&](int fd, int) {
        peer::ReceiveBlock(fd);
        peer::Receive(fd, int(ArString("email").size()));
        // Only three of the container header's eight bytes are sent. The result word is whole but
        // the first length is not, so the client blocks inside the container read.
        peer::Send(fd, Le32(0) + Le32(100).left(3));
        holding = true;
        // Keeps the socket open while the client waits, so the stall is silence and not a close.
        peer::ReceiveRest(fd);
    });
    kestAdminConnection connection;
    initLoopback(connection, silent.Port());

    QElapsedTimer sinceCancel;
    int code = 0;
    {
        // The check runs while the socket layer waits. It starts the timer the first time it sees
        // the peer holding, and from then on it answers true, which ends the wait.
        Socket::WaiterScope scope([&] {
            if (holding.load() && !sinceCancel.isValid())
                sinceCancel.start();
            return sinceCancel.isValid();
        });
        CMemFile file;
        code = connection.GetServerFile("email", &file);
        // The partial header wrote nothing to the file.
        EXPECT_EQ(file.GetLength(), 0u);
    }
    ASSERT_TRUE(sinceCancel.isValid());
    // Far below the 60-second deadline, so the wait ended through the cancel.
    EXPECT_LT(sinceCancel.elapsed(), 5000);
    EXPECT_NE(code, 0);
    // Restores the deadline that later tests expect.
    Socket::SetExchangeTimeout(savedTimeout);
}

TEST(kestAdminOperations, Request1000AnswersWithATextAndAFlag)
{
    // The first reply is a bare text with no result word. The second declares five characters but
    // sends only one.
    AdminPeer answering([](int index) {
        return index == 0 ? ArString("hello")
                          : hex("fffeff05"
                                "6800");
    });
    kestAdminConnection connection;
    initLoopback(connection, answering.Port());
    QString text;
    int error = 99;
    // Request1000 answers 1 with the text and leaves error alone when it succeeds.
    EXPECT_EQ(connection.Request1000(text, error), 1);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(error, 99);
    EXPECT_EQ(answering.At(0).header.toHex(), headerHex("e8030000", "00000000", "01000000"));
    // A text cut short is a framework failure: the flag says 0.
    error = 0;
    // The same connection's second exchange is cut short, so the call answers 0 and reports 45
    // through error.
    EXPECT_EQ(connection.Request1000(text, error), 0);
    EXPECT_EQ(error, 45);

    // The connect failure still answers 1; only the error tells.
    kestAdminConnection dead;
    initLoopback(dead, peer::DeadPort());
    error = 0;
    EXPECT_EQ(dead.Request1000(text, error), 1);
    EXPECT_EQ(error, 41);
}

TEST(kestAdminOperations, StatusQueriesKeepTheLockMode)
{
    const QList<QByteArray> replies = {
        Le32(0),                 // LockVault
        Le32(0) + Le32(1),       // IsSingleUserMode
        Le32(0) + ArString("k"), // GetSingleUserName
        Le32(0),                 // Request1076
        Le32(0),                 // ResetSearchCatalog, which carries the held mode
    };
    AdminPeer server([&](int index) { return replies.value(index); });
    kestAdminConnection connection;
    initLoopback(connection, server.Port());
    qint32 on = 0;
    QString name;
    // The granted lock puts the connection in mode 0. The status queries after it send mode 0
    // anyway and must not reset it to 1.
    ASSERT_EQ(connection.LockVault(), 0);
    EXPECT_EQ(connection.IsSingleUserMode(on), 0);
    EXPECT_EQ(connection.GetSingleUserName(name), 0);
    EXPECT_EQ(connection.Request1076(), 0);
    EXPECT_EQ(connection.ResetSearchCatalog(), 0);
    EXPECT_EQ(connection.GetMode(), 0);
    // The mode word ends each header, so every exchange, ResetSearchCatalog included, carried 0.
    for (int i = 0; i < replies.size(); ++i)
        EXPECT_TRUE(server.At(i).header.endsWith(Le32(0))) << i;
}

TEST(kestAdminOperations, FrameworkFailuresNeverLeaveTheConnection)
{
    AdminPeer server([](int) { return Le32(0); });
    kestAdminConnection connection;
    initLoopback(connection, server.Port());
    // A memory exception while the blob parameters are written gives 46, and the call never
    // connects.
    EXPECT_EQ(connection.RunBlobRequest(
                  1019, kestAdminConnection::kOwnMode, [](CArchive&) { AfxThrowMemoryException(); }, nullptr),
              46);
    EXPECT_EQ(server.Accepted(), 0);
    // Any other framework failure while the outputs are read.
    EXPECT_EQ(connection.RunRequest(1001, kestAdminConnection::kOwnMode, nullptr,
                                    [](CArchive&, int) { AfxThrowInvalidArgException(); }),
              45);
    // Only this second request reached the peer, so it is exchange 0.
    server.At(0);
}
