// The vault's tree, project list and settings, client against the test
// vault server on loopback.

#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "protocol/kestConnection.h"
#include "testvault/TestVaultServer.h"
#include "testvault/TestVaultWriter.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using Port = TestVaultServer::Port;

// A tree read by the client, freed with it.
struct Tree
{
    // Runs when the test leaves scope, so a test that stops at a failed ASSERT still hands its
    // tree to DeleteTree; the root is a member, so only its address is passed.
    ~Tree() { kestTreeItem::DeleteTree(&root, false); }
    kestTreeItem root;
};

// Holds the list's first node by value, since GetVaultTree and GetProjectList fill it in place;
// the destructor passes that node to DeleteList, so the nodes chained behind it go with it when
// the test ends.
struct ProjectList
{
    ~ProjectList() { kestProjects::DeleteList(first); }
    kestProjects first;
};

// Collects the names of a node's direct children in order: the first through m_Child, then each
// next one through m_Sibling. Grandchildren are not visited, and a leaf gives an empty list.
QStringList childNames(const kestTreeItem* node)
{
    QStringList names;
    for (const kestTreeItem* child = node->m_Child; child; child = child->m_Sibling)
        names.append(child->Name());
    return names;
}

// Names of the whole project list, starting with the first node itself and following m_Next to the
// null end, so a single project gives a one-entry list.
QStringList chain(const kestProjects& first)
{
    QStringList names;
    for (const kestProjects* node = &first; node; node = node->m_Next)
        names.append(node->m_Name);
    return names;
}

class VaultTreeEndToEnd : public ::testing::Test
{
protected:
    // Seeds the server's state before the client connects: user ann, project P described as Main,
    // Sub with P as parent, Lib, and A.prt holding revision B in Sub. A non-zero code from any
    // seed step fails an ASSERT, which ends SetUp, so the test body never runs against a
    // half-built vault.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        TestVaultState& state = m_server.State();
        state.AddUser("ann", "pw");
        TestVaultProjectInfo main;
        main.Description = "Main";
        ASSERT_EQ(state.CreateProject("P", main), 0);
        TestVaultProjectInfo sub;
        sub.Description = "Below";
        sub.Parent = "P";
        ASSERT_EQ(state.CreateProject("Sub", sub), 0);
        ASSERT_EQ(state.CreateProject("Lib", main), 0);
        // Kind 4 is what expectVaultTree later finds on the Lib node as kProjectKindToolbox.
        state.SetProjectKind("Lib", 4);
        TestVaultDocument document;
        document.Name = "A.prt";
        document.Project = "Sub";
        document.Owner = "ann";
        TestVaultRevision revision;
        revision.Record.Rev = "B";
        document.Revisions.append(revision);
        ASSERT_EQ(state.Documents().AddDocument(document), 0);
        // A second node of the same name (other case) shares one document record.
        document.Name = "a.PRT";
        // Reusing the object keeps revision B, so only name, project and owner differ from the
        // first record.
        document.Project = "Lib";
        document.Owner.clear();
        // Appended straight into the stored list through Update rather than AddDocument;
        // expectVaultTree checks that the node under Lib still carries the first record's
        // spelling, A.prt.
        state.Documents().Update([&](QList<TestVaultDocument>& all) {
            all.append(document);
            return 0;
        });
        TestVaultGlobalSettings settings;
        // The first test reads these three values back through kestGlobalSettings; the second
        // overwrites two of them before asking.
        settings.LatestFolder = 1;
        settings.ArchiveDirectory = "D:\\archive";
        settings.ToolboxFolders = {"C:\\toolbox"};
        state.SetGlobalSettings(settings);
        // Init comes last, after the whole vault is seeded, and must succeed for any test to run.
        ASSERT_TRUE(m_client.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
    }

    // The vault as the server holds it after SetUp.
    void expectVaultTree(const kestTreeItem& root)
    {
        EXPECT_EQ(root.Name(), "Vault");
        // Only P and Lib sit at the top, in the order they were created; Sub was created with P as
        // parent, so it appears one level down.
        EXPECT_EQ(childNames(&root), QStringList({"P", "Lib"}));
        const kestTreeItem* p = root.m_Child;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind(), kestTreeItem::kKindProject);
        EXPECT_EQ(p->TextA(), "Main");
        // m_Parent must be the very root object passed in, not a copy of it.
        EXPECT_EQ(p->m_Parent, &root);
        EXPECT_EQ(childNames(p), QStringList({"Sub"}));
        const kestTreeItem* sub = p->m_Child;
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(childNames(sub), QStringList({"A.prt"}));
        const kestTreeItem* doc = sub->m_Child;
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->Owner(), "ann");
        // The latest revision: the third text of the node.
        EXPECT_EQ(doc->TextC(), "B");
        // The stored owner is ann, so asking with ANN shows the lookup ignores case; 1 is the
        // state the client reports for that owner.
        EXPECT_EQ(doc->GetOwnershipState("ANN"), 1);
        const kestTreeItem* lib = p->m_Sibling;
        ASSERT_NE(lib, nullptr);
        // Kind 4, set on Lib in SetUp, arrives here as State1.
        EXPECT_EQ(lib->State1(), kestTreeItem::kProjectKindToolbox);
        // The node under Lib took the shared record: the first name's fields.
        ASSERT_NE(lib->m_Child, nullptr);
        EXPECT_EQ(lib->m_Child->Name(), "A.prt");
    }

    TestVaultServer m_server;
    kestConnection m_client;
};

} // namespace

TEST_F(VaultTreeEndToEnd, VaultTreeBringsTreeProjectsAndSettings)
{
    Tree tree;
    ProjectList projects;
    kestGlobalSettings settings;
    CTime serverTime;
    CStringArray first;
    CStringArray second;
    // Preset to -1 so that the expected 0 proves the call wrote the code.
    int code = -1;
    ASSERT_TRUE(m_client.GetVaultTree(0, serverTime, &tree.root, &projects.first, &settings, first, second, code))
        << code;
    EXPECT_EQ(code, 0);
    expectVaultTree(tree.root);
    // The project list is flat, with each parent before its children: Sub follows P, and Lib comes
    // after Sub.
    EXPECT_EQ(chain(projects.first), QStringList({"P", "Sub", "Lib"}));
    ASSERT_NE(projects.first.m_Next, nullptr);
    // Sub's m_SecondLink points back to P in the same list, and its m_Level is 1, one below the
    // top.
    EXPECT_EQ(projects.first.m_Next->m_SecondLink, &projects.first);
    EXPECT_EQ(projects.first.m_Next->m_Level, 1);
    EXPECT_EQ(projects.first.m_Description, "Main");
    EXPECT_EQ(settings.m_LatestFolder, 1);
    EXPECT_EQ(settings.m_ArchiveDirectory, "D:\\archive");
    EXPECT_EQ(settings.m_ToolboxFolders, QStringList({"C:\\toolbox"}));
    // The server's time comes from the reply; allowing 60 seconds keeps the check stable on a slow
    // machine.
    EXPECT_LE(qAbs(serverTime.GetTime() - QDateTime::currentSecsSinceEpoch()), 60);

    Tree whole;
    // The second call reuses the CStringArray filled by the first and must build the same tree.
    ASSERT_TRUE(m_client.GetWholeVaultTree(&whole.root, first, code)) << code;
    expectVaultTree(whole.root);
}

TEST_F(VaultTreeEndToEnd, RefusedVaultTreeFetchesTheSettingsInstead)
{
    TestVaultGlobalSettings changed = m_server.State().GlobalSettings();
    changed.LatestFolder = 0;
    changed.ArchiveDirectory = "E:\\elsewhere";
    m_server.State().SetGlobalSettings(changed);
    // Request 51 fails once with code 77, so the settings changed just above can reach the client
    // only through a further exchange.
    m_server.State().InjectError(51, 77, 1);
    Tree tree;
    ProjectList projects;
    kestGlobalSettings settings;
    // Preset to 5 so that reading 0 afterwards shows the settings were overwritten.
    settings.m_LatestFolder = 5;
    CTime serverTime;
    CStringArray first;
    CStringArray second;
    int code = -1;
    EXPECT_FALSE(m_client.GetVaultTree(0, serverTime, &tree.root, &projects.first, &settings, first, second, code));
    EXPECT_EQ(code, 77);
    EXPECT_EQ(settings.m_LatestFolder, 0);
    EXPECT_EQ(settings.m_ArchiveDirectory, "E:\\elsewhere");
    // The refused call leaves the tree without children.
    EXPECT_EQ(tree.root.m_Child, nullptr);
    // Two request-port connections must end: the refused 51 and a 29 that follows it.
    ASSERT_TRUE(m_server.WaitForConnections(Port::Request, 2));
    // The server files a connection when it ends, so the two may be filed in
    // either order.
    QList<qint32> requests;
    for (const auto& connection : m_server.Connections(Port::Request))
        requests.append(connection.Header.Request);
    EXPECT_TRUE(requests.contains(51));
    EXPECT_TRUE(requests.contains(29));
}

TEST_F(VaultTreeEndToEnd, DamagedOrEmptyAnswers)
{
    CStringArray first;
    CStringArray second;
    CTime serverTime;
    int code = -1;
    // A container with nothing inside: the first read fails.
    TestVaultWriter empty;
    // Two zero words make a container that holds nothing, which the client reads as failure code
    // 40.
    empty.Int(0);
    empty.Int(0);
    m_server.SetFault(Port::Request, TestVaultFault::sendInstead(empty.Bytes(), 2));
    {
        Tree tree;
        ProjectList projects;
        kestGlobalSettings settings;
        EXPECT_FALSE(
            m_client.GetVaultTree(0, serverTime, &tree.root, &projects.first, &settings, first, second, code));
        // 40 is also the code an XMLStoreException carries.
        EXPECT_EQ(code, 40);
    }
    // Cleared before the next part, which would otherwise get the damaged reply too.
    m_server.ClearFaults();
    // A vault without projects has no answer to give.
    for (const char* name : {"Sub", "P", "Lib"}) {
        QList<QStringList> blockers;
        // Documents are cleared before each delete so that none blocks it; Sub goes first because
        // it sits below P.
        m_server.State().Documents().Clear();
        ASSERT_EQ(m_server.State().DeleteProject(name, &blockers), 0);
    }
    Tree tree;
    ProjectList projects;
    kestGlobalSettings settings;
    EXPECT_FALSE(m_client.GetVaultTree(0, serverTime, &tree.root, &projects.first, &settings, first, second, code));
    // With no project left, both the tree call and the list call fail with the server's 304.
    EXPECT_EQ(code, 304);
    EXPECT_FALSE(m_client.GetProjectList(&projects.first, code));
    EXPECT_EQ(code, 304);
}

TEST_F(VaultTreeEndToEnd, ProjectListAndSingleTree)
{
    ProjectList projects;
    int code = -1;
    ASSERT_TRUE(m_client.GetProjectList(&projects.first, code)) << code;
    EXPECT_EQ(chain(projects.first), QStringList({"P", "Sub", "Lib"}));
    // For the first node, m_ThirdLink equals its m_Next.
    EXPECT_EQ(projects.first.m_ThirdLink, projects.first.m_Next);

    Tree tree;
    kestProjects a;
    kestProjects b;
    kestProjects c;
    // From the same seed, Request59 must build the same tree the vault-tree call builds.
    ASSERT_TRUE(m_client.Request59("one", "two", &a, &b, &c, &tree.root, true, false, code)) << code;
    EXPECT_EQ(code, 0);
    expectVaultTree(tree.root);

    // Request 59 fails once with code 9: the call returns false, hands back 9 and adds no
    // children.
    m_server.State().InjectError(59, 9, 1);
    Tree refused;
    EXPECT_FALSE(m_client.Request59("one", "two", &a, &b, &c, &refused.root, true, false, code));
    EXPECT_EQ(code, 9);
    EXPECT_EQ(refused.root.m_Child, nullptr);
}
