/*
 * Tests kestTavrinReferencesUtils, which lists an assembly's references and virtual components
 * through the document manager m_fake. Each test registers document data with Add, builds a reader
 * on the document's path, then checks the returned names and what m_fake recorded: the flags
 * passed, the search folders and that every opened document was closed again. The reference tests
 * also check that the search flags and folders set on m_fake are put back after each call,
 * including when a call throws.
 */
#include "readers/kestTavrinReferencesUtils.h"

#include "CadFixture.h"

using kestTavrinReferencesUtilsTest = CadFixture;

TEST_F(kestTavrinReferencesUtilsTest, ModesSetTheirFlagsAndTheOldFlagsComeBack)
{
    FakeDocumentData data;
    data.references = {"a.tvrprt", "b.tvrprt", "c.tvrprt"};
    // Only b.tvrprt carries a nonzero flag, and every expected list leaves out exactly that name.
    data.referenceFlags = {0, 1, 0};
    Add("top.tvrasm", data);
    kestTavrinReferencesUtils reader(&m_fake, Path("top.tvrasm"));
    // Seeding 7 lets each pass confirm that the reader puts the earlier search flags back after
    // its query.
    m_fake.searchFlags = 7;
    for (int mode : {1, 2, 3, 0}) {
        QStringList names;
        ASSERT_TRUE(reader.GetReferences(mode, &names));
        EXPECT_EQ(names, QStringList({"a.tvrprt", "c.tvrprt"}));
        EXPECT_EQ(m_fake.searchFlags, 7);
    }
    // Modes 1, 2 and 3 are expected to pass 16, 32 and 48, and mode 0 the same 48 as mode 3.
    EXPECT_EQ(m_fake.flagsSeen, QList<int>({16, 32, 48, 48}));

    // Without the extended query every name stays.
    m_fake.withdrawn.insert(DmCapability::ExtendedReferences);
    QStringList names;
    ASSERT_TRUE(reader.GetReferences(1, &names));
    // The flagged b.tvrprt is kept as well.
    EXPECT_EQ(names.size(), 3);
    ExpectAllClosed();
}

// Each mode hands over what the component answers to its own flags.
TEST_F(kestTavrinReferencesUtilsTest, EachModeGetsTheComponentsAnswerToItsFlags)
{
    FakeDocumentData data;
    data.references = {"a.tvrprt", "sub.tvrasm", "c.tvrprt"};
    data.referenceFlags = {0, 0, 1};
    // Only flags 16 and 32 have entries here; mode 3's expected list equals the references without
    // the flagged c.tvrprt.
    data.referencesBySearch = {{16, {"a.tvrprt"}}, {32, {"sub.tvrasm"}}};
    Add("top.tvrasm", data);
    kestTavrinReferencesUtils reader(&m_fake, Path("top.tvrasm"));
    const struct
    {
        int mode;
        QStringList names;
    } cases[] = {{1, {"a.tvrprt"}}, {2, {"sub.tvrasm"}}, {3, {"a.tvrprt", "sub.tvrasm"}}};
    for (const auto& c : cases) {
        QStringList names;
        ASSERT_TRUE(reader.GetReferences(c.mode, &names)) << c.mode;
        EXPECT_EQ(names, c.names) << c.mode;
    }
    ExpectAllClosed();
}

TEST_F(kestTavrinReferencesUtilsTest, SearchFoldersInOrderThenTheDocumentsOwn)
{
    FakeDocumentData data;
    data.references = {"a.tvrprt"};
    data.referenceFlags = {0};
    Add("top.tvrasm", data);
    kestTavrinReferencesUtils reader(&m_fake, Path("top.tvrasm"));
    QStringList names;
    // The folder text is split on ';' into folders tried in order, and the document's own folder
    // is appended last.
    ASSERT_TRUE(reader.GetReferences(3, "C:\\one;D:\\two", &names));
    EXPECT_EQ(m_fake.foldersSeen, QStringList({"C:\\one", "D:\\two", m_dir.path()}));
    EXPECT_TRUE(m_fake.searchFolders.isEmpty());
    // Here ';whole' reaches m_fake as a single folder rather than being split.
    ASSERT_TRUE(reader.GetReferences(3, ";whole", &names));
    EXPECT_EQ(m_fake.foldersSeen, QStringList({";whole", m_dir.path()}));
    // With no folder text, only the document's own folder is searched.
    ASSERT_TRUE(reader.GetReferences(3, QString(), &names));
    EXPECT_EQ(m_fake.foldersSeen, QStringList({m_dir.path()}));
}

TEST_F(kestTavrinReferencesUtilsTest, FailuresAndUnequalListsAndThrows)
{
    FakeDocumentData data;
    data.references = {"a.tvrprt", "b.tvrprt", "c.tvrprt"};
    data.referenceFlags = {1}; // fewer flags than names: the rest are kept
    Add("top.tvrasm", data);
    Add("bare.tvrasm");
    QStringList names{"kept"};
    // bare.tvrasm has no reference data, so the call fails and leaves the caller's list as it was.
    EXPECT_FALSE(kestTavrinReferencesUtils(&m_fake, Path("bare.tvrasm")).GetReferences(1, &names));
    EXPECT_EQ(names, QStringList({"kept"}));
    EXPECT_FALSE(kestTavrinReferencesUtils(&m_fake, QString()).GetReferences(1, &names));

    kestTavrinReferencesUtils reader(&m_fake, Path("top.tvrasm"));
    names.clear();
    ASSERT_TRUE(reader.GetReferences(1, &names));
    EXPECT_EQ(names, QStringList({"b.tvrprt", "c.tvrprt"}));

    // The throw happens inside the reader, which must still report false, restore the flags and
    // clear the folders set from "x;y".
    m_fake.searchFlags = 5;
    m_fake.throwing = "GetReferences2";
    EXPECT_FALSE(reader.GetReferences(2, "x;y", &names));
    EXPECT_EQ(m_fake.searchFlags, 5);
    EXPECT_TRUE(m_fake.searchFolders.isEmpty());
    ExpectAllClosed();
}

TEST_F(kestTavrinReferencesUtilsTest, VirtualComponentsOnlyFromNewerVersions)
{
    FakeDocumentData data;
    // 3799 lies just below the 3800 checked later, so this call succeeds with an empty list, which
    // also clears "old".
    data.version = 3799;
    // Only entries marked true are expected back, so "bolt" is left out.
    data.configurations[0].componentObjects = {{"Inner^top", true}, {"bolt", false}};
    FakeConfigurationData other{"Other"};
    other.componentObjects = {{"Other^top", true}};
    data.configurations.append(other);
    Add("top.tvrasm", data);
    kestTavrinReferencesUtils reader(&m_fake, Path("top.tvrasm"));
    QStringList names{"old"};
    EXPECT_TRUE(reader.GetVirtualComponents(&names));
    EXPECT_TRUE(names.isEmpty());

    m_fake.documents[Path("top.tvrasm")].version = 3800;
    ASSERT_TRUE(reader.GetVirtualComponents(&names));
    EXPECT_EQ(names, QStringList({"Inner^top"}));
    // Naming a configuration reads that configuration instead of the first one.
    ASSERT_TRUE(reader.GetVirtualComponents("Other", &names));
    EXPECT_EQ(names, QStringList({"Other^top"}));

    // A failing or throwing request keeps what was found so far, or ends with 0.
    m_fake.failing.insert("GetName");
    // With every GetName failing, no name is collected, yet the call still returns true.
    EXPECT_TRUE(reader.GetVirtualComponents(&names));
    EXPECT_TRUE(names.isEmpty());
    m_fake.throwing = "GetComponentCount";
    // A throw from GetComponentCount makes the whole call return false.
    EXPECT_FALSE(reader.GetVirtualComponents(&names));
    ExpectAllClosed();
}
