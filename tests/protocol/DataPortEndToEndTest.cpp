// Files through the data port and the requests that register them, client
// against the test vault server on loopback.

#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentInfo2.h"
#include "platform/CMemFile.h"
#include "protocol/kestConnection.h"
#include "protocol/kestProgressSink.h"
#include "support/TransferFakes.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultServer.h"
#include "testvault/TestVaultWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using Port = TestVaultServer::Port;

// Byte i is i * 31 + seed truncated to a char, so different seeds give different contents of the
// same size and a mix-up between files shows in the compare. For seed 1 the bytes start 1, 32, 63.
QByteArray patternBytes(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + seed);
    return bytes;
}

// A memory file holding bytes, positioned at the start.
struct Source
{
    explicit Source(const QByteArray& bytes)
    {
        file.Write(bytes.constData(), quint32(bytes.size()));
        // Writing leaves the position at the end; rewinding lets the client read the whole content
        // from the start.
        file.Seek(0, CFile::begin);
    }
    CMemFile file;
};

class DataPortEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        m_server.State().AddUser("ann", "pw");
        m_server.State().AddProject("P");
        ASSERT_TRUE(
            m_client.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
        // The vault keeps uploads only for a client that logged in.
        kestError login;
        ASSERT_TRUE(m_client.Login(login)) << login.GetErrorCode();
    }

    // Checks a revision into project P with the note "note" and the given times. It returns the
    // client's result, leaves the error code in code, and discards the record the client fills.
    bool checkIn(const QString& doc, const QString& rev, const QByteArray& bytes, int& code,
                 qint64 modTime = 1000, qint64 createTime = 900)
    {
        // The source lives until the call returns, since the client reads the upload from its
        // file.
        Source source(bytes);
        kestDocRevInfo2 record;
        return m_client.CheckInDocument(doc, rev, "P", "note", modTime, createTime, &record, 0, QString(),
                                        false, &source.file, nullptr, code);
    }

    // The file the vault holds for a revision; empty when none.
    QByteArray storedRevision(const QString& doc, const QString& rev)
    {
        TestVaultFile file;
        if (!m_server.State().Files().Find(TestVaultFileStore::RevisionKey(doc, rev), &file))
            return "<none>";
        return file.Bytes;
    }

    // Waits until every connection accepted so far has ended, so counts
    // taken now are final.
    void settle()
    {
        // Waiting for as many ended connections as were accepted means none is still in flight
        // when counts are taken.
        for (Port port : {Port::Request, Port::Data})
            EXPECT_TRUE(m_server.WaitForConnections(port, m_server.Accepted(port)));
    }

    // How many ended connections carried this request (request port) or
    // command (data port).
    int served(Port port, qint32 code)
    {
        int n = 0;
        for (const TestVaultRecord& record : m_server.Connections(port))
            n += (port == Port::Data ? record.Command : record.Header.Request) == code ? 1 : 0;
        return n;
    }

    TestVaultServer m_server;
    kestConnection m_client;
};

} // namespace

TEST_F(DataPortEndToEnd, CheckedInFileComesBackByteForByte)
{
    const QByteArray content = patternBytes(40000, 1);
    int code = -1;
    ASSERT_TRUE(checkIn("A.prt", "A", content, code)) << code;
    // The stored bytes are read straight from the vault's file store, apart from the download path
    // checked below.
    EXPECT_EQ(storedRevision("A.prt", "A"), content);

    // The other requests see the new document.
    kestDocumentInfo2 info;
    ASSERT_TRUE(m_client.GetDocumentInfo("A.prt", &info, code)) << code;
    EXPECT_EQ(info.GetProject(), "P");
    EXPECT_EQ(info.GetRevisionCount(), 1);

    CMemFile destination;
    CountingProgress progress;
    qint64 time1 = 0;
    qint64 time2 = 0;
    ASSERT_TRUE(m_client.GetDocumentFile("A.prt", "A", "P", &destination, &progress, time1, time2, code))
        << code;
    EXPECT_EQ(BytesOf(destination), content);
    // The times come back as the defaults checkIn sent: modification time 1000 and creation time
    // 900.
    EXPECT_EQ(time1, 1000);
    EXPECT_EQ(time2, 900);
    // The progress sink's upper bound and bytes moved both equal the file size, 40000.
    EXPECT_EQ(progress.upper, content.size());
    EXPECT_EQ(progress.moved, content.size());

    // A second revision; an empty revision asks for the latest.
    const QByteArray second = patternBytes(100, 2);
    // Checked in as "a.PRT", the revision lands on the same document as "A.prt" and the revision
    // count becomes 2, so document names match regardless of case.
    ASSERT_TRUE(checkIn("a.PRT", "B", second, code)) << code;
    ASSERT_TRUE(m_client.GetDocumentInfo("A.prt", &info, code));
    EXPECT_EQ(info.GetRevisionCount(), 2);
    CMemFile latest;
    ASSERT_TRUE(m_client.GetDocumentFileAlt("A.prt", "", "P", &latest, nullptr, time1, time2, code)) << code;
    EXPECT_EQ(BytesOf(latest), second);
    // Negative times travel as they are.
    ASSERT_TRUE(checkIn("N.prt", "A", "n", code, -5, -6));
    CMemFile negative;
    ASSERT_TRUE(m_client.GetDocumentFile("N.prt", "A", "P", &negative, nullptr, time1, time2, code));
    EXPECT_EQ(time1, -5);
    EXPECT_EQ(time2, -6);
}

TEST_F(DataPortEndToEnd, ZeroSizeAndUnknownFiles)
{
    int code = -1;
    // A zero-length check-in succeeds and stores an empty file, not the missing marker.
    ASSERT_TRUE(checkIn("Empty.txt", "A", QByteArray(), code)) << code;
    EXPECT_EQ(storedRevision("Empty.txt", "A"), QByteArray());
    CMemFile destination;
    qint64 time1 = 0;
    qint64 time2 = 0;
    EXPECT_TRUE(m_client.GetDocumentFile("Empty.txt", "A", "P", &destination, nullptr, time1, time2, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(destination.GetLength(), 0);

    const struct
    {
        const char* doc;
        const char* rev;
        int code;
    } refusals[] = {{"Nothing.prt", "A", 341}, {"Empty.txt", "Z", 340}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.doc);
        CMemFile untouched;
        EXPECT_FALSE(
            m_client.GetDocumentFile(refusal.doc, refusal.rev, "P", &untouched, nullptr, time1, time2, code));
        EXPECT_EQ(code, refusal.code);
        // A refused download writes nothing into the destination.
        EXPECT_EQ(untouched.GetLength(), 0);
    }
}

TEST_F(DataPortEndToEnd, BrokenDownloadsFail)
{
    const QByteArray content = patternBytes(50000, 3);
    int code = -1;
    ASSERT_TRUE(checkIn("A.prt", "A", content, code));
    TestVaultWriter negative;
    // In the negative-size case these four integers replace the server's whole reply, and the last
    // of them is negative.
    for (qint32 value : {0, 1, 2, -5})
        negative.Int(value);
    const struct
    {
        const char* name;
        TestVaultFault fault;
        int code;
    } cases[] = {
        // The server closes after 20000 of the announced 50000 bytes.
        {"cut short", TestVaultFault::truncateReply(20000, 1), 40},
        {"negative size", TestVaultFault::sendInstead(negative.Bytes(), 0), 40},
        {"closed at once", TestVaultFault::closeAtOnce(), 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetFault(Port::Data, c.fault);
        CMemFile destination;
        qint64 time1 = 0;
        qint64 time2 = 0;
        EXPECT_FALSE(m_client.GetDocumentFile("A.prt", "A", "P", &destination, nullptr, time1, time2, code));
        EXPECT_EQ(code, c.code);
        // Each broken download fails with 40 and leaves fewer than the full 50000 bytes in the
        // destination.
        EXPECT_LT(destination.GetLength(), content.size());
    }
    m_server.ClearFaults();
    // With the faults cleared, an error injected once for command 2001 reaches the caller as its
    // own code, 77, and no bytes are written.
    m_server.State().InjectError(2001, 77, 1);
    CMemFile destination;
    qint64 time1 = 0;
    qint64 time2 = 0;
    EXPECT_FALSE(m_client.GetDocumentFile("A.prt", "A", "P", &destination, nullptr, time1, time2, code));
    EXPECT_EQ(code, 77);
    EXPECT_EQ(destination.GetLength(), 0);
}

TEST_F(DataPortEndToEnd, UpdaterLandsWholeOrNotAtAll)
{
    const QByteArray updater = patternBytes(70000, 4);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kestUpdater.exe");
    int code = -1;
    // None offered yet: the server's refusal, and no file.
    EXPECT_FALSE(m_client.DownloadUpdater(path, nullptr, code));
    EXPECT_EQ(code, 341);
    EXPECT_FALSE(QFile::exists(path));

    m_server.State().Files().SetUpdater(updater);
    ASSERT_TRUE(m_client.DownloadUpdater(path, nullptr, code)) << code;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), updater);
    file.close();

    // A newer updater cut off mid-way leaves the old one as it was and
    // nothing else in the folder.
    m_server.State().Files().SetUpdater(patternBytes(70000, 5));
    // The reply stops after 30000 of the 70000 bytes, and the failure is reported as 40.
    m_server.SetFault(Port::Data, TestVaultFault::truncateReply(30000, 1));
    EXPECT_FALSE(m_client.DownloadUpdater(path, nullptr, code));
    EXPECT_EQ(code, 40);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), updater);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kestUpdater.exe"});
}

TEST_F(DataPortEndToEnd, ServerVersionFallsBackThroughTheOlderQueries)
{
    TestVaultState::ServerVersion version;
    version.Code = 12345;
    m_server.State().SetVersion(version);
    const struct
    {
        const char* name;
        QList<int> refused;
        int expected;
        int queries;
    } cases[] = {
        {"newest answers", {}, 12345, 1},
        {"newest refused", {3005}, 12345, 2},
        {"two refused", {3005, 3004}, 12345, 3},
        {"all refused", {3005, 3004, 3002}, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = m_server.Accepted(Port::Data);
        // Each refused command answers error 7 once, and the client then tries the next older
        // query in the order 3005, 3004, 3002.
        for (int command : c.refused)
            m_server.State().InjectError(command, 7, 1);
        EXPECT_EQ(m_client.QueryServerVersion(3), c.expected);
        // Each query opens its own data connection, so the new accepted count equals the queries
        // tried. That is one when the newest answers and three when all are refused, after which
        // the result is 0.
        EXPECT_EQ(m_server.Accepted(Port::Data) - before, c.queries);
    }
    // A version of 0 counts as no answer as well.
    const int before = m_server.Accepted(Port::Data);
    version.Code = 0;
    m_server.State().SetVersion(version);
    EXPECT_EQ(m_client.QueryServerVersion(3), 0);
    EXPECT_EQ(m_server.Accepted(Port::Data) - before, 3);
}

TEST_F(DataPortEndToEnd, CheckInRepeatsOnceOnBusy)
{
    const struct
    {
        const char* name;
        qint32 command;
        int times;
        bool ok;
        int uploads;
        int requests;
    } cases[] = {
        {"upload busy once", 2000, 1, true, 2, 1},
        {"upload busy twice", 2000, 2, false, 2, 0},
        {"request busy once", 61, 1, true, 1, 2},
        {"request busy twice", 61, 2, false, 1, 2},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier connections must have ended before the starting counts are taken, or a late
        // record would be counted in this case.
        settle();
        const int uploadsBefore = served(Port::Data, 2000);
        const int requestsBefore = served(Port::Request, 61);
        // Busy error 48 is injected c.times times for either upload command 2000 or request 61.
        // One busy answer is retried once; a second fails the check-in with 48.
        m_server.State().InjectError(c.command, 48, c.times);
        const QString doc = QStringLiteral("Doc%1.prt").arg(index++);
        // The index was just incremented, so each case uploads a different pattern.
        const QByteArray content = patternBytes(1000, index);
        int code = -1;
        EXPECT_EQ(checkIn(doc, "A", content, code), c.ok);
        EXPECT_EQ(code, c.ok ? 0 : 48);
        settle();
        // From the table: a busy upload is sent twice, and if it fails twice request 61 is never
        // made. A busy request is sent twice without repeating the upload.
        EXPECT_EQ(served(Port::Data, 2000) - uploadsBefore, c.uploads);
        EXPECT_EQ(served(Port::Request, 61) - requestsBefore, c.requests);
        EXPECT_EQ(storedRevision(doc, "A"), c.ok ? content : QByteArray("<none>"));
        // A failed check-in leaves neither a stored file nor a document record.
        EXPECT_EQ(m_server.State().Documents().FindDocument(doc, nullptr), c.ok);
    }
}

TEST_F(DataPortEndToEnd, UnmanagedCheckInCarriesItsMarkers)
{
    Source source("plain");
    kestDocRevInfo2 record;
    int code = -1;
    ASSERT_TRUE(m_client.CheckInNonRevManagedDocument("Lib.txt", "P", 5, 6, &record, 0, "sub", &source.file,
                                                      nullptr, code))
        << code;
    TestVaultDocument document;
    ASSERT_TRUE(m_server.State().Documents().FindDocument("Lib.txt", &document));
    ASSERT_EQ(document.Revisions.size(), 1);
    // An unmanaged check-in gets a single revision with the fixed name "Not Revision Managed" and
    // no owner, and its bytes are stored under that name.
    EXPECT_EQ(document.Revisions[0].Name(), "Not Revision Managed");
    EXPECT_TRUE(document.Owner.isEmpty());
    EXPECT_EQ(storedRevision("Lib.txt", "Not Revision Managed"), "plain");
    // A project the vault does not know takes no new document.
    Source again("x");
    EXPECT_FALSE(m_client.CheckInNonRevManagedDocument("Other.txt", "Nowhere", 5, 6, &record, 0, "",
                                                       &again.file, nullptr, code));
    // The refusal comes back as code 302.
    EXPECT_EQ(code, 302);
}

TEST_F(DataPortEndToEnd, UploadsThatCannotCompleteEndWithAnError)
{
    // A source that ends early: an error at once, never a wait for bytes.
    ShortSource shortSource(50000, 1000);
    int code = -1;
    // The upload fails with 40, the server's record of that connection carries a note, and nothing
    // is stored.
    EXPECT_FALSE(m_client.PutFile("Short.prt", &shortSource, nullptr, code));
    EXPECT_EQ(code, 40);
    ASSERT_TRUE(m_server.WaitForConnections(Port::Data, 1));
    EXPECT_FALSE(m_server.Connections(Port::Data)[0].Note.isEmpty());
    EXPECT_TRUE(m_server.State().Files().Keys().isEmpty());

    // 2 GiB and more cannot be announced: refused before a connection.
    ShortSource huge(qint64(3) << 30, 0);
    EXPECT_FALSE(m_client.PutFile("Huge.prt", &huge, nullptr, code));
    EXPECT_EQ(code, 13);
    // The upload is refused with 13, and the accepted count stays at the one connection of the
    // short upload.
    EXPECT_EQ(m_server.Accepted(Port::Data), 1);
}

TEST_F(DataPortEndToEnd, ReplacedFilesReplaceTheRevisionsBytes)
{
    int code = -1;
    ASSERT_TRUE(checkIn("A.prt", "A", "first", code));
    qint64 time1 = 0;
    qint64 time2 = 0;

    Source replacement("second");
    ASSERT_TRUE(m_client.ReplaceFile("A.prt", "A", "why", 2000, &replacement.file, false, nullptr, code))
        << code;
    CMemFile destination;
    ASSERT_TRUE(m_client.GetDocumentFile("A.prt", "A", "P", &destination, nullptr, time1, time2, code));
    EXPECT_EQ(BytesOf(destination), "second");
    // The time passed to ReplaceFile becomes the revision's first time.
    EXPECT_EQ(time1, 2000);
    // The old time kept on request.
    Source third("third");
    ASSERT_TRUE(m_client.ReplaceFile("A.prt", "A", "", 3000, &third.file, true, nullptr, code));
    EXPECT_EQ(storedRevision("A.prt", "A"), "third");
    CMemFile kept;
    ASSERT_TRUE(m_client.GetDocumentFile("A.prt", "A", "P", &kept, nullptr, time1, time2, code));
    // With the keep flag set, 3000 is ignored and the time stays 2000, while the bytes are still
    // replaced.
    EXPECT_EQ(time1, 2000);

    Source unknown("x");
    EXPECT_FALSE(m_client.ReplaceFile("B.prt", "A", "", 0, &unknown.file, false, nullptr, code));
    EXPECT_EQ(code, 341);
    EXPECT_FALSE(m_client.ReplaceFile("A.prt", "A", "", 0, nullptr, false, nullptr, code));
    // A null source is refused with 13.
    EXPECT_EQ(code, 13);

    // The file beside the revision goes up as "document.extension".
    settle();
    // Records are cleared after settling, so the single data connection waited for next is the
    // associated-file upload.
    m_server.ClearConnections();
    Source pdf("%PDF");
    ASSERT_TRUE(m_client.ReplaceAssociatedFile(" A.prt ", " pdf ", " A ", &pdf.file, nullptr, code)) << code;
    ASSERT_TRUE(m_server.WaitForConnections(Port::Data, 1));
    // The padded arguments are trimmed before use: the upload names the file "A.prt.pdf" in
    // UTF-16LE.
    EXPECT_TRUE(m_server.Connections(Port::Data)[0].Received.contains(TestVaultWriter::Utf16Le("A.prt.pdf")));
    CMemFile associated;
    ASSERT_TRUE(
        m_client.GetAssociatedFile("A.prt", "A", "pdf", "P", &associated, nullptr, time1, time2, code))
        << code;
    EXPECT_EQ(BytesOf(associated), "%PDF");
    bool has = false;
    ASSERT_TRUE(m_client.GetHasAssociatedFile("A.prt", "pdf", "A", has, code));
    EXPECT_TRUE(has);

    // Renamed, the document keeps its files.
    QString newName = "C.prt";
    ASSERT_EQ(m_client.RenameDoc("P", "A.prt", newName).GetErrorCode(), 0);
    CMemFile renamed;
    ASSERT_TRUE(m_client.GetAssociatedFile("C.prt", "A", "pdf", "P", &renamed, nullptr, time1, time2, code)) << code;
    EXPECT_EQ(BytesOf(renamed), "%PDF");
    // Both the associated file and the revision's bytes follow the document to its new name.
    EXPECT_EQ(storedRevision("C.prt", "A"), "third");

    const int accepted = m_server.Accepted(Port::Data);
    EXPECT_FALSE(m_client.ReplaceAssociatedFile("C.prt", "  ", "A", &pdf.file, nullptr, code));
    EXPECT_EQ(code, 13);
    // An extension of only spaces is refused with 13 before any data connection is opened.
    EXPECT_EQ(m_server.Accepted(Port::Data), accepted);
}
