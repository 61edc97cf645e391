// Both connections against the test vault server on loopback.

#include "model/kestGlobalSettings.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "protocol/kestAdminConnection.h"
#include "platform/Socket.h"
#include "protocol/kestConnection.h"
#include "testvault/TestVaultGate.h"
#include "testvault/TestVaultServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using Port = TestVaultServer::Port;

class ConnectionEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        m_server.State().AddUser("ann", "pw");
        m_server.State().SetAdminUsers(QString(), {"ann"});
        ASSERT_TRUE(m_request.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
        ASSERT_EQ(m_admin.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
    }

    // The bytes the client sent on the port's last connection.
    QByteArray lastReceived(Port port, int count)
    {
        EXPECT_TRUE(m_server.WaitForConnections(port, count));
        const QList<TestVaultRecord> records = m_server.Connections(port);
        return records.isEmpty() ? QByteArray() : records.last().Received;
    }

    TestVaultServer m_server;
    kestConnection m_request;
    kestAdminConnection m_admin;
};

} // namespace

TEST_F(ConnectionEndToEnd, ConnectionTestAndLogin)
{
    EXPECT_EQ(m_request.TestConnection().GetErrorCode(), 0);
    kestError error;
    EXPECT_TRUE(m_request.Login(error));
    EXPECT_EQ(m_admin.Login(), 0);

    ASSERT_TRUE(m_request.SetLogin("ann", "wrong", "127.0.0.1"));
    EXPECT_FALSE(m_request.Login(error));
    EXPECT_EQ(error.GetErrorCode(), 30);
    // The connection test does not care what the server thinks of the login.
    EXPECT_EQ(m_request.TestConnection().GetErrorCode(), 0);
    ASSERT_EQ(m_admin.SetLogin("bob", "pw", "127.0.0.1"), 1);
    EXPECT_EQ(m_admin.Login(), 23);

    m_server.Stop();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(m_request.TestConnection().GetErrorCode(), 41);
    EXPECT_LT(clock.elapsed(), 3500);
}

TEST_F(ConnectionEndToEnd, GlobalSettingsOnBothPorts)
{
    TestVaultGlobalSettings stored = m_server.State().GlobalSettings();
    stored.ArchiveDirectory = "D:\\Archive";
    stored.ToolboxFolders = {"a", "b"};
    stored.WindowsAuthenticationEnabled = 1;
    stored.BindOwnershipToQVAccess = 1;
    stored.AllowSync = 0;
    m_server.State().SetGlobalSettings(stored);

    kestGlobalSettings viaRequestPort;
    int code = -1;
    EXPECT_TRUE(m_request.GetGlobalSettings(&viaRequestPort, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(viaRequestPort.m_ArchiveDirectory, "D:\\Archive");
    EXPECT_EQ(viaRequestPort.m_ToolboxFolders, QStringList({"a", "b"}));
    EXPECT_EQ(viaRequestPort.m_WindowsAuthenticationEnabled, 1);
    EXPECT_EQ(viaRequestPort.m_BindOwnershipToQVAccess, 1);
    EXPECT_EQ(viaRequestPort.m_AllowSync, 0);

    kestGlobalSettings viaAdminPort;
    EXPECT_EQ(m_admin.GetGlobalSettings(viaAdminPort), 0);
    EXPECT_EQ(viaAdminPort.m_ArchiveDirectory, "D:\\Archive");
    EXPECT_EQ(viaAdminPort.m_ToolboxFolders, QStringList({"a", "b"}));
    EXPECT_EQ(viaAdminPort.m_WindowsAuthenticationEnabled, 1);
    EXPECT_EQ(viaAdminPort.m_BindOwnershipToQVAccess, 1);

    viaAdminPort.m_CatalogFolder = "C:\\Catalog";
    viaAdminPort.m_AllowSkipDrawings = 1;
    EXPECT_EQ(m_admin.SetGlobalSettings(viaAdminPort), 0);
    EXPECT_EQ(m_server.State().GlobalSettings().CatalogFolder, "C:\\Catalog");
    EXPECT_EQ(m_server.State().GlobalSettings().AllowSkipDrawings, 1);
    EXPECT_EQ(m_server.State().GlobalSettings().ToolboxFolders, QStringList({"a", "b"}));
}

TEST_F(ConnectionEndToEnd, RequestPortFailures)
{
    kestGlobalSettings settings;
    settings.m_ArchiveDirectory = "kept";
    int code = -1;

    // A header reply with Err 5: the client resets before any body.
    m_server.State().InjectHeaderError(29, 5, 1);
    EXPECT_FALSE(m_request.GetGlobalSettings(&settings, code));
    EXPECT_EQ(code, 5);
    const QByteArray sent = lastReceived(Port::Request, 1);
    EXPECT_EQ(sent.size(), 4 + 40 + 2 * 5); // the header block of "ann" and "pw", nothing more

    // The server's own Err on the body, with the record left alone.
    m_server.State().InjectError(29, 900, 1);
    EXPECT_FALSE(m_request.GetGlobalSettings(&settings, code));
    EXPECT_EQ(code, 900);
    EXPECT_EQ(settings.m_ArchiveDirectory, "kept");

    // A reply cut short.
    m_server.SetFault(Port::Request, TestVaultFault::truncateReply(6, 1));
    EXPECT_FALSE(m_request.GetGlobalSettings(&settings, code));
    EXPECT_EQ(code, 40);
    m_server.SetFault(Port::Request, TestVaultFault::closeAtOnce());
    EXPECT_FALSE(m_request.GetGlobalSettings(&settings, code));
    EXPECT_EQ(code, 40);
    m_server.ClearFaults();

    // Eleven refused connects.
    m_server.Stop();
    EXPECT_FALSE(m_request.GetGlobalSettings(&settings, code));
    EXPECT_EQ(code, 40);
}

// A request that failed says how far it went: a server never carries out a
// request it could not read whole, and one that has ended the connection can
// no longer carry out what it read.
TEST_F(ConnectionEndToEnd, AFailedRequestSaysHowFarItWentAndWhetherTheServerEndedIt)
{
    struct Case
    {
        const char* name;
        TestVaultFault fault;
        // The client gives the request up while the server holds it.
        bool givenUp;
        bool sentWhole;
        bool endedByServer;
    } const cases[] = {
        {"closed before the header", TestVaultFault::closeAtOnce(), false, false, false},
        {"closed before the header's answer", TestVaultFault::closeAfterBytes(4 + 40 + 2 * 5), false, false, false},
        {"answer cut short", TestVaultFault::truncateReply(6, 1), false, true, true},
        {"answer cut short by a reset", TestVaultFault::truncateReply(6, 1).withReset(), false, true, true},
        {"answer held and given up", TestVaultFault::hold(1), true, true, false},
        {"request held unread and given up", TestVaultFault::holdUnread(nullptr, 1), true, true, false},
    };
    for (const Case& c : cases) {
        // A gate of the case's own: one released before may still be let go.
        const auto gate = std::make_shared<TestVaultGate>();
        TestVaultFault fault = c.fault;
        fault.gate = gate;
        m_server.SetFault(Port::Request, fault);
        kestGlobalSettings settings;
        int code = 0;
        {
            Socket::WaiterScope scope([&] { return c.givenUp && gate->Holding(); });
            EXPECT_FALSE(m_request.GetGlobalSettings(&settings, code)) << c.name;
        }
        gate->ReleaseAll();
        EXPECT_EQ(code, 40) << c.name;
        const kestConnection::RequestReach reach = kestConnection::LastRequestReach();
        EXPECT_EQ(reach.sentWhole, c.sentWhole) << c.name;
        EXPECT_EQ(reach.endedByServer, c.endedByServer) << c.name;
    }
    m_server.ClearFaults();
    int code = -1;
    kestGlobalSettings settings;
    EXPECT_TRUE(m_request.GetGlobalSettings(&settings, code));
    EXPECT_TRUE(kestConnection::LastRequestReach().sentWhole);
}

TEST_F(ConnectionEndToEnd, AdminFailureCodes)
{
    QStringList users = {"keep"};
    // Closed once the whole header block (46 bytes for "ann" and "pw") arrived.
    m_server.SetFault(Port::Admin, TestVaultFault::closeAfterBytes(46));
    EXPECT_EQ(m_admin.GetUsers(users), 45);
    m_server.SetFault(Port::Admin, TestVaultFault::truncateReply(2));
    EXPECT_EQ(m_admin.GetUsers(users), 45);
    EXPECT_EQ(users, QStringList({"keep"}));

    // A receive that waits longer than allowed fails as a file error. The
    // answer is held until the vault stops, so no pause of the vault's has
    // to outlast the client's wait on a busy machine.
    const int before = Socket::ReceiveTimeout();
    Socket::SetReceiveTimeout(200);
    m_server.SetFault(Port::Admin, TestVaultFault::stall(0));
    EXPECT_EQ(m_admin.GetUsers(users), 44);
    Socket::SetReceiveTimeout(before);
    m_server.ClearFaults();

    EXPECT_EQ(m_admin.RunRequest(1002, kestAdminConnection::kOwnMode, nullptr,
                                 [](CArchive&, int) { AfxThrowMemoryException(); }),
              46);
    m_server.State().InjectError(1002, 20, 1);
    EXPECT_EQ(m_admin.GetUsers(users), 20);

    m_server.Stop();
    EXPECT_EQ(m_admin.GetUsers(users), 41);
    EXPECT_EQ(users, QStringList({"keep"}));
}

TEST_F(ConnectionEndToEnd, UsersAndGroupsRoundTrip)
{
    QStringList list, second;
    EXPECT_EQ(m_admin.AddUser("bob"), 0);
    EXPECT_EQ(m_admin.AddUser("bob"), 32);
    EXPECT_EQ(m_admin.AddUser("cy"), 0);
    EXPECT_EQ(m_admin.GetUsers(list), 0);
    EXPECT_EQ(list, QStringList({"ann", "bob", "cy"}));

    EXPECT_EQ(m_admin.AddGroup("design"), 0);
    EXPECT_EQ(m_admin.AddGroup("design"), 62);
    EXPECT_EQ(m_admin.SetGroupMembers("design", {"bob", "cy"}, {}), 0);
    EXPECT_EQ(m_admin.GetGroupMembers("design", list, second), 0);
    EXPECT_EQ(list, QStringList({"bob", "cy"}));
    EXPECT_TRUE(second.isEmpty());

    EXPECT_EQ(m_admin.RenameUser("bob", "rob"), 0);
    EXPECT_EQ(m_admin.RenameGroup("design", "build"), 0);
    EXPECT_EQ(m_admin.GetGroups(list), 0);
    EXPECT_EQ(list, QStringList({"build"}));
    EXPECT_EQ(m_admin.GetGroupMembers("build", list, second), 0);
    EXPECT_EQ(list, QStringList({"rob", "cy"}));

    EXPECT_EQ(m_admin.SetAdminUsers(QString(), {"ann", "rob"}), 0);
    EXPECT_EQ(m_admin.GetAdminUsers(QString(), list), 0);
    EXPECT_EQ(list, QStringList({"ann", "rob"}));

    EXPECT_EQ(m_admin.DeleteUser("cy"), 0);
    EXPECT_EQ(m_admin.DeleteGroup("build"), 0);
    EXPECT_EQ(m_admin.GetGroups(list), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(m_admin.GetUsers(list), 0);
    EXPECT_EQ(list, QStringList({"ann", "rob"}));
}
