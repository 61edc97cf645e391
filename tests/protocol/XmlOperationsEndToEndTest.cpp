// The request port's positional operations against the test vault on
// loopback: what one request changes, a later one reads back, and both ports
// see the same documents.

#include "model/kestAcadDrawingData.h"
#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCopyProjectInfo.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestDocumentSummary.h"
#include "model/kestFileData.h"
#include "model/kestPropertyInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "model/kestRevisionInfo.h"
#include "model/kestStatusInfo.h"
#include "model/kestStatusSet.h"
#include "model/kestUserInfo.h"
#include "model/kestVaultStatusInfo.h"
#include "protocol/XMLStore.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"
#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultServer.h"

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Port = TestVaultServer::Port;

// The codes the test server answers with for a document or an item it cannot find; results are
// compared against them.
constexpr int kUnknownDocument = TestVaultDocuments::kUnknownDocument;
constexpr int kUnknownItem = TestVaultDocuments::kUnknownItem;

// The answer the where-used question reads: the error, then the documents.
class WhereUsedResponse : public kestResponseInfo
{
public:
    // Reads the base error first; if that read fails it returns 0 and the document list is not
    // read.
    int Read(XMLStore& store) override
    {
        if (!kestResponseInfo::Read(store))
            return 0;
        store.ReadArray("Array", m_docs);
        return 1;
    }
    QStringList m_docs;
};

// The answer to the access question: the error, the access value, the owner.
class DocAccessResponse : public kestResponseInfo
{
public:
    // Follows the order of the reply: base error, then the access value as an int, then the owner
    // as a string.
    int Read(XMLStore& store) override
    {
        if (!kestResponseInfo::Read(store))
            return 0;
        m_access = store.ReadInt("Access");
        m_owner = store.ReadString("Owner");
        return 1;
    }
    qint32 m_access = -1;
    QString m_owner;
};

// Builds one revision: a Description property on the revision and one Default configuration with
// quantity 1 and a Material property. Both carry the revision name, so a result such as Hex bolt B
// or Steel A shows which revision answered.
TestVaultRevision Revision(const QString& name, const QString& status, qint32 stamp, qint32 cadVersion)
{
    TestVaultRevision rev;
    rev.Record.Rev = name;
    rev.Record.Properties = {{"Description", "Hex bolt " + name}};
    TestVaultConfig config;
    config.Name = "Default";
    config.Quantity = 1;
    config.Properties = TestVaultPropertyList{{"Material", "Steel " + name}};
    rev.Record.Configs.push_back(config);
    rev.Status = status;
    rev.UpdateStamp = stamp;
    rev.TavrinVersion = cadVersion;
    return rev;
}

class XmlOperationsEndToEnd : public ::testing::Test
{
protected:
    // Two users with ann the only administrator, group Design holding both and the nested group
    // Checkers, two statuses, and Fasteners below Mech.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        TestVaultState& s = m_server.State();
        s.AddUser("ann", "pw");
        s.AddUser("bob", "pw");
        s.SetAdminUsers(QString(), {"ann"});
        s.AddGroup("Design");
        s.SetGroupMembers("Design", {"ann", "bob"}, {"Checkers"});
        s.AddStatus("Work in Progress");
        s.AddStatus("Released");
        s.AddProject("Mech");
        TestVaultProjectInfo fasteners;
        fasteners.Parent = "Mech";
        fasteners.Description = "Bolts and nuts";
        ASSERT_EQ(s.CreateProject("Fasteners", fasteners), 0);

        TestVaultDocument bolt;
        bolt.Name = "bolt.prt";
        // The project is given as its full path; GetDocFullPath later returns that path with the
        // name appended.
        bolt.Project = "Mech\\Fasteners";
        bolt.Owner = "ann";
        bolt.Number = "B-8";
        // A is Released with stamp 3 and version 4000; B is Work in Progress with stamp 7 and
        // version 5000 and is the latest. Only A gets viewer bytes and an associated pdf.
        bolt.Revisions = {Revision("A", "Released", 3, 4000), Revision("B", "Work in Progress", 7, 5000)};
        bolt.Revisions[0].ViewerData = "viewer bytes of A";
        bolt.Revisions[0].AssociatedExtensions = {"pdf"};
        ASSERT_EQ(s.Documents().AddDocument(bolt), 0);

        TestVaultDocument frame;
        frame.Name = "frame.asm";
        frame.Project = "Mech";
        frame.Owner = "bob";
        frame.Revisions = {Revision("A", "Work in Progress", 1, 5000)};
        TestVaultItem part;
        part.Name = "bolt.prt";
        part.Rev = "B";
        // frame.asm's Default configuration lists bolt.prt revision B under Ref, so bolt.prt is
        // used and not top level.
        frame.Revisions[0].Record.Configs[0].Lists[TestVaultConfig::Ref] = TestVaultItemList{part};
        ASSERT_EQ(s.Documents().AddDocument(frame), 0);

        // The request connection's Init returns bool; the admin connection's Init returns 1 on
        // success.
        ASSERT_TRUE(m_conn.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
        ASSERT_EQ(m_admin.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
    }

    // The request-port connections that have ended since the last clear.
    QList<TestVaultRecord> requests(int count)
    {
        // The list since the last ClearConnections may hold more than count records; callers that
        // want the latest one take last().
        EXPECT_TRUE(m_server.WaitForConnections(Port::Request, count));
        return m_server.Connections(Port::Request);
    }

    TestVaultServer m_server;
    kestConnection m_conn;
    kestAdminConnection m_admin;
};

} // namespace

TEST_F(XmlOperationsEndToEnd, DocumentQueriesAnswerFromTheVaultsDocuments)
{
    int code = -1;
    kestDocumentSummary summary;
    // Asked as BOLT.prt, the summary returns the vault's spelling, bolt.prt, so names match
    // regardless of case.
    ASSERT_TRUE(m_conn.GetDocumentSummary("BOLT.prt", "Mech", &summary, code));
    EXPECT_EQ(summary.m_DocName, "bolt.prt");
    EXPECT_EQ(summary.m_CurrentRevision, "B");
    EXPECT_EQ(summary.m_Number, "B-8");
    EXPECT_EQ(summary.m_ProjectDescription, "Bolts and nuts") << "the admin port's project record";
    EXPECT_EQ(summary.m_StatusPropertyValue, "Work in Progress");
    EXPECT_EQ(m_conn.GetProject(), "Mech");
    // The project passed to GetDocumentSummary is kept by the connection and sent in that
    // request's header.
    EXPECT_EQ(requests(1).last().Header.Project, "Mech") << "the project travels in the header";

    kestDocumentInfo2 info;
    ASSERT_TRUE(m_conn.GetDocumentInfo("bolt.prt", &info, code));
    QStringList names;
    info.GetRevisionNames(names);
    EXPECT_EQ(names, QStringList({"A", "B"}));
    EXPECT_EQ(info.GetOwner(), "ann");
    kestDocumentInfo2 latest;
    // The latest-only form returns just revision B.
    ASSERT_TRUE(m_conn.GetDocumentInfo("bolt.prt", true, &latest, code));
    EXPECT_EQ(latest.GetLastRevisionName(), "B");
    EXPECT_EQ(latest.GetRevisionCount(), 1);

    kestPropertyInfo configProps;
    ASSERT_EQ(m_conn.GetPropertyInfo("bolt.prt", "A", "Default", &configProps).GetCode(), 0);
    EXPECT_EQ(configProps.GetValue("Material"), "Steel A");
    kestPropertyInfo revProps;
    // Empty revision and configuration read the latest revision's own properties, hence Hex bolt
    // B.
    ASSERT_EQ(m_conn.GetPropertyInfo("bolt.prt", "", "", &revProps).GetCode(), 0);
    EXPECT_EQ(revProps.GetValue("Description"), "Hex bolt B");
    EXPECT_EQ(m_conn.GetPropertyInfo("bolt.prt", "A", "Other", &revProps).GetCode(), kUnknownItem);

    kestDocRevInfo2 rev;
    // Lower-case a still finds revision A.
    ASSERT_EQ(m_conn.GetDocumentRevInfo("bolt.prt", "a", &rev), 0);
    EXPECT_EQ(rev.GetRev(), "A");

    bool flag = false;
    EXPECT_EQ(m_conn.IsTopLevel("frame.asm", flag).GetCode(), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(m_conn.IsTopLevel("bolt.prt", flag).GetCode(), 0);
    EXPECT_FALSE(flag) << "the frame uses it";

    int value = 0;
    EXPECT_EQ(m_conn.GetUpdateStamp("bolt.prt", "A", value).GetCode(), 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(m_conn.GetTavrinVersion("bolt.prt", "B", value).GetCode(), 0);
    EXPECT_EQ(value, 5000);
    // A.2 gives level 2 with the flag false; WIP sets the flag.
    EXPECT_EQ(m_conn.GetRevisionLevel("A.2", value, flag).GetCode(), 0);
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(flag);
    EXPECT_EQ(m_conn.GetRevisionLevel("WIP", value, flag).GetCode(), 0);
    EXPECT_TRUE(flag);

    QString text;
    EXPECT_EQ(m_conn.GetDocStatus("bolt.prt", "A", text, flag).GetCode(), 0);
    EXPECT_EQ(text, "Released");
    EXPECT_FALSE(flag);
    // An unknown document is no error: the status is the first in the vault's list, and the flag
    // comes back true.
    EXPECT_EQ(m_conn.GetDocStatus("new.prt", "", text, flag).GetCode(), 0) << "no error travels";
    EXPECT_EQ(text, "Work in Progress");
    EXPECT_TRUE(flag);

    WhereUsedResponse whereUsed;
    EXPECT_TRUE(m_conn.GetWhereUsed("bolt.prt", "", "Mech", &whereUsed));
    EXPECT_EQ(whereUsed.m_docs, QStringList{"frame.asm"});
    DocAccessResponse access;
    EXPECT_TRUE(m_conn.GetDocAccessInfo("bolt.prt", &access));
    // For ann, who owns the document, the server gives access value 3.
    EXPECT_EQ(access.m_access, 3);
    EXPECT_EQ(access.m_owner, "ann");

    EXPECT_EQ(m_conn.GetDocFullPath("bolt.prt", text, {}).GetCode(), 0);
    EXPECT_EQ(text, "Mech\\Fasteners\\bolt.prt");
    // Mech is in the hidden list and is an ancestor of Fasteners, so the path comes back empty
    // with code 0.
    EXPECT_EQ(m_conn.GetDocFullPath("bolt.prt", text, {"Other", "Mech"}).GetCode(), 0);
    EXPECT_EQ(text, "") << "a document below a hidden project has no path";
}

TEST_F(XmlOperationsEndToEnd, ADocumentPathReplyMissingShortOrEmptyIs40)
{
    // The body reply of the path: its length, then the text alone.
    const int whole = 4 + 8 + 2 * int(QStringLiteral("Mech\\Fasteners\\bolt.prt").size());
    // Mech\Fasteners\bolt.prt has 23 characters, so whole is 4 + 8 + 46 = 58 bytes: the block
    // length, the text's marker and count, then UTF-16.
    const struct
    {
        const char* name;
        TestVaultFault fault;
    } cases[] = {
        {"no body reply", TestVaultFault::sendInstead({}, 1)},
        {"an empty body block", TestVaultFault::sendInstead(QByteArray(4, '\0'), 1)},
        {"a body block cut off", TestVaultFault::truncateReply(whole - 2, 1)},
        {"a body block without the text", TestVaultFault::truncateReply(4, 1)},
        {"a header reply cut off", TestVaultFault::truncateReply(8, 0)},
    };
    // Reply index 1 is the body reply and 0 the header reply. Truncating to whole - 2 drops the
    // last character, and truncating to 4 leaves only the block length. Each kind of damage must
    // give 40.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetFault(Port::Request, c.fault);
        QString path = QStringLiteral("unchanged");
        EXPECT_EQ(m_conn.GetDocFullPath("bolt.prt", path, {}).GetCode(), 40);
        // Cleared inside the loop so each damage touches only its own case, and the last call
        // below gets a whole reply.
        m_server.ClearFaults();
    }
    QString path;
    EXPECT_EQ(m_conn.GetDocFullPath("bolt.prt", path, {}).GetCode(), 0);
    EXPECT_EQ(path, "Mech\\Fasteners\\bolt.prt");
}

TEST_F(XmlOperationsEndToEnd, AnUnknownDocumentIsTheServersCodeForEveryQuestion)
{
    int code = -1;
    bool flag = false;
    int value = 0;
    QString text;
    QByteArray bytes;
    qint32 size = 0;
    const struct
    {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"document",
         [&] {
             kestDocumentInfo2 info;
             m_conn.GetDocumentInfo("ghost.prt", &info, code);
             return code;
         }},
        {"properties",
         [&] {
             kestPropertyInfo info;
             return m_conn.GetPropertyInfo("ghost.prt", "A", "", &info).GetCode();
         }},
        {"revision record",
         [&] {
             kestDocRevInfo2 rev;
             return m_conn.GetDocumentRevInfo("ghost.prt", "A", &rev);
         }},
        {"top level", [&] { return m_conn.IsTopLevel("ghost.prt", flag).GetCode(); }},
        {"update stamp", [&] { return m_conn.GetUpdateStamp("ghost.prt", "A", value).GetCode(); }},
        {"CAD version", [&] { return m_conn.GetTavrinVersion("ghost.prt", "A", value).GetCode(); }},
        {"where used",
         [&] {
             WhereUsedResponse response;
             m_conn.GetWhereUsed("ghost.prt", "A", "", &response);
             return response.GetErrorCode();
         }},
        {"associated file",
         [&] {
             m_conn.GetHasAssociatedFile("ghost.prt", "pdf", "A", flag, code);
             return code;
         }},
        {"viewer file",
         [&] {
             m_conn.GetPXVFile("ghost.prt", "A", bytes, size, code);
             return code;
         }},
        {"viewer file 2",
         [&] {
             m_conn.GetPXVFile2("ghost.prt", "A", bytes, size, code);
             return code;
         }},
        {"rename",
         [&] {
             // RenameDoc takes the new name by reference, so it is reset before each call.
             text = "x.prt";
             return m_conn.RenameDoc("", "ghost.prt", text).GetCode();
         }},
        {"ownership", [&] { return m_conn.SetOwnership("ghost.prt", "bob").GetCode(); }},
        {"attach", [&] { return m_conn.AddAttachment("ghost.prt", {"bolt.prt"}).GetCode(); }},
        {"rollback",
         [&] {
             m_conn.RollbackToRev("", "ghost.prt", "A", code);
             return code;
         }},
    };
    // Every question about ghost.prt, whether it reads or changes something, must give
    // kUnknownDocument; calls that report through a code out-parameter return that value.
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), kUnknownDocument) << c.name;
}

TEST_F(XmlOperationsEndToEnd, DocumentInfoIsAskedOnceMoreOn48)
{
    struct Case
    {
        int times48;
        bool ok;
        int code;
    };
    // Request 60 fails with 48 once, then twice. After one failure, a single repeat succeeds;
    // after two, the call returns false with 48 and no revision.
    for (const Case& c : {Case{1, true, 0}, Case{2, false, 48}}) {
        m_server.ClearConnections();
        m_server.State().InjectError(60, 48, c.times48);
        kestDocumentInfo2 info;
        int code = -1;
        EXPECT_EQ(m_conn.GetDocumentInfo("bolt.prt", true, &info, code), c.ok) << c.times48;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(info.GetRevisionCount(), c.ok ? 1 : 0);
        const QList<TestVaultRecord> records = requests(2);
        // Two records in both cases show the client repeats only once.
        ASSERT_EQ(records.size(), 2) << "exactly one repeat, whatever its answer";
        // Equal received bytes show the repeat resends the same request unchanged.
        EXPECT_EQ(records[0].Received, records[1].Received) << "the repeat is the same request";
        m_server.State().ClearInjectedErrors();
    }
}

TEST_F(XmlOperationsEndToEnd, AssociatedFileQuestionIsTrimmedOrRefusedBeforeConnecting)
{
    const struct
    {
        const char* doc;
        const char* ext;
        const char* rev;
        int code;
        bool has;
    } cases[] = {
        // The server knows no padded names, so a found file shows the trimming.
        {"  bolt.prt ", " pdf\t", " A ", 0, true},
        {"bolt.prt", "dwg", "A", 0, false},
        {"bolt.prt", "pdf", "B", 0, false},
        {"bolt.prt", "pdf", "   ", 13, false},
        {" ", "pdf", "A", 13, false},
        {"bolt.prt", "", "A", 13, false},
    };
    int connections = 0;
    for (const auto& c : cases) {
        // has starts opposite to the expected answer, so the check proves the call wrote it.
        bool has = !c.has;
        int code = -1;
        EXPECT_EQ(m_conn.GetHasAssociatedFile(c.doc, c.ext, c.rev, has, code), c.code == 0) << c.doc << c.ext;
        EXPECT_EQ(code, c.code) << c.doc << c.ext << c.rev;
        EXPECT_EQ(has, c.has) << c.doc << c.ext << c.rev;
        // Only cases answered by the server add a connection; a 13 comes back without connecting.
        connections += c.code == 13 ? 0 : 1;
        EXPECT_EQ(m_server.Accepted(Port::Request), connections) << "a refusal sends nothing";
    }
    // Request 129 fails once with 5; the call returns false.
    m_server.State().InjectError(129, 5, 1);
    bool has = true;
    int code = -1;
    EXPECT_FALSE(m_conn.GetHasAssociatedFile("bolt.prt", "pdf", "A", has, code));
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(has) << "a failed answer says no";
}

TEST_F(XmlOperationsEndToEnd, GroupListsAfterSuccessAndFailure)
{
    // The stale entry shows that a successful call replaces the list.
    QStringList groups{"stale"};
    EXPECT_EQ(m_conn.GetGroups(groups).GetCode(), 0);
    EXPECT_EQ(groups, QStringList{"Design"});
    m_server.State().InjectError(74, 5, 1);
    EXPECT_EQ(m_conn.GetGroups(groups).GetCode(), 5);
    EXPECT_TRUE(groups.isEmpty()) << "a failed answer empties the list";

    QStringList users{"stale"};
    QStringList nested{"stale"};
    // Lower-case design finds Design; its members come back in users and its nested group in
    // nested.
    EXPECT_EQ(m_conn.GetGroupUsers("design", users, nested).GetCode(), 0);
    EXPECT_EQ(users, QStringList({"ann", "bob"}));
    EXPECT_EQ(nested, QStringList{"Checkers"});
    EXPECT_EQ(m_conn.GetGroupUsers("Nobody", users, nested).GetCode(), TestVaultState::kUnknownGroup);
    EXPECT_EQ(users, QStringList({"ann", "bob"})) << "members are copied only on success";
    EXPECT_EQ(nested, QStringList{"Checkers"});
    // An empty group name gets 13.
    EXPECT_EQ(m_conn.GetGroupUsers("", users, nested).GetCode(), 13);
}

TEST_F(XmlOperationsEndToEnd, TheServersMessageNeverReachesTheCaller)
{
    constexpr int kQueue = TestVaultState::kQueueUnreachable;
    const QString message = TestVaultReplies::MessageFor(kQueue);
    ASSERT_FALSE(message.isEmpty());
    QStringList list;
    int mode = 0;
    bool flag = false;
    kestUserInfo user;
    const struct
    {
        int request;
        std::function<kestError()> call;
    } cases[] = {
        {74, [&] { return m_conn.GetGroups(list); }},
        {81, [&] { return m_conn.GetTreeUpdateMode(mode); }},
        {86, [&] { return m_conn.CanVaultUseDirectory("/srv", flag); }},
        {47, [&] { return m_conn.GetUserInfo("bob", &user); }},
        {100, [&] { return m_conn.SetOwnership("bolt.prt", "bob"); }},
    };
    // The server's message as raw UTF-16 bytes, in the form the test looks for in what the server
    // sent.
    const QByteArray wide(reinterpret_cast<const char*>(message.utf16()), message.size() * 2);
    for (const auto& c : cases) {
        m_server.ClearConnections();
        m_server.State().InjectError(c.request, kQueue, 1);
        const kestError error = c.call();
        // Each call must return the injected code with an empty message, although the sent bytes
        // carry the text. In VaultValuesAndProgress, by contrast, a status record's own error
        // keeps its text.
        EXPECT_EQ(error.GetErrorCode(), kQueue) << c.request;
        EXPECT_TRUE(error.GetErrorMessage().isEmpty()) << c.request;
        EXPECT_TRUE(requests(1).last().Sent.contains(wide)) << c.request << ": the server did send its text";
    }
}

TEST_F(XmlOperationsEndToEnd, RevisionsDeletedRestoredAndRolledBack)
{
    kestDeleteRevInfo del;
    del.m_Project = "Mech\\Fasteners";
    del.m_Doc = "bolt.prt";
    del.m_Revs = {"A"};
    // Deleting A leaves B as the only revision.
    EXPECT_EQ(m_conn.DeleteRev(&del).GetCode(), 0);
    kestDocumentInfo2 info;
    int code = -1;
    ASSERT_TRUE(m_conn.GetDocumentInfo("bolt.prt", &info, code));
    EXPECT_EQ(info.GetRevisionCount(), 1);
    del.m_Revs = {"B"};
    EXPECT_EQ(m_conn.DeleteRev(&del).GetCode(), TestVaultDocuments::kDocumentInUse)
        << "the last revision stays";

    // An archive folder that is gone keeps its revision archived and is reported.
    const QString folder = TestVaultDocuments::ArchiveFolder(QString(), "bolt.prt", "A");
    // With A's archive folder marked missing, the restore lists that folder in m_MissingDirs.
    m_server.State().Documents().SetMissingDirectories({folder});
    kestDeleteRevInfo restore;
    // The restore names the project by its short name, Fasteners, where DeleteRev used the full
    // path.
    restore.m_Project = "Fasteners";
    restore.m_Doc = "bolt.prt";
    restore.m_Revs = {"A"};
    restore.m_MissingDirs = {"stale"};
    EXPECT_EQ(m_conn.RestoreRev(&restore).GetCode(), 0);
    EXPECT_EQ(restore.m_MissingDirs, QStringList{folder}) << "replaced by the server's list";
    m_server.State().Documents().SetMissingDirectories({});
    // Once the folder is back, the same restore succeeds and returns an empty list.
    EXPECT_EQ(m_conn.RestoreRev(&restore).GetCode(), 0);
    EXPECT_TRUE(restore.m_MissingDirs.isEmpty()) << "replaced by an empty list too";
    kestDocumentInfo2 back;
    ASSERT_TRUE(m_conn.GetDocumentInfo("bolt.prt", &back, code));
    QStringList names;
    back.GetRevisionNames(names);
    EXPECT_EQ(names, QStringList({"A", "B"})) << "restored to its old place";

    // A refused restore still replaces the list, with the server's empty one.
    restore.m_MissingDirs = {"stale"};
    // With A already back in place, restoring it again is refused as kUnknownRevision.
    EXPECT_EQ(m_conn.RestoreRev(&restore).GetCode(), TestVaultDocuments::kUnknownRevision);
    EXPECT_TRUE(restore.m_MissingDirs.isEmpty());

    EXPECT_FALSE(m_conn.RollbackToRev("Mech\\Fasteners", "bolt.prt", "C", code));
    EXPECT_EQ(code, TestVaultDocuments::kUnknownRevision);
    // Rolling back to A removes B, leaving one revision, A.
    EXPECT_TRUE(m_conn.RollbackToRev("Mech\\Fasteners", "bolt.prt", "A", code));
    EXPECT_EQ(code, 0);
    kestDocumentInfo2 rolled;
    ASSERT_TRUE(m_conn.GetDocumentInfo("bolt.prt", &rolled, code));
    EXPECT_EQ(rolled.GetLastRevisionName(), "A");
    EXPECT_EQ(rolled.GetRevisionCount(), 1);
}

TEST_F(XmlOperationsEndToEnd, DocumentChangesAreSeenByLaterQuestions)
{
    QString newName = "  screw.prt ";
    EXPECT_EQ(m_conn.RenameDoc("Mech\\Fasteners", "bolt.prt", newName).GetCode(), 0);
    EXPECT_EQ(newName, "screw.prt") << "trimmed in the caller's string";
    kestDocumentSummary summary;
    int code = -1;
    // The old name is a new document's now: no project, no modified date.
    ASSERT_TRUE(m_conn.GetDocumentSummary("bolt.prt", "", &summary, code));
    EXPECT_TRUE(summary.m_Project.isEmpty());
    EXPECT_TRUE(summary.m_ModifiedDateTime.isEmpty());
    ASSERT_TRUE(m_conn.GetDocumentSummary("screw.prt", "", &summary, code));
    newName = "frame.asm";
    // frame.asm exists, so renaming onto it is refused.
    EXPECT_EQ(m_conn.RenameDoc("", "screw.prt", newName).GetCode(), TestVaultDocuments::kDocumentExists);

    EXPECT_EQ(m_conn.SetOwnership("screw.prt", "ghost").GetCode(), TestVaultState::kUnknownUser);
    // BOB matches bob, and the summary then shows the vault's spelling.
    EXPECT_EQ(m_conn.SetOwnership("screw.prt", "BOB").GetCode(), 0);
    ASSERT_TRUE(m_conn.GetDocumentSummary("screw.prt", "", &summary, code));
    EXPECT_EQ(summary.m_Owner, "bob") << "the vault's spelling";

    // Two documents, one configuration and two times; screw.prt gets the first time, 1234567.
    EXPECT_EQ(m_conn.SetForwardDocsCreatedTime({"screw.prt", "frame.asm"}, {"Default"}, {1234567, 7654321})
                  .GetCode(),
              0);
    ASSERT_TRUE(m_conn.GetDocumentSummary("screw.prt", "", &summary, code));
    EXPECT_EQ(summary.m_CreatedTime, 1234567);

    // Attaching screw.prt to frame.asm puts screw.prt into frame.asm's own Attachments, as the
    // server state shows.
    EXPECT_EQ(m_conn.AddAttachment("screw.prt", {"frame.asm"}).GetCode(), 0);
    TestVaultDocument frame;
    ASSERT_TRUE(m_server.State().Documents().FindDocument("frame.asm", &frame));
    EXPECT_EQ(frame.Attachments, QStringList{"screw.prt"});
    // An empty target list gets 13 without anything being sent.
    EXPECT_EQ(m_conn.AddAttachment("screw.prt", {}).GetCode(), 13) << "refused before sending";
    EXPECT_EQ(m_conn.RemoveAttachment("screw.prt", "frame.asm").GetCode(), 0);
    // The link is gone after the first removal, so the second gets kUnknownItem.
    EXPECT_EQ(m_conn.RemoveAttachment("screw.prt", "frame.asm").GetCode(), kUnknownItem);

    // The history names who did what, in order.
    kestDocumentInfo2 info;
    ASSERT_TRUE(m_conn.GetDocumentInfo("screw.prt", &info, code));
    QStringList actions;
    info.GetHistoryInfo()->ResetIterator();
    // Only the rename and the ownership change appear; no other call above adds an entry to
    // screw.prt's history.
    while (kestHistoryEntry* entry = info.GetHistoryInfo()->GetNext()) {
        EXPECT_EQ(entry->GetUser(), "ann");
        actions.append(entry->GetAction() + ": " + entry->GetNote());
    }
    EXPECT_EQ(actions, QStringList({"Renamed: bolt.prt", "Ownership changed: bob"}));
}

TEST_F(XmlOperationsEndToEnd, AWorkflowSavedOnTheAdminPortGovernsTheRequestPort)
{
    kestStatusInfo saved;
    saved.AddItem()->SetValue("Draft");
    saved.AddItem()->SetValue("Approved");
    saved.SetSpecificUser("bob");
    // Saved on the admin port, Draft and Approved replace the statuses seeded in SetUp, as the
    // refusal of Released below shows.
    ASSERT_EQ(m_admin.SetStatusInfo(saved), 0);

    kestStatusInfo read;
    int code = -1;
    ASSERT_TRUE(m_conn.GetStatusInfo(&read, code));
    EXPECT_EQ(read.GetItemCount(), 2);
    // FindItem matches approved to Approved regardless of case.
    EXPECT_NE(read.FindItem("approved"), nullptr);
    EXPECT_EQ(read.GetSpecificUser(), "bob");

    kestStatusSet set;
    set.AddItem("bolt.prt", "B", "Approved", 0);
    // Setting B to Approved changes what GetDocStatus reads next.
    EXPECT_TRUE(m_conn.SetStatusSet(&set, code));
    QString status;
    bool isNew = true;
    EXPECT_EQ(m_conn.GetDocStatus("bolt.prt", "B", status, isNew).GetCode(), 0);
    EXPECT_EQ(status, "Approved");
    kestStatusSet unknown;
    unknown.AddItem("bolt.prt", "B", "Released", 0);
    EXPECT_FALSE(m_conn.SetStatusSet(&unknown, code)) << "the old list no longer holds";
    EXPECT_EQ(code, kUnknownItem);

    // Preset with one entry to show that the list is replaced by one result per document, in
    // order.
    QList<kestError> results{kestError(99)};
    EXPECT_EQ(m_conn
                  .ArrayValidateStatusValue({"bolt.prt", "ghost.prt", "frame.asm"},
                                            {"Draft", "Draft", "Nope"}, results)
                  .GetCode(),
              0);
    ASSERT_EQ(results.size(), 3);
    // bolt.prt may take Draft, ghost.prt is unknown, and Nope is no status.
    EXPECT_EQ(results[0].GetErrorCode(), 0);
    EXPECT_EQ(results[1].GetErrorCode(), kUnknownDocument);
    EXPECT_EQ(results[2].GetErrorCode(), kUnknownItem);

    kestArrayValidStatuses valid;
    EXPECT_EQ(m_conn.ArrayValidStatuses({"bolt.prt", "frame.asm"}, &valid).GetCode(), 0);
    ASSERT_EQ(valid.GetSize(), 2);
    EXPECT_EQ(*valid.GetList(0), QStringList{"Draft"}) << "any status but its present one";
    // frame.asm, still Work in Progress, may take either listed status.
    EXPECT_EQ(*valid.GetList(1), QStringList({"Draft", "Approved"}));
}

TEST_F(XmlOperationsEndToEnd, AUsersRecordRoundTripsWithItsPropertyRestriction)
{
    kestUserInfo bob;
    ASSERT_EQ(m_conn.GetUserInfo("bob", &bob).GetCode(), 0);
    bob.m_DisplayName = "Bob Example";
    bob.m_CustomPropertyString = "Project";
    bob.m_CustomPropertyFilter = "Mech*";
    // The display name and the property restriction pair are saved through the request port.
    EXPECT_EQ(m_conn.SetUserInfo(&bob).GetCode(), 0);

    kestUserInfo back;
    back.m_Comment = "stale";
    // Looked up as BOB, the record comes back as it was saved.
    ASSERT_EQ(m_conn.GetUserInfo("BOB", &back).GetCode(), 0);
    EXPECT_EQ(back.m_DisplayName, "Bob Example");
    EXPECT_EQ(back.m_CustomPropertyString, "Project");
    EXPECT_EQ(back.m_CustomPropertyFilter, "Mech*");
    EXPECT_EQ(back.m_Comment, "") << "cleared before it is filled";
    EXPECT_TRUE(back.m_Password.isEmpty());
    kestUserInfo viaAdmin;
    ASSERT_EQ(m_admin.GetUserInfo("bob", viaAdmin).GetCode(), 0);
    EXPECT_EQ(viaAdmin.m_CustomPropertyFilter, "Mech*");

    // An unknown user fails and leaves m_UserName empty, although the previous call had filled the
    // record.
    EXPECT_EQ(m_conn.GetUserInfo("ghost", &back).GetCode(), TestVaultState::kUnknownUser);
    EXPECT_TRUE(back.m_UserName.isEmpty());

    // A user may change their own record, not their rights.
    kestConnection asBob;
    ASSERT_TRUE(asBob.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "bob", "pw", 2, 0));
    bob.m_Comment = "mine";
    // bob may save a comment on his own record; setting m_IsAdmin in the same record is refused
    // with kNotAdministrator.
    EXPECT_EQ(asBob.SetUserInfo(&bob).GetCode(), 0);
    bob.m_IsAdmin = true;
    EXPECT_EQ(asBob.SetUserInfo(&bob).GetCode(), TestVaultState::kNotAdministrator);
}

TEST_F(XmlOperationsEndToEnd, PropertyDefinitionsAndMappingsStoredOnTheAdminPort)
{
    kestCustPropDefsInfo defs;
    defs.AddEntry()->SetNameAndRequired("Material", true);
    defs.AddEntry()->SetNameAndRequired("Finish", false);
    ASSERT_EQ(m_admin.SetCustPropInfo(defs), 0);
    // Both read calls must return the definitions saved on the admin port, with Material marked
    // required; lookups by name ignore case.
    for (int alt = 0; alt < 2; ++alt) {
        kestCustPropDefsInfo read;
        int code = -1;
        ASSERT_TRUE(alt ? m_conn.GetCustPropInfoAlt(&read, code) : m_conn.GetCustPropInfo(&read, code));
        ASSERT_NE(read.FindByName("material"), nullptr) << alt;
        EXPECT_TRUE(read.FindByName("Material")->IsRequired());
        EXPECT_NE(read.FindByName("Finish"), nullptr);
    }

    kestQvOleMappingInfo cad;
    cad.AddMapping("Material", "MAT");
    // The CAD and OLE mappings are saved separately on the admin port.
    ASSERT_EQ(m_admin.SetQvMappingInfo(cad).GetCode(), 0);
    kestQvOleMappingInfo ole;
    ole.AddMapping("Finish", "Title");
    ASSERT_EQ(m_admin.SetOleMappingInfo(ole).GetCode(), 0);
    kestQvOleMappingInfo readCad;
    kestQvOleMappingInfo readOle;
    EXPECT_EQ(m_conn.GetQvMappingInfo(&readCad).GetCode(), 0);
    EXPECT_EQ(m_conn.GetOleMappingInfo(&readOle).GetCode(), 0);
    QString mapped;
    EXPECT_TRUE(readCad.LookupCustomPropName("Material", mapped));
    EXPECT_EQ(mapped, "MAT");
    EXPECT_TRUE(readOle.LookupCustomPropName("Finish", mapped));
    EXPECT_EQ(mapped, "Title");
    EXPECT_FALSE(readOle.IsMapped("Material")) << "the two mappings are kept apart";

    TestVaultDrawingDef def;
    def.SortOrder = 1;
    def.DrawingName = "A3";
    def.BlockName = "TITLE";
    def.PropertyMap = {{"Material", "MAT"}};
    TestVaultDrawingInfo drawing;
    drawing.Definitions = {def};
    drawing.DefaultSearch = 1;
    // Drawing definitions go straight into the server state and are read back over the request
    // port.
    TestVaultProperties::SetDrawingInfo(m_server.State(), drawing);
    kestAcadDrawingDataMap map;
    kestAcadTitleBlockOptions options;
    EXPECT_EQ(m_conn.GetAcadDrawingInfo(&map, &options).GetCode(), 0);
    ASSERT_EQ(map.GetSize(), 1);
    ASSERT_NE(map.FindBySortOrder(1), nullptr);
    EXPECT_EQ(map.FindBySortOrder(1)->GetBlockName(), "TITLE");
    // DefaultSearch arrives in the title-block options.
    EXPECT_EQ(options.m_DefaultSearch, 1);

    TestVaultRevisionInfo scheme;
    scheme.PrimaryScheme = {"A", "Z"};
    scheme.PrimaryType = 2;
    scheme.WorkingCopy = "WIP";
    // The defined flags below are read over the request port from the scheme set straight on the
    // state.
    m_server.State().SetRevisionScheme(scheme);
    kestRevSchemeInfo flags;
    EXPECT_EQ(m_conn.GetRevSchemeInfo(&flags).GetCode(), 0);
    EXPECT_TRUE(flags.IsDefined0());
    EXPECT_FALSE(flags.IsDefined1());
    EXPECT_TRUE(flags.IsDefined3());
}

TEST_F(XmlOperationsEndToEnd, VaultValuesAndProgress)
{
    int mode = 0;
    EXPECT_EQ(m_conn.GetTreeUpdateMode(mode).GetCode(), 0);
    // The mode starts at 1, and setting 2 is read back.
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(m_conn.SetTreeUpdateMode(2).GetCode(), 0);
    EXPECT_EQ(m_conn.GetTreeUpdateMode(mode).GetCode(), 0);
    EXPECT_EQ(mode, 2);
    const int before = m_server.Accepted(Port::Request);
    // 3 is refused with 13 before any connection, so Accepted does not change.
    EXPECT_EQ(m_conn.SetTreeUpdateMode(3).GetCode(), 13);
    EXPECT_EQ(m_server.Accepted(Port::Request), before) << "refused before connecting";

    // Each GetVaultStatus answers with the next record of this sequence: first request 64 at
    // progress 1 of 4, then a record holding its own error code and text.
    m_server.State().Documents().SetVaultStatusSequence(
        {{64, "Deleting", 1, 4, 0, ""}, {0, "", 4, 4, TestVaultState::kQueueUnreachable, "queue gone"}});
    kestVaultStatusInfo status;
    EXPECT_EQ(m_conn.GetVaultStatus(&status).GetCode(), 0);
    EXPECT_EQ(status.GetRequest(), 64);
    qint32 pos = 0;
    qint32 maxPos = 0;
    status.GetProgress(pos, maxPos);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(maxPos, 4);
    EXPECT_EQ(m_conn.GetVaultStatus(&status).GetCode(), 0) << "the answer carries no error of its own";
    EXPECT_EQ(status.GetRequest(), 0);
    kestError outcome;
    status.GetError(outcome);
    EXPECT_EQ(outcome.GetErrorCode(), TestVaultState::kQueueUnreachable);
    EXPECT_EQ(outcome.GetErrorMessage(), "queue gone") << "the record's own error keeps its text";

    m_server.State().Documents().SetRefusedDirectories({"/srv/full"});
    bool usable = false;
    EXPECT_EQ(m_conn.CanVaultUseDirectory("/srv/spare", usable).GetCode(), 0);
    EXPECT_TRUE(usable);
    // The refused directory matches in upper case too, so usable is false; an empty directory gets
    // 13.
    EXPECT_EQ(m_conn.CanVaultUseDirectory("/SRV/FULL", usable).GetCode(), 0);
    EXPECT_FALSE(usable);
    EXPECT_EQ(m_conn.CanVaultUseDirectory("", usable).GetCode(), 13);
}

TEST_F(XmlOperationsEndToEnd, ViewerFilesCarryTheRevisionsBytes)
{
    // The same checks run for GetPXVFile and then GetPXVFile2.
    for (int second = 0; second < 2; ++second) {
        QByteArray data;
        qint32 size = -1;
        int code = -1;
        auto get = [&](const QString& doc, const QString& rev) {
            return second ? m_conn.GetPXVFile2(doc, rev, data, size, code)
                          : m_conn.GetPXVFile(doc, rev, data, size, code);
        };
        EXPECT_TRUE(get("bolt.prt", "A")) << second;
        EXPECT_EQ(data, "viewer bytes of A");
        // size reports the number of bytes received.
        EXPECT_EQ(size, data.size());
        EXPECT_TRUE(get("bolt.prt", "B")) << "a revision without data is no failure";
        EXPECT_TRUE(data.isEmpty());
        EXPECT_EQ(size, 0);
        const int before = m_server.Accepted(Port::Request);
        // An empty document name gets 13 without any connection.
        EXPECT_FALSE(get("", "A"));
        EXPECT_EQ(code, 13);
        EXPECT_EQ(m_server.Accepted(Port::Request), before);
    }
    // Each variant makes two connections, one for revision A and one for B.
    ASSERT_TRUE(m_server.WaitForConnections(Port::Request, 4));
    // Records are filed as connections end, in whatever order that is.
    QList<qint32> codes;
    for (const TestVaultRecord& record : m_server.Connections(Port::Request))
        codes.append(record.Header.Request);
    // Each variant sends its own request number, and both must be among the records.
    EXPECT_TRUE(codes.contains(62));
    EXPECT_TRUE(codes.contains(111));
}

TEST_F(XmlOperationsEndToEnd, BothPortsSeeOneDocumentStore)
{
    // Seeded for the request port, the document keeps its project on the admin port.
    kestFileData blockers;
    EXPECT_EQ(m_admin.DeleteProject("Mech", blockers), TestVaultState::kProjectHasDocuments);
    // Both documents block the delete, frame.asm in Mech and bolt.prt in Fasteners below it, and
    // Fasteners remains.
    EXPECT_EQ(blockers.GetRowCount(), 2);
    EXPECT_TRUE(m_server.State().Projects().contains("Fasteners"));

    // Revisions listed and deleted on the admin port are gone on the request port.
    kestDeleteRevInfo revs;
    revs.m_Project = "Fasteners";
    ASSERT_EQ(m_admin.GetRevData(revs).GetErrorCode(), 0);
    // Guards the mid() calls below. From index 2 come the document's name, project path, owner, an
    // empty field and 2; from index 7 comes the first revision's row.
    ASSERT_GE(revs.m_ArchiveData.size(), 2 + 5 + 2 * 4);
    EXPECT_EQ(revs.m_ArchiveData.mid(2, 5), QStringList({"bolt.prt", "Mech\\Fasteners", "ann", "", "2"}));
    EXPECT_EQ(revs.m_ArchiveData.mid(7, 4), QStringList({"A", "1", "0:0:0:0", "ACTIVE"}));
    // DeleteRev takes a list of its own: the document name, then 1, then revision A.
    revs.m_ArchiveData = {"bolt.prt", "1", "A"};
    ASSERT_EQ(m_admin.DeleteRev(revs).GetErrorCode(), 0);
    kestDocumentInfo2 left;
    int code = -1;
    ASSERT_TRUE(m_conn.GetDocumentInfo("bolt.prt", &left, code));
    EXPECT_EQ(left.GetRevisionCount(), 1);
    ASSERT_EQ(m_admin.GetRevData(revs).GetErrorCode(), 0);
    // After the delete, the data offers A back as RESTORABLE.
    EXPECT_TRUE(revs.m_ArchiveData.contains("RESTORABLE")) << "the deleted revision is offered back";

    // Copied on the admin port, the copy answers on the request port.
    kestCopyProjectInfo copy;
    copy.SetUser("ann");
    kestCopyDocInfo* doc = copy.AddDoc();
    doc->m_OldDoc = "bolt.prt";
    doc->m_OldRev = "B";
    doc->m_NewDoc = "bolt-copy.prt";
    doc->m_NewRev = "1";
    doc->m_NewProject = "Fasteners";
    doc->m_NewOwner = "bob";
    // The copy takes bolt.prt revision B to bolt-copy.prt as revision 1 in Fasteners, owned by
    // bob.
    ASSERT_EQ(m_admin.CopyProject(copy).GetCode(), 0);
    // The server copies after answering.
    m_server.State().CopyJob().WaitUntilIdle();
    kestDocumentSummary summary;
    ASSERT_TRUE(m_conn.GetDocumentSummary("bolt-copy.prt", "", &summary, code));
    EXPECT_EQ(summary.m_CurrentRevision, "1");
    EXPECT_EQ(summary.m_Owner, "bob");
    EXPECT_EQ(summary.m_Project, "Fasteners");
    EXPECT_EQ(summary.m_ProjectDescription, "Bolts and nuts");
    QString path;
    EXPECT_EQ(m_conn.GetDocFullPath("bolt-copy.prt", path, {}).GetCode(), 0);
    EXPECT_EQ(path, "Mech\\Fasteners\\bolt-copy.prt") << "the path of the project tree";
    // Lower-case fasteners still hides the copy.
    EXPECT_EQ(m_conn.GetDocFullPath("bolt-copy.prt", path, {"fasteners"}).GetCode(), 0);
    EXPECT_EQ(path, "") << "hidden by the project's name";

    // Added through the admin side's seeding, it is a request-port document.
    ASSERT_EQ(m_server.State().AddDocument("Mech", {"plate.prt", "C", "bob"}), 0);
    kestDocumentInfo2 info;
    ASSERT_TRUE(m_conn.GetDocumentInfo("plate.prt", &info, code));
    // The request port finds plate.prt, added through the state with revision C.
    EXPECT_EQ(info.GetLastRevisionName(), "C");
    // PLATE.prt differs only in case and is refused as existing.
    EXPECT_EQ(m_server.State().AddDocument("Mech", {"PLATE.prt", "A", ""}),
              TestVaultDocuments::kDocumentExists);

    // A document kept without revisions that nothing references is unused.
    m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
        // IndexOf finds plate.prt in the stored list, and the entry is changed in place.
        TestVaultDocument& plate = all[TestVaultDocuments::IndexOf(all, "plate.prt")];
        plate.NonRevManaged = true;
        plate.Number = "P-12";
        plate.Description = "Base plate";
        return 0;
    });
    kestUnusedNonRevManagedDocsInfo unused;
    ASSERT_EQ(m_admin.GetUnusedNonRevManagedDocsInfo(unused).GetCode(), 0);
    // plate.prt is the only row listed.
    ASSERT_EQ(unused.GetRowCount(), 1);
    QString name, project, rev, number, description, folder;
    unused.GetRow(0, name, project, rev, number, description, folder);
    EXPECT_EQ(name, "plate.prt");
    EXPECT_EQ(project, "Mech");
    EXPECT_EQ(rev, "C");
    EXPECT_EQ(number, "P-12");
    EXPECT_EQ(description, "Base plate");
    // The folder comes with a leading backslash before the project name.
    EXPECT_EQ(folder, "\\Mech");
}

TEST_F(XmlOperationsEndToEnd, TheProgressPollRunsBesideOtherRequestsOnOneConnection)
{
    // The vault-status runner polls from its own thread while the window's
    // thread keeps asking; each exchange must carry its own header and body.
    m_server.State().Documents().SetVaultStatusSequence({{64, "Deleting", 2, 9, 0, ""}});
    // Both threads share m_conn for 30 rounds; a reply taken by the wrong thread would fail a
    // check, so each count must reach kRounds.
    constexpr int kRounds = 30;
    std::atomic<int> polled{0};
    std::thread runner([&] {
        for (int i = 0; i < kRounds; ++i) {
            kestVaultStatusInfo status;
            // With a single record in the sequence, every poll is expected to answer with request
            // 64.
            if (m_conn.GetVaultStatus(&status).GetCode() == 0 && status.GetRequest() == 64)
                ++polled;
        }
    });
    int asked = 0;
    for (int i = 0; i < kRounds; ++i) {
        int stamp = 0;
        // Stamp 7 belongs to revision B, as seeded in SetUp.
        if (m_conn.GetUpdateStamp("bolt.prt", "B", stamp).GetCode() == 0 && stamp == 7)
            ++asked;
    }
    runner.join();
    EXPECT_EQ(polled, kRounds);
    EXPECT_EQ(asked, kRounds);
}
