// The server's copy of documents: checked and answered at once, copied
// afterwards a document at a time, its progress and outcome reported by the
// vault status.

#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultState.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace {

// frame.tvrasm in Src references a.prt and b.prt at revision A, in the
// reference list of its first configuration and the external one of its
// second.
void addFrame(TestVaultState& vault)
{
    TestVaultDocument assembly;
    assembly.Name = "frame.tvrasm";
    assembly.Project = "Src";
    assembly.Owner = "ann";
    TestVaultRevision revision;
    revision.Record.Rev = "A";
    revision.Record.Configs.resize(2);
    TestVaultItemList refs;
    for (const char* part : {"a.prt", "b.prt"}) {
        TestVaultItem item;
        item.Name = part;
        item.Rev = "A";
        item.Project = "Src";
        refs.push_back(item);
    }
    revision.Record.Configs[0].Lists[TestVaultConfig::Ref] = refs;
    revision.Record.Configs[1].Lists[TestVaultConfig::ExtRef] = refs;
    assembly.Revisions = {revision};
    ASSERT_EQ(vault.Documents().AddDocument(assembly), 0);
}

class TestVaultCopyJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seed(state);
        copy.User = "ann";
        for (const char* name : {"a", "b", "c"})
            copy.Docs.append({QString("%1.prt").arg(name), "A", QString("%1-copy.prt").arg(name), "", "Dst",
                              "", "", "", "ann"});
    }
    // ann, the projects Src and Dst, and a.prt, b.prt and c.prt in Src.
    static void seed(TestVaultState& vault)
    {
        vault.AddUser("ann", "pw");
        vault.AddProject("Src");
        vault.AddProject("Dst");
        for (const char* name : {"a.prt", "b.prt", "c.prt"}) {
            ASSERT_EQ(vault.AddDocument("Src", {name, "A", "ann"}), 0);
        }
    }
    QString project(const QString& document) const
    {
        TestVaultDocument found;
        return state.Documents().FindDocument(document, &found) ? found.Project : QString();
    }

    TestVaultState state;
    TestVaultCopyProjectInfo copy;
};

} // namespace

TEST_F(TestVaultCopyJobTest, ProgressAdvancesWithThePollsAndTheEndCarriesTheOutcome)
{
    TestVaultCopyJob& job = state.CopyJob();
    TestVaultVaultStatus status;
    EXPECT_FALSE(job.Poll(&status)) << "nothing to report before the first copy";
    // The copy takes a step per poll only, however long a poll takes to come.
    job.SetStepPause(TestVaultCopyJob::kUntilPolled);
    ASSERT_EQ(job.Start(copy), 0);
    QList<int> positions;
    int underWay = 0;
    for (;;) {
        ASSERT_TRUE(job.Poll(&status));
        EXPECT_EQ(status.MaxPos, 3);
        EXPECT_GE(status.Pos, positions.isEmpty() ? 0 : positions.last());
        positions.append(status.Pos);
        if (status.Request == 0)
            break;
        EXPECT_EQ(status.Request, 1064);
        ++underWay;
        std::this_thread::yield();
    }
    // Each of the three steps waited for a poll that saw the copy under way.
    EXPECT_GE(underWay, 3) << "several polls saw the copy under way";
    EXPECT_EQ(positions.last(), 3);
    EXPECT_EQ(status.Err, 0);
    EXPECT_EQ(project("c-copy.prt"), "Dst");
    // The outcome stays until the next copy.
    ASSERT_TRUE(job.Poll(&status));
    EXPECT_EQ(status.Request, 0);
    EXPECT_EQ(status.Pos, 3);
}

TEST_F(TestVaultCopyJobTest, TheWholeRequestIsCheckedBeforeAnythingIsCopied)
{
    copy.Docs[2].OldRev = "Z";
    EXPECT_EQ(state.CopyJob().Start(copy), 340);
    state.CopyJob().WaitUntilIdle();
    EXPECT_EQ(project("a-copy.prt"), "");
}

TEST_F(TestVaultCopyJobTest, ADocumentThatFailsMidwayEndsTheCopyWithItsCode)
{
    // One document a step, or all three in one step: the same outcome.
    for (const int stepSize : {1, 3}) {
        SCOPED_TRACE(stepSize);
        TestVaultState vault;
        seed(vault);
        TestVaultCopyJob& job = vault.CopyJob();
        job.SetStepPause(TestVaultCopyJob::kUntilPolled);
        job.SetStepSize(stepSize);
        ASSERT_EQ(job.Start(copy), 0);
        // Taken after the check: the second document cannot be made.
        ASSERT_EQ(vault.AddDocument("Dst", {"b-copy.prt", "A", "ann"}), 0);
        TestVaultVaultStatus status;
        while (job.IsRunning())
            job.Poll(&status);
        ASSERT_TRUE(job.Poll(&status));
        EXPECT_EQ(status.Request, 0);
        EXPECT_NE(status.Err, 0);
        EXPECT_FALSE(status.Message.isEmpty());
        EXPECT_EQ(status.Pos, 1);
        TestVaultDocument found;
        EXPECT_TRUE(vault.Documents().FindDocument("a-copy.prt", &found)) << "what came before the failure";
        EXPECT_FALSE(vault.Documents().FindDocument("c-copy.prt", &found)) << "nothing after the failure";
    }
}

TEST_F(TestVaultCopyJobTest, AHeldCopyWaitsBeforeItsFirstDocumentUntilItIsReleased)
{
    TestVaultCopyJob& job = state.CopyJob();
    // No pause and polls that would each let it on: only the gate holds it.
    job.SetStepPause(0);
    job.HoldAfter(0);
    ASSERT_EQ(job.Start(copy), 0);
    TestVaultVaultStatus status;
    for (int poll = 0; poll < 3; ++poll) {
        ASSERT_TRUE(job.Poll(&status));
        EXPECT_EQ(status.Request, 1064);
        EXPECT_EQ(status.Pos, 0);
    }
    EXPECT_TRUE(job.IsRunning());
    EXPECT_EQ(project("a-copy.prt"), "");
    job.HoldAfter(-1);
    job.WaitUntilIdle();
    ASSERT_TRUE(job.Poll(&status));
    EXPECT_EQ(status.Request, 0);
    EXPECT_EQ(status.Pos, 3);
    EXPECT_EQ(project("c-copy.prt"), "Dst");
}

TEST_F(TestVaultCopyJobTest, ACopiedAssemblyUsesThePartsCopiedWithItAndKeepsTheOthers)
{
    // The assembly comes first in the request, its copied part last: the
    // references are those of the whole copy, however it is stepped.
    for (const int stepSize : {1, 3}) {
        SCOPED_TRACE(stepSize);
        TestVaultState vault;
        seed(vault);
        addFrame(vault);
        TestVaultCopyProjectInfo both;
        both.User = "ann";
        both.Docs = {{"frame.tvrasm", "A", "frame-copy.tvrasm", "B", "Dst", "", "", "", "ann"},
                     {"A.PRT", "A", "a-copy.prt", "B", "Dst", "", "", "", "ann"}};
        TestVaultCopyJob& job = vault.CopyJob();
        job.SetStepPause(0);
        job.SetStepSize(stepSize);
        ASSERT_EQ(job.Start(both), 0);
        job.WaitUntilIdle();
        TestVaultDocument copied;
        ASSERT_TRUE(vault.Documents().FindDocument("frame-copy.tvrasm", &copied));
        const TestVaultRevision* latest = copied.FindRevision(QString());
        ASSERT_TRUE(latest);
        for (const auto& [config, list] :
             {std::pair{0, TestVaultConfig::Ref}, std::pair{1, TestVaultConfig::ExtRef}}) {
            const TestVaultItemList& now = *latest->Record.Configs[size_t(config)].Lists[list];
            ASSERT_EQ(now.size(), 2u);
            // The part copied with it, by its new name, project and revision.
            EXPECT_EQ(now[0].Name, "a-copy.prt");
            EXPECT_EQ(now[0].Project, "Dst");
            EXPECT_EQ(now[0].Rev, "B");
            // The part left behind, as it was.
            EXPECT_EQ(now[1].Name, "b.prt");
            EXPECT_EQ(now[1].Project, "Src");
            EXPECT_EQ(now[1].Rev, "A");
        }
        // The original is untouched.
        TestVaultDocument original;
        ASSERT_TRUE(vault.Documents().FindDocument("frame.tvrasm", &original));
        EXPECT_EQ((*original.FindRevision(QString())->Record.Configs[0].Lists[TestVaultConfig::Ref])[0].Name,
                  "a.prt");
    }
}

namespace {

using Doc = TestVaultCopyProjectInfo::Doc;

// "name project rev" of each reference of a document's latest revision, in
// every list of every configuration; empty when the vault does not hold it.
QStringList referencesOf(TestVaultState& vault, const QString& document)
{
    TestVaultDocument found;
    if (!vault.Documents().FindDocument(document, &found))
        return {};
    QStringList refs;
    for (const TestVaultConfig& config : found.Revisions.last().Record.Configs)
        for (const std::optional<TestVaultItemList>& list : config.Lists)
            if (list)
                for (const TestVaultItem& item : *list)
                    refs.append(QString("%1 %2 %3").arg(item.Name, item.Project, item.Rev));
    return refs;
}

Doc copyOf(const QString& name, const QString& newName, const QString& oldRev = "A", const QString& newRev = "")
{
    return {name, oldRev, newName, newRev, "Dst", "", "", "", "ann"};
}

} // namespace

TEST_F(TestVaultCopyJobTest, ACopyReferencesOnlyItsOwnCopiesThatExistAtTheRevisionTheyHold)
{
    struct Case
    {
        const char* name;
        // Copies started together, each a request of its own.
        QList<QList<Doc>> copies;
        QList<int> stepSizes;
        // Where the copy is held and looked at (-1: it runs to its end).
        int holdAfter = -1;
        // b-c.prt is taken after the check: b.prt's copy cannot be made.
        bool nameTaken = false;
        // Each copied assembly's references.
        QList<std::pair<QString, QStringList>> expected;
    };
    const QList<Doc> wholeCopy{copyOf("frame.tvrasm", "frame-c.tvrasm"), copyOf("a.prt", "a-c.prt"),
                               copyOf("b.prt", "b-c.prt")};
    const Case cases[] = {
        {"no new revision: the reference names the revision copied",
         {{copyOf("frame.tvrasm", "frame-c.tvrasm"), copyOf("a.prt", "a-c.prt", "B")}},
         {1, 3},
         -1,
         false,
         {{"frame-c.tvrasm", {"a-c.prt Dst B", "b.prt Src A"}}}},
        {"a new revision: the reference names it",
         {{copyOf("frame.tvrasm", "frame-c.tvrasm", "A", "C"), copyOf("a.prt", "a-c.prt", "B", "C")}},
         {1, 3},
         -1,
         false,
         {{"frame-c.tvrasm", {"a-c.prt Dst C", "b.prt Src A"}}}},
        // The assembly comes first in the request: it names the originals
        // until their copies exist.
        {"held after one document", {wholeCopy}, {1}, 1, false, {{"frame-c.tvrasm", {"a.prt Src A", "b.prt Src A"}}}},
        {"held after two documents", {wholeCopy}, {1}, 2, false, {{"frame-c.tvrasm", {"a-c.prt Dst A", "b.prt Src A"}}}},
        {"whole", {wholeCopy}, {1, 3}, -1, false, {{"frame-c.tvrasm", {"a-c.prt Dst A", "b-c.prt Dst A"}}}},
        // Never the document that took the copy's name.
        {"a referenced document that cannot be copied",
         {wholeCopy},
         {1, 3},
         -1,
         true,
         {{"frame-c.tvrasm", {"a-c.prt Dst A", "b.prt Src A"}}}},
        {"two copies of one project under way at once",
         {{copyOf("frame.tvrasm", "frame-1.tvrasm"), copyOf("a.prt", "a-1.prt")},
          {copyOf("frame.tvrasm", "frame-2.tvrasm"), copyOf("a.prt", "a-2.prt")}},
         {1, 3},
         -1,
         false,
         {{"frame-1.tvrasm", {"a-1.prt Dst A", "b.prt Src A"}}, {"frame-2.tvrasm", {"a-2.prt Dst A", "b.prt Src A"}}}},
    };
    for (const Case& c : cases) {
        for (const int stepSize : c.stepSizes) {
            SCOPED_TRACE(QString("%1, %2 a step").arg(c.name).arg(stepSize).toStdString());
            TestVaultState vault;
            seed(vault);
            addFrame(vault);
            // a.prt has a later revision, B.
            ASSERT_EQ(vault.Documents().ChangeDocument("a.prt", false,
                                                       [](TestVaultDocument& a, bool) {
                                                           TestVaultRevision later = a.Revisions.last();
                                                           later.Record.Rev = "B";
                                                           a.Revisions.append(later);
                                                           return 0;
                                                       }),
                      0);
            TestVaultCopyJob& job = vault.CopyJob();
            job.SetStepPause(0);
            job.SetStepSize(stepSize);
            // Nothing is copied before every copy has been asked for.
            job.HoldAfter(0);
            for (const QList<Doc>& docs : c.copies) {
                TestVaultCopyProjectInfo copy;
                copy.User = "ann";
                copy.Docs = docs;
                ASSERT_EQ(job.Start(copy), 0);
            }
            if (c.nameTaken) {
                ASSERT_EQ(vault.AddDocument("Dst", {"b-c.prt", "A", "ann"}), 0);
            }
            job.HoldAfter(c.holdAfter);
            TestVaultVaultStatus status;
            if (c.holdAfter < 0) {
                job.WaitUntilIdle();
            } else {
                // Held there until released.
                while (job.Poll(&status) && status.Pos < c.holdAfter)
                    std::this_thread::yield();
            }
            // Both of the assembly's lists alike.
            for (const auto& [assembly, refs] : c.expected)
                EXPECT_EQ(referencesOf(vault, assembly), refs + refs) << assembly.toStdString();
            // Every copy the vault holds now references only what it holds.
            for (const TestVaultDocument& d : vault.Documents().Documents())
                for (const QString& ref : d.Project == "Dst" ? referencesOf(vault, d.Name) : QStringList()) {
                    TestVaultDocument target;
                    EXPECT_TRUE(vault.Documents().FindDocument(ref.section(' ', 0, 0), &target))
                        << d.Name.toStdString() << " -> " << ref.toStdString();
                }
            job.HoldAfter(-1);
            job.WaitUntilIdle();
        }
    }
}
