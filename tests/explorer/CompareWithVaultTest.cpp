/*
 * Tests the explorer's compare-with-vault command against a test vault server that each test
 * starts for itself. SetUp connects to the server as a seeded user and gives it three documents,
 * each with one revision "A" saved at kSaved. It then creates matching local files, plus one the
 * vault lacks and a subfolder, and expands the default root. Compare stamps a local file's
 * modification time, selects its item, primes the answers, runs the command and returns the
 * questions it asked.
 */
#include "LocalTreeFixture.h"

#include "testvault/TestVaultServer.h"

#include <QDateTime>

namespace {

// Seconds since the epoch: the saved time of every seeded revision, and Compare's default time for
// the local file.
constexpr qint64 kSaved = 1700000000;

// The local tree beside a running test vault that holds a few documents.
class CompareWithVaultTest : public LocalTreeFixture
{
protected:
    void SetUp() override
    {
        LocalTreeFixture::SetUp();
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        m_server.State().AddUser("ann", "pw");
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        Seed("bolt.tvrprt", "Parts", 1);
        // Access 0 on the only revision is what makes ReportsWhatStopsTheComparison expect message
        // 369 for this document.
        Seed("locked.tvrprt", "Parts", 0);
        // No project; the comparison then reports message 368, the same as for a document the
        // vault lacks.
        Seed("loose.tvrprt", QString(), 1);
        for (const char* name : {"bolt.tvrprt", "locked.tvrprt", "loose.tvrprt", "unknown.tvrprt"})
            MakeFile(QStringLiteral("default/") + name);
        MakeFile("default/sub/x.txt");
        // Expanded so that Child can find the files' items when Compare selects them.
        Expand(DefaultRoot());
    }
    void Seed(const QString& name, const QString& project, qint32 access)
    {
        TestVaultDocument document;
        document.Name = name;
        document.Project = project;
        TestVaultRevision revision;
        revision.Record.Rev = QStringLiteral("A");
        revision.Record.Access = access;
        revision.SavedTime = kSaved;
        document.Revisions = {revision};
        m_server.State().Documents().AddDocument(document);
    }
    // Compares the named item of the default folder, its file last written at `time`.
    QStringList Compare(const QString& name, qint64 time = kSaved, QList<int> answersToGive = {})
    {
        QFile file(Path("default/" + name));
        // If the file cannot be opened, its time is left unchanged and the comparison sees
        // whatever time it already had.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::fromSecsSinceEpoch(time), QFileDevice::FileModificationTime);
        file.close();
        Tree()->setCurrentItem(Child(DefaultRoot(), name));
        // Cleared and reprimed on every call, so the returned list holds only this comparison's
        // questions.
        asked.clear();
        answers = answersToGive;
        Cmds()->CompareWithVault();
        return Asked();
    }

    TestVaultServer m_server;
};

TEST_F(CompareWithVaultTest, AsksBeforeReplacingALocalCopyThatIsNotOlder)
{
    // 100 seconds before the revision's saved time, so the local copy is older and no question is
    // asked.
    EXPECT_EQ(Compare("bolt.tvrprt", kSaved - 100), QStringList())
        << "an older copy is passed on without a question";
    EXPECT_EQ(Compare("bolt.tvrprt", kSaved, {IDNO}), QStringList({Str(372).arg("bolt.tvrprt")}));
    EXPECT_EQ(Compare("bolt.tvrprt", kSaved + 100, {IDYES}), QStringList({Str(371).arg("bolt.tvrprt")}));
    EXPECT_TRUE(Exists("default/bolt.tvrprt")) << "nothing is fetched in this tool";
}

TEST_F(CompareWithVaultTest, ReportsWhatStopsTheComparison)
{
    EXPECT_EQ(Compare("locked.tvrprt"), QStringList({Str(369).arg("locked.tvrprt")}));
    EXPECT_EQ(Compare("loose.tvrprt"), QStringList({Str(368)}));
    // A document the vault does not have has no project.
    EXPECT_EQ(Compare("unknown.tvrprt"), QStringList({Str(368)}));
    m_server.State().InjectError(12, 13, 1);
    const QStringList refused = Compare("bolt.tvrprt");
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].endsWith(Str(367)));
    m_server.State().InjectError(12, 41, 1);
    EXPECT_EQ(Compare("bolt.tvrprt"), QStringList({Str(133)}));

    // Folders, roots and no item at all are not compared.
    EXPECT_EQ(Compare("sub"), QStringList());
    Tree()->setCurrentItem(DefaultRoot());
    Cmds()->CompareWithVault();
    Tree()->setCurrentItem(nullptr);
    Cmds()->CompareWithVault();
    // Covers the folder, the root and the empty selection together: none of the three asked
    // anything.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CompareWithVaultTest, RefreshingVaultStatesAsksTheVaultNothingHere)
{
    MakeFile("default/new.txt");
    Cmds()->RefreshVaultStates(0);
    EXPECT_TRUE(Child(DefaultRoot(), "new.txt")) << "the tree was refreshed";
    EXPECT_EQ(app.m_nProgressShown, 0) << "the status window is hidden again";
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
