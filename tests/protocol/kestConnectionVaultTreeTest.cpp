// The tree and project-list operations of the request-port connection against
// scripted peers on loopback: the archive they send, the container they
// decode, and how refusals and damaged answers become codes.

#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "protocol/kestConnection.h"
#include "protocol/kestResponseGetGlobalSettings.h"

#include "support/RequestPeer.h"
#include "support/ArchiveFixture.h"
#include "support/ContainerBytes.h"
#include "support/LoopbackPeer.h"
#include "support/RecordArchiveBytes.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>


namespace {

// A tree of the root "Vault" with one child "a.txt".
const QByteArray kTree = Le32(2) + Le32(1) + ArString("Vault") + Le32(1) + ArString("a.txt") + Le32(2) +
                         Le32(0x10000) + Le32(2) + Le32(0) + Le32(0x40000) + Le32(1) + Le32(1);
// The same tree whose child names the root as its child.
const QByteArray kCyclicTree = Le32(2) + Le32(1) + ArString("Vault") + Le32(1) + ArString("a.txt") + Le32(2) +
                               Le32(0x10000) + Le32(2) + Le32(0) + Le32(0x50000) + Le32(1) + Le32(1) +
                               Le32(1);

// Serializes one project record whose m_NextName names the record after it in the chain; an empty
// next name ends the chain.
QByteArray projectBytes(const QString& name, const QString& next)
{
    kestProjects node;
    node.m_Name = name;
    node.m_NextName = next;
    return StoredBytes(node);
}

QByteArray settingsBytes(const QString& archiveDirectory)
{
    kestGlobalSettings settings;
    settings.m_ArchiveDirectory = archiveDirectory;
    return StoredBytes(settings);
}

// A CTime written through an archive, the form the vault image starts with.
QByteArray timeBytes(qint64 seconds)
{
    return ArchiveBytes([&](CArchive& ar) { ar << CTime(seconds); });
}

// Projects sent in an order other than their chain's.
QByteArray vaultImage(const QByteArray& tree = kTree)
{
    // The image is the time, the tree, a count of 3, the three project records and the settings;
    // the records arrive as P1, P2, P3 but their next names chain P1 to P3 to P2.
    return timeBytes(1300000000) + tree + Le32(3) + projectBytes("P1", "P3") + projectBytes("P2", "") +
           projectBytes("P3", "P2") + settingsBytes("D:\\Archive");
}

// A whole written get-global-settings response, which the connection reads on the extra connection
// it opens after a refused tree request.
QByteArray settingsReply(const QString& archiveDirectory)
{
    kestGlobalSettings settings;
    settings.m_ArchiveDirectory = archiveDirectory;
    kestResponseGetGlobalSettings response;
    response.SetPayload(&settings, false);
    return WrittenBytes(response);
}

// Accepts the header and hands each connection on to the test's step.
class TreeServer
{
public:
    using Step = std::function<void(int fd, int index)>;

    // Every connection first has its header read and gets an accepting reply of Err 0 and an empty
    // text, so each step starts at the body; index tells the step which connection it serves.
    explicit TreeServer(Step step)
        : m_peer([step](int fd, int index) {
              peer::ReceiveBlock(fd);
              peer::Send(fd, block(Le32(0) + Wstr("")));
              step(fd, index);
          })
    {
    }

    quint16 Port() const { return m_peer.Port(); }
    // Waits for count connections to finish, then returns how many were accepted, so a test sees
    // an extra or missing connection.
    int Handled(int count)
    {
        m_peer.WaitHandled(count);
        return m_peer.Accepted();
    }

private:
    LoopbackPeer m_peer;
};

} // namespace

TEST(kestConnectionVaultTree, VaultTreeSendsTimeAndListsAndDecodesTheContainer)
{
    // first holds one text and second is empty, so the expected body shows how each list is
    // written.
    CStringArray first(QStringList{"x"});
    CStringArray second;
    const QByteArray expectedBody = ArchiveBytes([&](CArchive& ar) {
        ar << CTime(42);
        first.Serialize(ar);
        second.Serialize(ar);
    });
    QByteArray body;
    TreeServer server([&](int fd, int) {
        // Reads exactly the expected body's length, so the comparison checks the time followed by
        // both lists without the peer parsing them.
        body = peer::Receive(fd, int(expectedBody.size()));
        // Here the result word 0 comes before the container.
        peer::Send(fd, Le32(0) + ContainerBytes(vaultImage()));
        peer::ReceiveRest(fd);
    });
    kestConnection connection("127.0.0.1", server.Port(), server.Port(), "ab", "p", "second", 2);

    kestTreeItem root;
    kestProjects projects;
    kestGlobalSettings settings;
    CTime time;
    int code = -1;
    EXPECT_TRUE(connection.GetVaultTree(42, time, &root, &projects, &settings, first, second, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(server.Handled(1), 1);
    EXPECT_EQ(body, expectedBody);
    EXPECT_TRUE(connection.GetSecondProject().isEmpty());
    EXPECT_EQ(time.GetTime(), 1300000000);
    ASSERT_NE(root.m_Child, nullptr);
    EXPECT_EQ(root.m_Child->Name(), "a.txt");
    // The chain follows the names, not the order the records came in.
    EXPECT_EQ(projects.m_Name, "P1");
    ASSERT_NE(projects.m_Next, nullptr);
    EXPECT_EQ(projects.m_Next->m_Name, "P3");
    ASSERT_NE(projects.m_Next->m_Next, nullptr);
    EXPECT_EQ(projects.m_Next->m_Next->m_Name, "P2");
    EXPECT_EQ(settings.m_ArchiveDirectory, "D:\\Archive");
    // The call links nodes under the caller's root and projects; these free them.
    kestProjects::DeleteList(projects);
    kestTreeItem::DeleteTree(&root, false);
}

TEST(kestConnectionVaultTree, RefusedVaultTreeRefreshesTheSettings)
{
    TreeServer server([&](int fd, int index) {
        if (index == 0) {
            // The first connection carries the tree request; only 10 bytes of it are read before
            // the refusal 7 is sent.
            peer::Receive(fd, 10);
            peer::Send(fd, Le32(7));
        } else {
            // The refusal makes the connection open a second connection for the settings, whose
            // reply replaces the caller's archive directory.
            peer::ReceiveBlock(fd);
            peer::Send(fd, block(settingsReply("E:\\Fresh")));
        }
        peer::ReceiveRest(fd);
    });
    kestConnection connection;
    initLoopback(connection, server.Port());
    kestTreeItem root;
    kestProjects projects;
    kestGlobalSettings settings;
    CStringArray first;
    CStringArray second;
    CTime time;
    int code = -1;
    EXPECT_FALSE(connection.GetVaultTree(0, time, &root, &projects, &settings, first, second, code));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(server.Handled(2), 2);
    EXPECT_EQ(settings.m_ArchiveDirectory, "E:\\Fresh");
    // Nothing of a tree is linked when the request is refused.
    EXPECT_EQ(root.m_Child, nullptr);
}

TEST(kestConnectionVaultTree, DamagedAnswersGiveCodesAndFalse)
{
    const struct
    {
        const char* name;
        QByteArray reply;
        // Every damaged form, from an empty or cut container to a tree that loops back to its
        // root, ends as 40.
        int code;
    } cases[] = {
        {"empty container", Le32(0) + ContainerBytes({}), 40},
        {"tree that loops", Le32(0) + ContainerBytes(vaultImage(kCyclicTree)), 40},
        {"short result", QByteArray::fromHex("0000"), 40},
        {"container cut short", Le32(0) + ContainerBytes(vaultImage()).left(20), 40},
        {"image cut short", Le32(0) + ContainerBytes(vaultImage().left(30)), 40},
    };
    for (const auto& c : cases) {
        TreeServer server([&](int fd, int) {
            peer::Receive(fd, 10);
            peer::Send(fd, c.reply);
        });
        kestConnection connection;
        initLoopback(connection, server.Port());
        kestTreeItem root;
        kestProjects projects;
        kestGlobalSettings settings;
        CStringArray first;
        CStringArray second;
        CTime time;
        int code = -1;
        EXPECT_FALSE(connection.GetVaultTree(0, time, &root, &projects, &settings, first, second, code))
            << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        // Cleanup runs after each failure too, so nothing the call linked outlives the iteration.
        kestProjects::DeleteList(projects);
        kestTreeItem::DeleteTree(&root, false);
    }
}

TEST(kestConnectionVaultTree, RefusalsWithoutAServer)
{
    kestConnection connection;
    initLoopback(connection, peer::DeadPort());
    kestTreeItem root;
    kestProjects projects;
    kestGlobalSettings settings;
    CStringArray list;
    CTime time;
    int code = -1;
    // A null root is refused with 13 before any connection, as is GetProjectList with a null list.
    EXPECT_FALSE(connection.GetVaultTree(0, time, nullptr, &projects, &settings, list, list, code));
    EXPECT_EQ(code, 13);
    EXPECT_FALSE(connection.GetProjectList(nullptr, code));
    EXPECT_EQ(code, 13);
    // A server that never answers is a failed exchange, after the retries.
    EXPECT_FALSE(connection.GetVaultTree(0, time, &root, &projects, &settings, list, list, code));
    EXPECT_EQ(code, 40);
}

TEST(kestConnectionVaultTree, RestrictedModeRefusesTheTreeRequestsWithoutConnecting)
{
    kestConnection connection;
    // The ports are dead, so a call that tried to connect would end with 40; each 13 shows the
    // refusal came first, and code is reset to -1 before each call so every 13 is that call's own.
    ASSERT_TRUE(connection.Init("127.0.0.1", peer::DeadPort(), peer::DeadPort(), "ab", "p", 2, 1));
    kestTreeItem root;
    kestProjects projects;
    kestGlobalSettings settings;
    CStringArray list;
    CTime time;
    CStringArray first;
    CStringArray second;
    CStringArray third;
    int code = -1;
    EXPECT_FALSE(connection.GetProjectList(&projects, code));
    EXPECT_EQ(code, 13);
    code = -1;
    EXPECT_FALSE(connection.GetVaultTree(0, time, &root, &projects, &settings, list, list, code));
    EXPECT_EQ(code, 13);
    code = -1;
    EXPECT_FALSE(connection.Request59("a", "b", &first, &second, &third, &root, false, false, code));
    EXPECT_EQ(code, 13);
}

TEST(kestConnectionVaultTree, WholeTreeKeepsOnlyTheTree)
{
    TreeServer server([&](int fd, int) {
        peer::Receive(fd, 10);
        peer::Send(fd, Le32(0) + ContainerBytes(vaultImage()));
        peer::ReceiveRest(fd);
    });
    kestConnection connection;
    initLoopback(connection, server.Port());
    kestTreeItem root;
    CStringArray list;
    int code = -1;
    // The same image as the full tree request, but only the tree reaches the caller.
    EXPECT_TRUE(connection.GetWholeVaultTree(&root, list, code));
    EXPECT_EQ(code, 0);
    ASSERT_NE(root.m_Child, nullptr);
    EXPECT_EQ(root.m_Child->Name(), "a.txt");
    kestTreeItem::DeleteTree(&root, false);
}

TEST(kestConnectionVaultTree, ProjectListReadsAtLeastOneRecord)
{
    const struct
    {
        const char* name;
        QByteArray reply;
        int code;
        QString first;
        // Whether the first record's m_Next is set, which follows from the next name, not the
        // count.
        bool linked;
    } cases[] = {
        {"two records linked by name", Le32(0) + Le32(2) + projectBytes("A", "B") + projectBytes("B", ""), 0,
         "A", true},
        {"a count of 0 still reads one", Le32(0) + Le32(0) + projectBytes("Only", ""), 0, "Only", false},
        {"server refusal", Le32(9), 9, "", false},
        {"count beyond the bytes", Le32(0) + Le32(1000000) + projectBytes("A", ""), 40, "", false},
    };
    for (const auto& c : cases) {
        TreeServer server([&](int fd, int) {
            // The reply goes out straight after the accepting header reply, without reading a
            // body; the shutdown shows the client the end at once.
            peer::Send(fd, c.reply);
            ::shutdown(fd, SHUT_WR);
            peer::ReceiveRest(fd);
        });
        kestConnection connection;
        initLoopback(connection, server.Port());
        kestProjects projects;
        int code = -1;
        // A count of 0 still yields one record, and a count larger than the bytes that follow
        // gives 40.
        EXPECT_EQ(connection.GetProjectList(&projects, code), c.code == 0) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(projects.m_Name, c.first) << c.name;
            EXPECT_EQ(projects.m_Next != nullptr, c.linked) << c.name;
        }
        kestProjects::DeleteList(projects);
    }
}

TEST(kestConnectionVaultTree, Request59SendsRecordsAndReadsResultAndTree)
{
    kestProjects firstRecord;
    firstRecord.m_Name = "one";
    kestProjects secondRecord;
    secondRecord.m_Name = "two";
    kestGlobalSettings thirdRecord;
    // The body is both project records, the two strings, the two flags as ints 1 and 0, then the
    // settings record.
    const QByteArray expectedBody = ArchiveBytes([&](CArchive& ar) {
        firstRecord.Serialize(ar);
        secondRecord.Serialize(ar);
        ar << QString("s1") << QString("s2") << qint32(1) << qint32(0);
        thirdRecord.Serialize(ar);
    });
    const struct
    {
        const char* name;
        QByteArray image;
        bool ok;
        int code;
    } cases[] = {
        {"tree", Le32(0) + kTree, true, 0},
        {"server result", Le32(6), false, 6},
        {"tree that loops", Le32(0) + kCyclicTree, false, 40},
    };
    for (const auto& c : cases) {
        QByteArray body;
        TreeServer server([&](int fd, int) {
            body = peer::Receive(fd, int(expectedBody.size()));
            // Unlike GetVaultTree's reply, the result word sits inside the container, ahead of the
            // tree.
            peer::Send(fd, ContainerBytes(c.image));
            peer::ReceiveRest(fd);
        });
        kestConnection connection;
        initLoopback(connection, server.Port());
        kestTreeItem root;
        int code = -1;
        EXPECT_EQ(connection.Request59("s1", "s2", &firstRecord, &secondRecord, &thirdRecord, &root, true,
                                       false, code),
                  c.ok)
            << c.name;
        // Code is the result word from inside the container, or 40 for the looping tree.
        EXPECT_EQ(code, c.code) << c.name;
        server.Handled(1);
        EXPECT_EQ(body, expectedBody) << c.name;
        kestTreeItem::DeleteTree(&root, false);
    }
}
