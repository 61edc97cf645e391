// The admin connection's project, server, vault, catalog and further
// operations against the test vault server on loopback.

#include "model/kestAcadDrawingData.h"
#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCatalogStatus.h"
#include "model/kestCopyProjectInfo.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestFileData.h"
#include "model/kestNotificationInfo.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "model/kestQvOleMappingInfo.h"
#include "model/kestRevisionInfo.h"
#include "model/kestServerInfo.h"
#include "model/kestStatusInfo.h"
#include "model/kestUserInfo.h"
#include "model/kestVaultRepairInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "platform/CMemFile.h"
#include "platform/Socket.h"
#include "protocol/kestAdminConnection.h"
#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Port = TestVaultServer::Port;

class AdminOperationsEndToEnd : public ::testing::Test
{
protected:
    // Each test gets a fresh server and an admin connection logged in as ann. gtest skips the test
    // body after a fatal failure here, so no test runs against a server that failed to start or a
    // login that failed.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        m_server.State().AddUser("ann", "pw");
        m_server.State().AddUser("bob", "pw");
        // Both users are made administrators so the lock and single-user tests can open a second
        // admin connection as bob.
        m_server.State().SetAdminUsers(QString(), {"ann", "bob"});
        // The settings are read, two fields changed and written back whole, so every other global
        // setting keeps the server's value; this happens before Init so the login already sees it.
        TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
        settings.EnableMSSearch = 1;
        settings.CatalogFolder = "catalog";
        m_server.State().SetGlobalSettings(settings);
        // Init reports success as 1, not 0 like most calls here.
        ASSERT_EQ(m_admin.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
    }

    // The mode the server saw in the latest header of the request. Handlers
    // may finish out of order, so the connections are searched by code.
    qint32 modeSeen(qint32 request)
    {
        // Waits until every connection accepted so far has ended and been recorded, so the reply
        // just read cannot outrun the server's record of its header.
        EXPECT_TRUE(m_server.WaitForConnections(Port::Admin, m_server.Accepted(Port::Admin)));
        const QList<TestVaultRecord> records = m_server.Connections(Port::Admin);
        // Walking from the back makes the most recent request with this code win when it was sent
        // more than once.
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            if (it->Header.Request == request)
                return it->Header.Mode;
        }
        // -1 means no recorded connection carried this request code.
        return -1;
    }

    // Follows m_Next from the root, which counts as the first name. The cap of 100 ends the walk
    // if the links ever form a cycle.
    static QStringList chainOf(const kestProjects& root)
    {
        QStringList names;
        for (const kestProjects* p = &root; p && names.size() < 100; p = p->m_Next)
            names << p->m_Name;
        return names;
    }

    TestVaultServer m_server;
    kestAdminConnection m_admin;
};

} // namespace

TEST_F(AdminOperationsEndToEnd, ProjectsAreCreatedReadChangedListedAndDeleted)
{
    kestProjects none;
    // An empty vault answers the project list with 304 rather than 0.
    EXPECT_EQ(m_admin.GetProjects(none), 304);

    kestProjectInfo info;
    info.m_Description = "Parts";
    info.m_Folder = "parts";
    ASSERT_EQ(m_admin.CreateProject("Main", info), 0);
    // Creating an existing name again is refused with 1004.
    EXPECT_EQ(m_admin.CreateProject("Main", info), 1004);
    kestProjectInfo child;
    // A project becomes a child by naming its parent in m_Parent.
    child.m_Parent = "Main";
    ASSERT_EQ(m_admin.CreateProject("Sub", child), 0);

    info.m_Description = "All parts";
    // The same info object is sent again, so m_Folder still carries "parts" and only the
    // description changes.
    EXPECT_EQ(m_admin.SetProjectInfo("Main", info), 0);
    kestProjectInfo read;
    EXPECT_EQ(m_admin.GetProjectInfo("Main", read), 0);
    EXPECT_EQ(read.m_Description, "All parts");
    EXPECT_EQ(read.m_Folder, "parts");
    kestProjectInfo untouched;
    untouched.m_Description = "keep";
    // An unknown project answers 302, and the test checks that the output object keeps what it
    // held before the call.
    EXPECT_EQ(m_admin.GetProjectInfo("Gone", untouched), 302);
    EXPECT_EQ(untouched.m_Description, "keep");

    EXPECT_EQ(m_admin.SetProjectReadAccess("Main", {"ann", "bob"}), 0);
    EXPECT_EQ(m_admin.SetProjectWriteAccess("Main", {"ann"}), 0);
    QStringList readers, writers;
    EXPECT_EQ(m_admin.GetProjectReadAccess("Main", readers), 0);
    EXPECT_EQ(m_admin.GetProjectWriteAccess("Main", writers), 0);
    // Both access lists come back in the order they were set.
    EXPECT_EQ(readers, QStringList({"ann", "bob"}));
    EXPECT_EQ(writers, QStringList({"ann"}));

    kestProjects root;
    EXPECT_EQ(m_admin.GetProjects(root), 0);
    EXPECT_EQ(chainOf(root), QStringList({"Main", "Sub"}));
    // Releases the list GetProjects built under root.
    kestProjects::DeleteList(root);

    // Documents keep a project; the server names them.
    m_server.State().AddDocument("Sub", {"bolt.prt", "A", "ann"});
    kestFileData blockers;
    // The project holding bolt.prt is refused with 301, and the blocking documents come back as
    // rows.
    EXPECT_EQ(m_admin.DeleteProject("Sub", blockers), 301);
    ASSERT_GE(blockers.GetRowCount(), 1);
    QStringList row;
    ASSERT_TRUE(blockers.GetRow(0, row));
    EXPECT_TRUE(row.contains("bolt.prt")) << row.join(",").toStdString();
    // A parent is kept by its children's documents as well.
    kestFileData parentBlockers;
    EXPECT_EQ(m_admin.DeleteProject("Main", parentBlockers), 301);
    EXPECT_TRUE(m_server.State().Projects().contains("Main"));

    ASSERT_EQ(m_admin.CreateProject("Empty", kestProjectInfo()), 0);
    kestFileData noBlockers;
    // A project without documents is deleted with 0, no blocker rows and no trace in the server
    // state.
    EXPECT_EQ(m_admin.DeleteProject("Empty", noBlockers), 0);
    EXPECT_EQ(noBlockers.GetRowCount(), 0);
    EXPECT_FALSE(m_server.State().Projects().contains("Empty"));
}

TEST_F(AdminOperationsEndToEnd, ServerVaultAndCatalog)
{
    kestServerInfo server;
    EXPECT_EQ(m_admin.GetServerInfo(server), 0);
    EXPECT_EQ(server.m_Text1, "Test Vault Server");

    TestVaultRevisionInfo scheme;
    scheme.PrimaryScheme = QStringList{"A", "B", "C"};
    scheme.PrimarySeparator = "-";
    // The scheme is set directly on the server state, so the read below proves the admin request
    // fetches it from the server.
    m_server.State().SetRevisionScheme(scheme);
    kestRevisionInfo revisions;
    EXPECT_EQ(m_admin.GetRevisionInfo(revisions), 0);
    EXPECT_EQ(revisions.m_PrimaryScheme, QStringList({"A", "B", "C"}));
    EXPECT_EQ(revisions.m_PrimarySeparator, "-");

    m_server.State().SetPropertyNames({"Title", "Weight"});
    QStringList names;
    EXPECT_EQ(m_admin.GetPropertyNames(names), 0);
    EXPECT_EQ(names, QStringList({"Title", "Weight"}));

    kestVaultStartupInfo startup;
    startup.m_Enabled = 1;
    startup.m_FirstChoice = 0;
    startup.m_SecondChoice = 1;
    EXPECT_EQ(m_admin.SetVaultStartupInfo(startup), 0);
    kestVaultStartupInfo startupRead;
    EXPECT_EQ(m_admin.GetVaultStartupInfo(startupRead), 0);
    EXPECT_EQ(startupRead.m_Enabled, 1);
    EXPECT_EQ(startupRead.m_SecondChoice, 1);

    // Starting at -1 shows that the query really wrote the flag.
    qint32 on = -1;
    EXPECT_EQ(m_admin.SetServerOptionOn(), 0);
    EXPECT_EQ(m_admin.IsServerOptionOn(on), 0);
    EXPECT_EQ(on, 1);
    // Request 1055 went out with mode 0 in its header while the connection was in its normal mode.
    EXPECT_EQ(modeSeen(1055), 0);
    EXPECT_EQ(m_admin.SetServerOptionOff(), 0);
    EXPECT_EQ(m_admin.IsServerOptionOn(on), 0);
    EXPECT_EQ(on, 0);

    m_server.State().AppendServerLog("started");
    m_server.State().SetEmailReport("report text");
    m_server.State().SetPendingEmail(true);
    qint32 pending = 0;
    // The pending flag comes back as 1 after the server state set it.
    EXPECT_EQ(m_admin.HasPendingEmail(pending), 0);
    EXPECT_EQ(pending, 1);
    CMemFile email;
    EXPECT_EQ(m_admin.GetServerFile("email", &email), 0);
    // The buffer is compared byte for byte over GetLength bytes, so the email file holds exactly
    // the report text with no terminator or padding.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(email.GetBuffer()), qsizetype(email.GetLength())),
              "report text");
    CMemFile log;
    EXPECT_EQ(m_admin.GetServerFile("server", &log), 0);
    // Each server log entry ends in a carriage return and line feed.
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(log.GetBuffer()), qsizetype(log.GetLength()))
                    .contains("started\r\n"));
    EXPECT_EQ(m_admin.ClearServerFile("server"), 0);
    CMemFile cleared;
    EXPECT_EQ(m_admin.GetServerFile("server", &cleared), 0);
    // After clearing, the server log reads back with length 0 and the call still succeeds.
    EXPECT_EQ(cleared.GetLength(), 0);

    kestCatalogStatus catalog;
    // The catalog calls are checked only for their result codes.
    EXPECT_EQ(m_admin.GetCatalogStatus(catalog), 0);
    EXPECT_EQ(m_admin.ResetSearchCatalog(), 0);
    EXPECT_EQ(m_admin.RebuildSearchCatalog(), 0);

    kestVaultRepairInfo repair;
    repair.m_RepairOption3 = 1;
    EXPECT_EQ(m_admin.RepairVault(repair), 0);
    // The server records exactly one repair, carrying the option set on the client.
    ASSERT_EQ(m_server.State().Repairs().size(), 1);
    EXPECT_EQ(m_server.State().Repairs().first().RepairOption3, 1);
}

TEST_F(AdminOperationsEndToEnd, LockAndSingleUserModeFollowTheServer)
{
    // Before any lock the flag reads 0, and request 1031 carries mode 0 even though the connection
    // is in mode 1.
    qint32 flag = -1;
    EXPECT_EQ(m_admin.IsVaultLocked(flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(modeSeen(1031), 0);

    ASSERT_EQ(m_admin.LockVault(), 0);
    // A held lock puts the connection in mode 0.
    EXPECT_EQ(m_admin.GetMode(), 0);
    EXPECT_TRUE(m_server.State().IsVaultLocked());
    EXPECT_EQ(m_admin.IsVaultLocked(flag), 0);
    EXPECT_EQ(flag, 1);
    // Every request carries mode 0 while the lock is held.
    EXPECT_EQ(m_admin.ResetSearchCatalog(), 0);
    EXPECT_EQ(modeSeen(1075), 0);
    // A second administrator's lock is refused; its connection keeps mode 1.
    kestAdminConnection other;
    ASSERT_EQ(other.Init("127.0.0.1", m_server.AdminPort(), "bob", "pw", 3), 1);
    EXPECT_NE(other.LockVault(), 0);
    EXPECT_EQ(other.GetMode(), 1);
    ASSERT_EQ(m_admin.UnlockVault(), 0);
    // Unlocking returns the connection to mode 1 and clears the lock on the server.
    EXPECT_EQ(m_admin.GetMode(), 1);
    EXPECT_FALSE(m_server.State().IsVaultLocked());

    ASSERT_EQ(m_admin.SetSingleUserMode("ann"), 0);
    // Single-user mode also puts the owning connection in mode 0.
    EXPECT_EQ(m_admin.GetMode(), 0);
    EXPECT_EQ(m_admin.IsSingleUserMode(flag), 0);
    EXPECT_EQ(flag, 1);
    QString name;
    EXPECT_EQ(m_admin.GetSingleUserName(name), 0);
    EXPECT_EQ(name, "ann");
    // The status queries answer the other administrator; the rest is refused.
    EXPECT_EQ(other.IsSingleUserMode(flag), 0);
    // The other administrator's change request is refused with 312.
    EXPECT_EQ(other.SetServerOptionOn(), 312);
    kestServerInfo info;
    EXPECT_EQ(m_admin.GetServerInfo(info), 0);
    // Request 1001 carries mode 0 while single-user mode is held.
    EXPECT_EQ(modeSeen(1001), 0);
    ASSERT_EQ(m_admin.ClearSingleUserMode(), 0);
    EXPECT_EQ(m_admin.GetMode(), 1);
    EXPECT_EQ(m_admin.IsSingleUserMode(flag), 0);
    EXPECT_EQ(flag, 0);

    // A refused lock leaves the normal mode.
    m_server.State().InjectError(1021, 7, 1);
    EXPECT_EQ(m_admin.LockVault(), 7);
    EXPECT_EQ(m_admin.GetMode(), 1);
    EXPECT_FALSE(m_server.State().IsVaultLocked());
    EXPECT_EQ(m_admin.GetServerInfo(info), 0);
    // After the refused lock, request 1001 carries mode 1 again, so the failed lock changed
    // nothing on the connection.
    EXPECT_EQ(modeSeen(1001), 1);
}

// A copy's release of this connection's lock is taken in the step that
// decides it. Until the copy's answer the connection's own lock and unlock
// wait, so none reaches the vault between the release and its answer; a
// Cancel ends that wait with nothing sent, and a release the vault refused
// gives the connection its lock back.
TEST_F(AdminOperationsEndToEnd, AReleaseByACopyIsTakenAtOnceAndHoldsBackTheConnectionsOwn)
{
    ASSERT_EQ(m_admin.LockVault(), 0);
    kestAdminConnection copy;
    // The copy logs in with the same details, so its unlock releases the lock m_admin holds.
    copy.CopyLoginFrom(m_admin);
    quint64 changes = m_admin.GetModeChanges();
    // The release is decided against the current change count. The connection drops to mode 1 at
    // once, before any request is sent.
    ASSERT_TRUE(m_admin.BeginModeChangeElsewhere(1, changes));
    EXPECT_EQ(m_admin.GetMode(), 1);
    // The count moved on: a decision made on the old one is stale.
    EXPECT_FALSE(m_admin.BeginModeChangeElsewhere(1, changes));
    EXPECT_FALSE(m_admin.TakeModeGrantedElsewhere(0, changes));

    const int accepted = m_server.Accepted(Port::Admin);
    int cancelled = -1;
    std::thread([&] {
        // The scope's condition turns true once the lock below is queued behind the pending
        // release, and that ends its wait.
        const Socket::WaiterScope cancel([&] { return m_admin.ModeRequestsWaiting() > 0; });
        cancelled = m_admin.LockVault();
    }).join();
    // The cancelled lock returns 41, and no new connection was accepted, so nothing reached the
    // server.
    EXPECT_EQ(cancelled, 41);
    EXPECT_EQ(m_server.Accepted(Port::Admin), accepted);

    int relocked = -1;
    std::thread own([&] { relocked = m_admin.LockVault(); });
    // Polls until the connection's own lock is queued behind the release, so the copy's unlock
    // below is sent while that lock is held back.
    while (m_admin.ModeRequestsWaiting() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(copy.UnlockVault(), 0);
    // The vault is unlocked here, which shows the queued lock has not been sent yet.
    EXPECT_FALSE(m_server.State().IsVaultLocked());
    // Reporting the release as successful lets the queued lock go; it then succeeds and the
    // connection returns to mode 0.
    m_admin.EndModeChangeElsewhere(true);
    own.join();
    EXPECT_EQ(relocked, 0);
    EXPECT_TRUE(m_server.State().IsVaultLocked());
    EXPECT_EQ(m_admin.GetMode(), 0);

    changes = m_admin.GetModeChanges();
    ASSERT_TRUE(m_admin.BeginModeChangeElsewhere(1, changes));
    // The copy's unlock, request 1022, is refused once with 7.
    m_server.State().InjectError(1022, 7, 1);
    EXPECT_EQ(copy.UnlockVault(), 7);
    // Reporting the release as refused gives the connection its lock back: mode 0, with the vault
    // still locked on the server.
    m_admin.EndModeChangeElsewhere(false);
    EXPECT_EQ(m_admin.GetMode(), 0);
    EXPECT_TRUE(m_server.State().IsVaultLocked());
    EXPECT_EQ(m_admin.UnlockVault(), 0);
}

TEST_F(AdminOperationsEndToEnd, FurtherRequestsReachTheServer)
{
    m_server.State().SetServerText("vault 12");
    QString text;
    int error = 0;
    // Request1000 reports success as 1 and passes the server text and error back through its
    // arguments.
    EXPECT_EQ(m_admin.Request1000(text, error), 1);
    EXPECT_EQ(text, "vault 12");
    EXPECT_EQ(error, 0);

    // 1038 stores an object that 1006 reads back; 1066 and 1065 likewise.
    kestVaultStartupInfo stored;
    stored.m_Enabled = 1;
    stored.m_SecondChoice = 5;
    EXPECT_EQ(m_admin.Request1038(stored), 0);
    kestVaultStartupInfo back;
    EXPECT_EQ(m_admin.Request1006(back), 0);
    EXPECT_EQ(back.m_SecondChoice, 5);
    kestVaultRepairInfo repair;
    repair.m_RepairOption2 = 1;
    EXPECT_EQ(m_admin.Request1066(repair), 0);
    kestVaultRepairInfo repairBack;
    EXPECT_EQ(m_admin.Request1065(repairBack), 0);
    EXPECT_EQ(repairBack.m_RepairOption2, 1);

    // Only the requests from 1013 onwards appear in RecordedCalls: 1013, 1071, 1072, 1023, 1032,
    // 1076 and 1500 make the seven entries, in sending order.
    EXPECT_EQ(m_admin.Request1013("a", "b"), 0);
    EXPECT_EQ(m_admin.Request1071("c", "d", 1, 2), 0);
    EXPECT_EQ(m_admin.Request1072("e", "f", 3), 0);
    EXPECT_EQ(m_admin.Request1023(), 0);
    EXPECT_EQ(m_admin.Request1032(), 0);
    EXPECT_EQ(m_admin.Request1076(), 0);
    // Request 1076 carries mode 0 even though no lock is held.
    EXPECT_EQ(modeSeen(1076), 0);
    EXPECT_EQ(m_admin.Request1500(), 0);
    const QList<TestVaultState::RecordedCall> calls = m_server.State().RecordedCalls();
    ASSERT_EQ(calls.size(), 7);
    EXPECT_EQ(calls[0].Strings, QStringList({"a", "b"}));
    EXPECT_EQ(calls[1].Ints, QList<qint32>({1, 2}));
    EXPECT_EQ(calls[2].Strings, QStringList({"e", "f"}));
    EXPECT_EQ(calls[2].Ints, QList<qint32>({3}));
    EXPECT_EQ(calls[6].Request, 1500);
}

TEST_F(AdminOperationsEndToEnd, PositionalRecordsAreStored)
{
    kestUserInfo user;
    user.m_UserName = "bob";
    user.m_DisplayName = "Bob Example";
    user.m_Email = "bob@example.org";
    user.m_IsAdmin = true;
    // SetUserInfo returns an error record, and the code is read from it.
    EXPECT_EQ(m_admin.SetUserInfo(user).GetErrorCode(), 0);
    TestVaultUserInfo stored;
    EXPECT_EQ(m_server.State().GetUserInfo("bob", &stored), 0);
    EXPECT_EQ(stored.DisplayName, "Bob Example");
    EXPECT_EQ(stored.Email, "bob@example.org");

    kestNotificationInfo notify;
    notify.m_CheckInNotify = true;
    EXPECT_EQ(m_admin.SetNotificationInfo(notify), 0);
    // The check-in flag lands in slot 1 of the server's notification flags.
    EXPECT_TRUE(m_server.State().Notifications().Flags[1]);

    kestRevisionInfo scheme;
    scheme.m_PrimaryScheme = QStringList{"1", "2"};
    EXPECT_EQ(m_admin.SetRevisionInfo(scheme), 0);
    EXPECT_EQ(m_server.State().RevisionScheme().PrimaryScheme, QStringList({"1", "2"}));

    // The server's code reaches the caller in the error record.
    kestUserInfo unknown;
    unknown.m_UserName = "nobody";
    // An unknown user name is refused with 23.
    EXPECT_EQ(m_admin.SetUserInfo(unknown).GetErrorCode(), 23);
}

TEST_F(AdminOperationsEndToEnd, ServerFaultsBecomeCodes)
{
    kestServerInfo info;
    // The header block of ann's requests is 46 bytes with its length word.
    m_server.SetFault(Port::Admin, TestVaultFault::closeAfterBytes(46));
    EXPECT_EQ(m_admin.GetServerInfo(info), 45);
    // A reply cut to 6 bytes also gives 45.
    m_server.SetFault(Port::Admin, TestVaultFault::truncateReply(6));
    EXPECT_EQ(m_admin.GetServerInfo(info), 45);
    m_server.SetFault(Port::Admin, TestVaultFault::truncateReply(3));
    // A cut reply to a request that returns an error record gives 40 rather than 45.
    EXPECT_EQ(m_admin.SetUserInfo(kestUserInfo()).GetErrorCode(), 40);
    m_server.ClearFaults();
    m_server.Stop();
    // Once the server stops, each kind of call, including the project list, answers 41.
    EXPECT_EQ(m_admin.GetServerInfo(info), 41);
    EXPECT_EQ(m_admin.SetUserInfo(kestUserInfo()).GetErrorCode(), 41);
    kestProjects root;
    EXPECT_EQ(m_admin.GetProjects(root), 41);
}

TEST_F(AdminOperationsEndToEnd, PositionalRecordsRoundTrip)
{
    kestUserInfo ann;
    // The stale comment is replaced by an empty one, so the read overwrites the whole record, not
    // only the fields the server sends.
    ann.m_Comment = "stale";
    EXPECT_EQ(m_admin.GetUserInfo("ann", ann).GetErrorCode(), 0);
    EXPECT_EQ(ann.m_UserName, "ann");
    EXPECT_TRUE(ann.m_IsAdmin);
    EXPECT_TRUE(ann.m_Comment.isEmpty());
    kestUserInfo nobody;
    EXPECT_EQ(m_admin.GetUserInfo("nobody", nobody).GetErrorCode(), 23);

    kestNotificationInfo notify;
    notify.m_DeleteDocNotify = true;
    notify.m_FormatName = "html";
    EXPECT_EQ(m_admin.SetNotificationInfo(notify), 0);
    kestNotificationInfo notifyBack;
    EXPECT_EQ(m_admin.GetNotificationInfo(notifyBack), 0);
    EXPECT_TRUE(notifyBack.m_DeleteDocNotify);
    EXPECT_EQ(notifyBack.m_FormatName, "html");

    m_server.State().SetQueueReachable(false);
    const kestError queue = m_admin.TestMSMQConnection();
    // An unreachable queue answers 750 with a non-empty message in the error record.
    EXPECT_EQ(queue.GetErrorCode(), 750);
    EXPECT_FALSE(queue.GetErrorMessage().isEmpty());
    m_server.State().SetQueueReachable(true);
    EXPECT_EQ(m_admin.TestMSMQConnection().GetErrorCode(), 0);

    kestCustPropDefsInfo defs;
    defs.AddEntry()->SetName("Title");
    EXPECT_EQ(m_admin.SetCustPropInfo(defs), 0);
    kestCustPropDefsInfo defsBack;
    EXPECT_EQ(m_admin.GetCustPropInfo(defsBack), 0);
    // Both the plain and the alternate readers return the single definition that was stored.
    ASSERT_EQ(defsBack.GetCount(), 1);
    kestCustPropDefsInfo defsAlt;
    EXPECT_EQ(m_admin.GetCustPropInfoAlt(defsAlt), 0);
    EXPECT_EQ(defsAlt.GetCount(), 1);
    EXPECT_EQ(m_admin.SetCustPropInfoAlt(defsBack), 0);

    kestStatusInfo workflow;
    workflow.AddItem()->SetValue("Released");
    EXPECT_EQ(m_admin.SetStatusInfo(workflow), 0);
    kestStatusInfo workflowBack;
    EXPECT_EQ(m_admin.GetStatusInfo(workflowBack), 0);
    EXPECT_EQ(workflowBack.GetItemCount(), 1);

    kestQvOleMappingInfo qv;
    qv.AddMapping("Title", "DESC");
    EXPECT_EQ(m_admin.SetQvMappingInfo(qv).GetErrorCode(), 0);
    kestQvOleMappingInfo ole;
    ole.AddMapping("Weight", "Mass");
    ole.AddMapping("Part", "Number");
    EXPECT_EQ(m_admin.SetOleMappingInfo(ole).GetErrorCode(), 0);
    kestQvOleMappingInfo qvBack, oleBack;
    EXPECT_EQ(m_admin.GetQvMappingInfo(qvBack).GetErrorCode(), 0);
    EXPECT_EQ(m_admin.GetOleMappingInfo(oleBack).GetErrorCode(), 0);
    // The two mapping sets are stored apart: 1 and 2 entries come back, so neither write replaced
    // the other.
    EXPECT_EQ(qvBack.GetCount(), 1);
    EXPECT_EQ(oleBack.GetCount(), 2);

    kestAcadDrawingDataMap drawings;
    auto* drawing = new kestAcadDrawingData();
    drawing->SetBlockName("TITLE");
    drawings.Add(drawing);
    kestAcadTitleBlockOptions options;
    options.m_DefaultSearch = 1;
    EXPECT_EQ(m_admin.SetAcadDrawingInfo(drawings, options).GetErrorCode(), 0);
    kestAcadDrawingDataMap drawingsBack;
    kestAcadTitleBlockOptions optionsBack;
    EXPECT_EQ(m_admin.GetAcadDrawingInfo(drawingsBack, optionsBack).GetErrorCode(), 0);
    // The title block option set with the drawing data reads back from the server.
    EXPECT_EQ(optionsBack.m_DefaultSearch, 1);

    m_server.State().SetUnusedDocs({{"a.tvrprt", "Toolbox", "1"}, {"b.tvrprt", "Toolbox", "2"}});
    kestUnusedNonRevManagedDocsInfo unused;
    EXPECT_EQ(m_admin.GetUnusedNonRevManagedDocsInfo(unused).GetErrorCode(), 0);
    // Each unused document set on the server comes back as one row.
    EXPECT_EQ(unused.GetRowCount(), 2);
}

TEST_F(AdminOperationsEndToEnd, RevisionsAreListedDeletedAndRestored)
{
    ASSERT_EQ(m_admin.CreateProject("P", kestProjectInfo()), 0);
    TestVaultDocument d;
    d.Name = "d.prt";
    d.Project = "P";
    d.Owner = "ann";
    for (const char* name : {"A", "B"}) {
        TestVaultRevision rev;
        rev.Record.Rev = name;
        // 90061 seconds is 86400 + 3600 + 60 + 1, which the listing shows as "1:1:1:1".
        rev.SavedTime = 90061; // one day, one hour, one minute and one second
        d.Revisions.append(rev);
    }
    ASSERT_EQ(m_server.State().Documents().AddDocument(d), 0);
    kestDeleteRevInfo info;
    info.m_Project = "P";
    EXPECT_EQ(m_admin.GetRevData(info).GetErrorCode(), 0);
    // Fifteen fields: the two leading ones with the project first, five for the document (name,
    // project, owner, an empty field and the revision count "2"), and four for each of the two
    // revisions (name, "1", time and state).
    ASSERT_EQ(info.m_ArchiveData.size(), 2 + 5 + 2 * 4);
    EXPECT_EQ(info.m_ArchiveData[0], "P");
    EXPECT_EQ(info.m_ArchiveData.mid(2), QStringList({"d.prt", "P", "ann", "", "2", "A", "1", "1:1:1:1",
                                                      "ACTIVE", "B", "1", "1:1:1:1", "ACTIVE"}));

    // The delete request lists the document, a count and that many revision names.
    info.m_ArchiveData = QStringList{"d.prt", "1", "A"};
    EXPECT_EQ(m_admin.DeleteRev(info).GetErrorCode(), 0);
    info.m_ArchiveData = QStringList{"d.prt", "1", "gone"};
    // An unknown revision name answers 340.
    EXPECT_EQ(m_admin.DeleteRev(info).GetErrorCode(), 340);
    info.m_ArchiveData = QStringList{"d.prt", "2", "B"};
    // A count of 2 with only one name left after it is refused with 13.
    EXPECT_EQ(m_admin.DeleteRev(info).GetErrorCode(), 13) << "a batch cut short";
    EXPECT_EQ(m_admin.GetRevData(info).GetErrorCode(), 0);
    const QString folder = TestVaultDocuments::ArchiveFolder(QString(), "d.prt", "A");
    // From index 7, the deleted A follows B, as RESTORABLE, with its archive folder as an extra
    // fifth field.
    EXPECT_EQ(info.m_ArchiveData.mid(7),
              QStringList({"B", "1", "1:1:1:1", "ACTIVE", "A", "1", "1:1:1:1", "RESTORABLE", folder}));
    EXPECT_TRUE(info.m_RestoreData.isEmpty());

    m_server.State().Documents().SetMissingDirectories({folder});
    EXPECT_EQ(m_admin.GetRevData(info).GetErrorCode(), 0);
    // With its archive folder missing, A's state at index 14 (2 + 5 + 4 + 3) reads ARCHIVED.
    EXPECT_EQ(info.m_ArchiveData.value(14), "ARCHIVED");
    info.m_ArchiveData.clear();
    info.m_RestoreData = QStringList{"d.prt", "1", "A"};
    info.m_MissingDirs = QStringList{"stale"};
    // The restore succeeds but replaces m_MissingDirs with the folder it could not find, so the
    // stale entry is gone.
    EXPECT_EQ(m_admin.RestoreRev(info).GetErrorCode(), 0);
    EXPECT_EQ(info.m_MissingDirs, QStringList({folder}));
    m_server.State().Documents().SetMissingDirectories({});
    info.m_RestoreData = QStringList{"d.prt", "1", "A"};
    EXPECT_EQ(m_admin.RestoreRev(info).GetErrorCode(), 0);
    EXPECT_TRUE(info.m_MissingDirs.isEmpty());
    TestVaultDocument back;
    ASSERT_TRUE(m_server.State().Documents().FindDocument("d.prt", &back));
    ASSERT_EQ(back.Revisions.size(), 2);
    // Once the folder is present again the restore leaves no missing folders, and A returns to
    // index 0.
    EXPECT_EQ(back.Revisions[0].Name(), "A") << "back in its old place";

    // A copy of a document into the project.
    ASSERT_EQ(m_admin.CreateProject("Q", kestProjectInfo()), 0);
    kestCopyProjectInfo copy;
    copy.SetUser("ann");
    kestCopyDocInfo* doc = copy.AddDoc();
    doc->m_OldDoc = "d.prt";
    doc->m_OldRev = "B";
    doc->m_NewDoc = "e.prt";
    doc->m_NewProject = "Q";
    EXPECT_EQ(m_admin.CopyProject(copy).GetErrorCode(), 0);
    // The server copies after answering.
    m_server.State().CopyJob().WaitUntilIdle();
    kestFileData blockers;
    EXPECT_EQ(m_admin.DeleteProject("Q", blockers), 301);
    QStringList row;
    ASSERT_TRUE(blockers.GetRow(0, row));
    // The copy is proven by Q now being blocked from deletion by the new e.prt.
    EXPECT_TRUE(row.contains("e.prt"));
}
