// The client's stream, raw socket file and archives over real sockets, against
// the test vault server, including the errors that faults on the wire raise.

#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "model/kestGlobalSettings.h"
#include "platform/Socket.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestConnection.h"
#include "protocol/kestRequestGetGlobalSettings.h"
#include "protocol/kestResponseInfoTempl.h"
#include "protocol/kestArchive.h"
#include "protocol/kestRawSocketFile.h"
#include "testvault/TestVaultServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Port = TestVaultServer::Port;

// One client connection, closed abortively as the client always closes.
struct ClientSocket
{
    explicit ClientSocket(quint16 port) : s(Socket::Connect("127.0.0.1", port, 3000)) {}
    ~ClientSocket()
    {
        if (s != INVALID_SOCKET)
            Socket::HardClose(s);
    }
    SOCKET s;
};

// A receive time-out short enough for a stalled server, restored afterwards.
struct ShortReceiveTimeout
{
    explicit ShortReceiveTimeout(int ms) : saved(Socket::ReceiveTimeout()) { Socket::SetReceiveTimeout(ms); }
    ~ShortReceiveTimeout() { Socket::SetReceiveTimeout(saved); }
    int saved;
};

class TestVaultExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.State().AddUser("root", "pw");
        server.State().SetAdminUsers(QString(), {"root"});
    }

    // The request port's header exchange through the client's stream.
    static bool saveHeader(SOCKET s, const QString& user, const QString& password, qint32 request)
    {
        XMLStore store(XMLStore::modeWrite);
        store.SetSocket(s);
        store.WriteString("User", user);
        store.WriteString("Password", password);
        store.WriteString("Project", QString());
        store.WriteInt("Request", request);
        store.WriteInt("Build", 12000);
        store.WriteInt("BodyLength", 0);
        store.WriteInt("ClientType", 2);
        return store.Save();
    }

    // The admin port's header block, built by the framework archive in memory
    // and sent behind its length through the raw socket file.
    static void sendAdminHeader(kestRawSocketFile& file, const QString& user, const QString& password,
                                qint32 request)
    {
        CMemFile memory;
        {
            CArchive ar(&memory, CArchive::store);
            ar << user << password << QString();
            ar << qint32(request) << qint32(12000) << qint32(0) << qint32(3) << qint32(1);
            ar.Close();
        }
        const qint32 length = qint32(memory.GetLength());
        file.Write(&length, 4);
        file.Write(memory.GetBuffer(), quint32(length));
    }

    // One admin request in the archive frame: header, parameters, result
    // word, then (on success) the outputs.
    using ArchiveStep = std::function<void(CArchive&)>;
    static qint32 adminRequest(SOCKET s, qint32 request, const ArchiveStep& params = {},
                               const ArchiveStep& outputs = {})
    {
        kestRawSocketFile file(s, kestRawSocketFile::singleReceive);
        sendAdminHeader(file, "root", "pw", request);
        {
            CArchive out(&file, CArchive::store);
            if (params)
                params(out);
            out.Close();
        }
        CArchive in(&file, CArchive::load);
        qint32 result = -1;
        in >> result;
        if (outputs && result == 0)
            outputs(in);
        return result;
    }

    static ArchiveStep strings(const QStringList& texts)
    {
        return [texts](CArchive& ar) {
            for (const QString& t : texts)
                ar << t;
        };
    }

    TestVaultServer server;
};

} // namespace

TEST_F(TestVaultExchangeTest, StreamSavesTheHeaderAndLoadsTheSettingsReply)
{
    TestVaultGlobalSettings settings;
    settings.ArchiveDirectory = "/vault/archive";
    settings.RenameEnabled = 5;
    settings.WindowsAuthenticationEnabled = 6;
    settings.ToolboxFolders = {"/tb"};
    server.State().SetGlobalSettings(settings);

    ClientSocket client(server.RequestPort());
    ASSERT_NE(client.s, INVALID_SOCKET);
    ASSERT_TRUE(saveHeader(client.s, "root", "pw", 29));
    {
        XMLStore reply(XMLStore::modeRead);
        reply.SetSocket(client.s);
        ASSERT_TRUE(reply.Load());
        EXPECT_EQ(reply.ReadInt("Err"), 0);
        EXPECT_EQ(reply.ReadString("Message"), QString());
    }
    {
        XMLStore body(XMLStore::modeWrite);
        body.SetSocket(client.s);
        body.WriteInt("Request", 29);
        ASSERT_TRUE(body.Save());
    }
    XMLStore reply(XMLStore::modeRead);
    reply.SetSocket(client.s);
    ASSERT_TRUE(reply.Load());
    EXPECT_EQ(reply.ReadInt("Err"), 0);
    reply.ReadString("Message");
    EXPECT_TRUE(reply.ReadBool("info"));
    // Positional order: sixteen ints, the folder list, the archive folder,
    // then RenameEnabled and WindowsAuthenticationEnabled.
    for (int i = 0; i < 16; ++i)
        reply.ReadInt("int");
    QStringList folders;
    reply.ReadArray("ToolboxFolders", folders);
    EXPECT_EQ(folders, settings.ToolboxFolders);
    EXPECT_EQ(reply.ReadString("ArchiveDirectory"), settings.ArchiveDirectory);
    EXPECT_EQ(reply.ReadInt("RenameEnabled"), 5);
    EXPECT_EQ(reply.ReadInt("WindowsAuthenticationEnabled"), 6);
}

TEST_F(TestVaultExchangeTest, StreamReportsFaultsOnTheWireAsItsDocumentedFailures)
{
    // Each fault hits the header reply; what Load and the first read do.
    enum Outcome
    {
        EmptyBlock,
        Refused,
        // A close with the request still unread: the kernel answers the
        // client's bytes with a reset, which may overtake the orderly end, so
        // the client sees either an empty block or a failed receive.
        EmptyBlockOrRefused,
    };
    const struct
    {
        const char* name;
        TestVaultFault fault;
        Outcome outcome;
    } cases[] = {
        // No length word at all: an empty block, and the first int is missing.
        {"closed at once", TestVaultFault::closeAtOnce(), EmptyBlockOrRefused},
        {"closed after part of the header", TestVaultFault::closeAfterBytes(12), EmptyBlockOrRefused},
        // The length word promises more than arrives.
        {"reply cut short", TestVaultFault::truncateReply(10), Refused},
        // A length over the ceiling is refused before anything is allocated.
        {"length over 512 MiB", TestVaultFault::sendInstead(QByteArray::fromHex("01000020")), Refused},
    };
    for (const auto& c : cases) {
        server.SetFault(Port::Request, c.fault);
        ClientSocket client(server.RequestPort());
        // A server that has closed already may refuse the request itself.
        if (!saveHeader(client.s, "root", "pw", 15)) {
            EXPECT_EQ(c.outcome, EmptyBlockOrRefused) << c.name;
            continue;
        }
        XMLStore reply(XMLStore::modeRead);
        reply.SetSocket(client.s);
        const bool loaded = reply.Load();
        if (c.outcome != EmptyBlockOrRefused) {
            EXPECT_EQ(loaded, c.outcome == EmptyBlock) << c.name;
        }
        if (!loaded)
            continue;
        try {
            reply.ReadInt("Err");
            ADD_FAILURE() << c.name << ": read from an empty block";
        } catch (XMLStoreException* e) {
            EXPECT_EQ(e->GetMessage(), "ReadInt() : CFileException on read.") << c.name;
            EXPECT_EQ(e->GetError().GetErrorCode(), 40);
            XMLStoreException::Delete(e);
        }
    }
}

TEST_F(TestVaultExchangeTest, ArchivesOverTheRawSocketFileChangeAndListUsers)
{
    {
        ClientSocket client(server.AdminPort());
        EXPECT_EQ(adminRequest(client.s, 1010, strings({QString::fromUtf16(u"Zo\u00eb")})), 0);
    }
    {
        ClientSocket client(server.AdminPort());
        EXPECT_EQ(adminRequest(client.s, 1010, strings({"root"})), 32);
    }
    ClientSocket client(server.AdminPort());
    QStringList users;
    EXPECT_EQ(adminRequest(client.s, 1002, {},
                           [&](CArchive& in) {
                               const quint32 count = in.ReadCount();
                               for (quint32 i = 0; i < count; ++i)
                                   users.append(in.ReadString());
                           }),
              0);
    EXPECT_EQ(users, QStringList({"root", QString::fromUtf16(u"Zo\u00eb")}));

    // The server saw the header block exactly as the archive built it.
    ASSERT_TRUE(server.WaitForConnections(Port::Admin, 2));
    const TestVaultRecord first = server.Connections(Port::Admin).at(0);
    EXPECT_TRUE(first.Note.isEmpty()) << first.Note.toStdString();
    EXPECT_EQ(first.Header.User, "root");
    EXPECT_EQ(first.Header.ClientType, 3);
}

TEST_F(TestVaultExchangeTest, ArchiveFailuresOnTheAdminPort)
{
    // The result word does not arrive whole: the archive reports end of file,
    // which the admin connection turns into 45; a receive that fails (a reset,
    // or no answer within the receive time-out) is the file exception, 44.
    // The header block of root and pw is 44 bytes behind its 4-byte length.
    const struct
    {
        const char* name;
        TestVaultFault fault;
        bool fileFailure;
    } cases[] = {
        {"closed after the header block", TestVaultFault::closeAfterBytes(4 + 44), false},
        {"closed inside the header block (unread bytes reset it)", TestVaultFault::closeAfterBytes(20), true},
        {"reset after the header block", TestVaultFault::closeAfterBytes(4 + 44).withReset(), true},
        {"two bytes in place of the result", TestVaultFault::sendInstead("\x00\x00", 0), false},
        {"stalled reply", TestVaultFault::stall(), true},
    };
    ShortReceiveTimeout timeout(300);
    for (const auto& c : cases) {
        server.SetFault(Port::Admin, c.fault);
        ClientSocket client(server.AdminPort());
        try {
            adminRequest(client.s, 1002);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (CArchiveException* e) {
            EXPECT_FALSE(c.fileFailure) << c.name;
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile) << c.name;
            e->Delete();
        } catch (CFileException* e) {
            EXPECT_TRUE(c.fileFailure) << c.name;
            e->Delete();
        }
    }
}

TEST_F(TestVaultExchangeTest, RawArchiveAsksTheDataPortForTheServerVersion)
{
    TestVaultState::ServerVersion version;
    version.Code = 12034;
    version.Extra = 7;
    version.Text1 = QString::fromUtf16(u"Caf\u00e9");
    server.State().SetVersion(version);

    for (bool truncated : {false, true}) {
        if (truncated)
            server.SetFault(Port::Data, TestVaultFault::truncateReply(14));
        ClientSocket client(server.DataPort());
        kestRawSocketFile file(client.s, kestRawSocketFile::singleReceive);
        kestArchive archive;
        archive.SetFile(&file);
        archive.WriteInt(3004);
        archive.WriteInt(2);
        archive.WriteInt(3);
        qint32 result = -1, code = 0, extra = 0;
        EXPECT_EQ(archive.ReadInt(result), 4);
        EXPECT_EQ(archive.ReadInt(code), 4);
        EXPECT_EQ(archive.ReadInt(extra), 4);
        QString text = "unchanged";
        // Cut inside the text: the read fails and leaves the text alone.
        EXPECT_EQ(archive.ReadStringA(text), !truncated);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(code, 12034);
        EXPECT_EQ(extra, 7);
        EXPECT_EQ(text, truncated ? QString("unchanged") : version.Text1);
    }
}

TEST_F(TestVaultExchangeTest, ClientRecordReadsAndWritesTheServersSettingsInBothOrders)
{
    // The two values whose places differ between the orders, and neighbours
    // that would take their values if an order slipped.
    TestVaultGlobalSettings settings;
    settings.ReadOnlyUserOpenDocs = 2;
    settings.WindowsAuthenticationEnabled = 3;
    settings.RecognizeShortExtensionsAsQV = 4;
    settings.ForceDocsToReadOnlyWhenOwnedByOthers = 5;
    settings.BindOwnershipToQVAccess = 6;
    settings.AllowSync = 7;
    settings.RenameEnabled = 8;
    settings.ArchiveDirectory = "/vault/archive";
    settings.ToolboxFolders = {"/tb/a", "/tb/b"};
    settings.CatalogFolder = "/catalog";
    settings.EnableAllowDeleteUnusedNonRevisionManaged = 9;
    server.State().SetGlobalSettings(settings);
    auto expectSame = [&](const kestGlobalSettings& record, const char* how) {
        EXPECT_EQ(record.m_ReadOnlyUserOpenDocs, 2) << how;
        EXPECT_EQ(record.m_WindowsAuthenticationEnabled, 3) << how;
        EXPECT_EQ(record.m_RecognizeShortExtensionsAsQV, 4) << how;
        EXPECT_EQ(record.m_ForceDocsToReadOnlyWhenOwnedByOthers, 5) << how;
        EXPECT_EQ(record.m_BindOwnershipToQVAccess, 6) << how;
        EXPECT_EQ(record.m_AllowSync, 7) << how;
        EXPECT_EQ(record.m_RenameEnabled, 8) << how;
        EXPECT_EQ(record.m_ArchiveDirectory, settings.ArchiveDirectory) << how;
        EXPECT_EQ(record.m_ToolboxFolders, settings.ToolboxFolders) << how;
        EXPECT_EQ(record.m_CatalogFolder, settings.CatalogFolder) << how;
        EXPECT_EQ(record.m_EnableAllowDeleteUnusedNonRevisionManaged, 9) << how;
    };

    // Request 29 through the connection and the record's positional Read.
    kestConnection connection;
    ASSERT_TRUE(connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "root", "pw", 2, 0));
    kestRequestGetGlobalSettings request(29);
    kestResponseInfoTempl<kestGlobalSettings> response;
    kestGlobalSettings viaRequestPort;
    response.SetPayload(&viaRequestPort, false);
    ASSERT_TRUE(connection.Transact(&request, &response));
    expectSame(viaRequestPort, "request 29");

    // Request 1035 through the record's archive Serialize.
    kestGlobalSettings viaAdminPort;
    {
        ClientSocket client(server.AdminPort());
        EXPECT_EQ(adminRequest(client.s, 1035, {}, [&](CArchive& in) { viaAdminPort.Serialize(in); }), 0);
    }
    expectSame(viaAdminPort, "request 1035");

    // Request 1036 stores the record; the server holds exactly what it held.
    server.State().SetGlobalSettings(TestVaultGlobalSettings());
    {
        ClientSocket client(server.AdminPort());
        EXPECT_EQ(adminRequest(client.s, 1036, [&](CArchive& out) { viaAdminPort.Serialize(out); }), 0);
    }
    EXPECT_EQ(server.State().GlobalSettings(), settings);
}

TEST_F(TestVaultExchangeTest, ConnectionLoginAndTestAgainstTheServer)
{
    const struct
    {
        const char* name;
        QString password;
        std::function<void(TestVaultState&)> arrange;
        int expected;
    } cases[] = {
        {"accepted", "pw", {}, 0},
        {"wrong password", "PW", {}, 30},
        {"client update", "pw", [](TestVaultState& s) { s.SetLoginReply(42); }, 42},
        {"still starting", "pw", [](TestVaultState& s) { s.SetStarting(true); }, 900},
    };
    for (const auto& c : cases) {
        server.State().SetLoginReply(0);
        server.State().SetStarting(false);
        if (c.arrange)
            c.arrange(server.State());
        kestConnection connection;
        ASSERT_TRUE(connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "root", c.password, 2, 0));
        kestError error;
        EXPECT_EQ(connection.Login(error), c.expected == 0) << c.name;
        EXPECT_EQ(error.GetErrorCode(), c.expected) << c.name;
        // The connection test looks only at the connect, whatever the server says.
        EXPECT_EQ(connection.TestConnection().GetErrorCode(), 0) << c.name;
    }

    kestConnection connection;
    ASSERT_TRUE(connection.Init("127.0.0.1", server.RequestPort(), server.DataPort(), "root", "pw", 2, 0));
    server.Stop();
    EXPECT_EQ(connection.TestConnection().GetErrorCode(), 41);
}
