/*
 * Checks how the shell tree's command object keeps one folder level in step with the disk. Each
 * test builds files under the fixture's root with MakeFile, opens a level through Expanded,
 * InsertPath or ExpandItem, and changes the disk. It then calls RefreshLevel, RefreshLevelOf or
 * ExpandItem and compares the level's labels, item pointers, expansion and Children() counts. A
 * refresh must drop items whose entries are gone and add items for new ones. It must keep the very
 * same item object for an entry that is still there, so selection, expansion and changed labels
 * survive. ScanFolder's snapshots and the message about names that are not text are covered as
 * well.
 */
#include "ShellTreeFixture.h"
#include "app/Screenshot.h"
#include "platform/MessageBox.h"
#include "platform/SystemFileName.h"
#include "platform/ui/WidgetMessageBox.h"
#include "support/RawFileNames.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QScopeGuard>

#include <memory>

namespace {

// Adds nothing to the fixture; it only gives these tests their own suite name.
class FolderLevelTest : public ShellTreeFixture
{
};

TEST_F(FolderLevelTest, ARefreshRemovesInsertsAndKeepsItemsReachingIntoExpandedLevels)
{
    MakeFile("data/p/keep.txt");
    MakeFile("data/p/drop.txt");
    MakeFile("data/p/sub/old.txt");
    QTreeWidgetItem* root = Expanded("data/p");
    QTreeWidgetItem* sub = Child(root, "sub");
    // The sublevel is expanded before the disk changes, so the refresh below must reach into it;
    // that is why new.txt is expected under sub.
    m_cmds->ExpandItem(sub, TVE_EXPAND, false);
    QTreeWidgetItem* keep = Child(root, "keep.txt");
    keep->setText(0, "relabelled"); // a refresh leaves a matching item's label alone
    // Making the kept item current lets the test check that the refresh leaves the caret where it
    // was.
    m_tree.setCurrentItem(keep);

    ASSERT_TRUE(QFile::remove(Path("data/p/drop.txt")));
    MakeFile("data/p/added.txt");
    MakeFile("data/p/sub/new.txt");
    EXPECT_EQ(m_cmds->RefreshLevelOf(root, false), 1);

    // The kept file is found by its changed label, which shows that the refresh matched it to
    // keep.txt without relabelling it.
    EXPECT_EQ(Labels(root), QStringList({"sub", "added.txt", "relabelled"}));
    EXPECT_EQ(Child(root, "relabelled"), keep);
    EXPECT_EQ(m_tree.currentItem(), keep);
    EXPECT_EQ(Child(root, "sub"), sub);
    EXPECT_TRUE(sub->isExpanded());
    EXPECT_EQ(Labels(sub), QStringList({"new.txt", "old.txt"}));
}

TEST_F(FolderLevelTest, ACollapsedLevelIsLeftAloneUnlessForced)
{
    MakeFile("data/p/a.txt");
    QTreeWidgetItem* root = Expanded("data/p");
    root->setExpanded(false);
    MakeFile("data/p/b.txt");
    // With force false, a collapsed level is not reread. The call still returns 1, but b.txt only
    // appears once the item is expanded below.
    EXPECT_EQ(m_cmds->RefreshLevel(root, false), 1);
    EXPECT_EQ(Labels(root), QStringList({"a.txt"}));
    // Expanding an item that has children refreshes it.
    m_cmds->ExpandItem(root, TVE_EXPAND, false);
    EXPECT_EQ(Labels(root), QStringList({"a.txt", "b.txt"}));
}

TEST_F(FolderLevelTest, AFolderThatVanishedLosesItsChildrenOnRefresh)
{
    MakeFile("data/p/a.txt");
    MakeFile("data/p/b.txt");
    QTreeWidgetItem* root = Expanded("data/p");
    ASSERT_EQ(root->childCount(), 2);
    ASSERT_TRUE(QDir(Path("data/p")).removeRecursively());
    // The level is forced, so it is reread even though the folder is gone; this empties it and
    // also clears the item's child count.
    m_cmds->RefreshLevel(root, true);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(Shell(root)->Children(), 0);
}

TEST_F(FolderLevelTest, AFolderThatCannotBeListedLosesItsButtonWhenFilled)
{
    MakeFile("data/p/a.txt");
    QTreeWidgetItem* root = m_cmds->InsertPath(nullptr, Path("data/p"));
    // The item was inserted but never filled, so Children() is 1 from a.txt on disk while
    // childCount() is still 0.
    ASSERT_EQ(Shell(root)->Children(), 1);
    ASSERT_TRUE(QDir(Path("data/p")).removeRecursively());
    // Filling a folder that can no longer be listed leaves no children and sets Children() to 0,
    // which takes away the expand button.
    m_cmds->ExpandItem(root, TVE_EXPAND, false);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(Shell(root)->Children(), 0);
}

TEST_F(FolderLevelTest, NamesThisFileSystemTellsApartAreTwoChildrenThroughARefresh)
{
    // Names that differ only in case, or only before a backslash (a plain
    // character here), are two files, so the tree shows two items.
    const struct
    {
        const char* folder;
        const char* first;
        const char* second;
    } cases[] = {
        {"data/case", "Part.tvrprt", "part.tvrprt"},
        {"data/slash", "a\\b.txt", "c\\b.txt"},
    };
    for (const auto& c : cases) {
        MakeFile(QStringLiteral("%1/%2").arg(c.folder, c.first));
        MakeFile(QStringLiteral("%1/%2").arg(c.folder, c.second));
        QTreeWidgetItem* root = Expanded(c.folder);
        ASSERT_EQ(root->childCount(), 2) << c.folder;
        EXPECT_EQ(QSet<QString>({root->child(0)->text(0), root->child(1)->text(0)}),
                  QSet<QString>({c.first, c.second}))
            << c.folder;
        // The first item is remembered so the refresh can be shown to keep it; if the two names
        // were matched as one, the refresh would replace or drop an item.
        QTreeWidgetItem* first = root->child(0);
        m_cmds->RefreshLevel(root, false);
        EXPECT_EQ(root->childCount(), 2) << c.folder;
        EXPECT_EQ(root->child(0), first) << c.folder;
    }
}

TEST_F(FolderLevelTest, ARefreshKeepsTheFirstOfTwoItemsOfOneFileAndUpdatesEachKeptItemFromItsOwnEntry)
{
    MakeFile("data/p/a.txt");
    MakeFolder("data/p/sub");
    QTreeWidgetItem* root = Expanded("data/p");
    QTreeWidgetItem* sub = Child(root, "sub");
    QTreeWidgetItem* first = Child(root, "a.txt");
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(Shell(sub)->Children(), 0);
    // This adds a second item for a.txt by hand; it lands at index 2, after sub and the first
    // a.txt.
    QTreeWidgetItem* second = m_cmds->InsertPath(root, Path("data/p/a.txt"));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(root->indexOfChild(second), 2);

    MakeFile("data/p/sub/inner.txt");
    // The refresh keeps only the first a.txt. Sub's Children() goes from 0 to 1 because inner.txt
    // now exists, while a.txt's stays 0. Each kept item is therefore updated from its own entry
    // and not from its neighbour's.
    m_cmds->RefreshLevel(root, false);
    EXPECT_EQ(Labels(root), QStringList({"sub", "a.txt"}));
    EXPECT_EQ(Child(root, "a.txt"), first);
    EXPECT_EQ(Child(root, "sub"), sub);
    EXPECT_EQ(Shell(sub)->Children(), 1);
    EXPECT_EQ(Shell(first)->Children(), 0);
}

TEST_F(FolderLevelTest, ARefreshBuildsAnEntryReplacedByOneOfAnotherKindAsWhatItIsNow)
{
    // An opened folder replaced by a file of its name, and a file by a folder.
    MakeFile("data/p/swap/inner.txt");
    MakeFile("data/p/flip");
    QTreeWidgetItem* root = Expanded("data/p");
    QTreeWidgetItem* swap = Child(root, "swap");
    ASSERT_NE(swap, nullptr);
    // Swap is opened so that it has children and is expanded before it turns into a file.
    m_cmds->ExpandItem(swap, TVE_EXPAND, false);
    ASSERT_TRUE(swap->isExpanded());
    ASSERT_TRUE(QDir(Path("data/p/swap")).removeRecursively());
    MakeFile("data/p/swap");
    ASSERT_TRUE(QFile::remove(Path("data/p/flip")));
    MakeFile("data/p/flip/inner.txt");

    m_cmds->RefreshLevel(root, false);
    // Each is the item it was, standing for what is there now, in the
    // place of its kind: folders first.
    EXPECT_EQ(Labels(root), QStringList({"flip", "swap"}));
    EXPECT_EQ(Child(root, "swap"), swap);
    for (const char* name : {"flip", "swap"})
        EXPECT_EQ(m_cmds->GetItemPidl(Child(root, name)), ShellNamespace::ParseDisplayName(Path("data/p/") + name))
            << name;
    // Swap is now a file, so the refresh collapses it and removes its old children and its button.
    EXPECT_FALSE(swap->isExpanded());
    EXPECT_EQ(swap->childCount(), 0);
    EXPECT_EQ(Shell(swap)->Children(), 0);
    QTreeWidgetItem* flip = Child(root, "flip");
    // Flip, now a folder, gets a button (Children() is 1) but no children until it is expanded
    // below.
    EXPECT_EQ(Shell(flip)->Children(), 1);
    m_cmds->ExpandItem(flip, TVE_EXPAND, false);
    EXPECT_EQ(Labels(flip), QStringList({"inner.txt"}));
}

TEST_F(FolderLevelTest, ADriveNamedApartFromItsFolderSurvivesARefresh)
{
    MakeFile("data/x.txt");
    // The drives item's children are volumes; the fixture's one volume shows as Data Disk, a label
    // that is not its folder's name.
    QTreeWidgetItem* computer = m_cmds->InsertSpecialFolderLast(nullptr, Shell::CSIDL_DRIVES);
    m_cmds->ExpandItem(computer, TVE_EXPAND, false);
    QTreeWidgetItem* drive = Child(computer, "Data Disk");
    ASSERT_NE(drive, nullptr);
    m_cmds->ExpandItem(drive, TVE_EXPAND, false);
    // The drive must be matched to its entry by something other than its label, or it would be
    // replaced and lose its expansion.
    m_cmds->RefreshLevel(computer, false);
    EXPECT_EQ(Child(computer, "Data Disk"), drive);
    EXPECT_TRUE(drive->isExpanded());
    EXPECT_EQ(Labels(drive), QStringList({"x.txt"}));
}

TEST_F(FolderLevelTest, AScanOfDepthOneBuildsNoNestedSnapshots)
{
    MakeFile("data/p/sub/deeper/f.txt");
    const Pidl pidl = ShellNamespace::ParseDisplayName(Path("data/p"));
    const ShellFolder folder(pidl);
    // Depth 1 gives only the top entries; depth 2 also hangs a nested snapshot on each folder
    // entry (m_children). Both depths report sub with a button and m_driveType -1.
    for (int depth : {1, 2}) {
        qvFolderSnapshot snapshot;
        EXPECT_TRUE(m_cmds->ScanFolder(&folder, pidl, depth, &snapshot, true));
        ASSERT_EQ(snapshot.size(), 1u);
        const auto& entry = snapshot.begin()->second;
        EXPECT_EQ(snapshot.begin()->first, "sub");
        EXPECT_EQ(entry->m_path, Path("data/p/sub"));
        EXPECT_EQ(entry->m_hasChildren, 1);
        EXPECT_EQ(entry->m_driveType, -1);
        EXPECT_EQ(entry->m_children != nullptr, depth == 2) << depth;
    }
    qvFolderSnapshot untouched;
    // Depth 0 succeeds and scans nothing, leaving the snapshot empty; a null folder makes the scan
    // return false.
    EXPECT_TRUE(m_cmds->ScanFolder(&folder, pidl, 0, &untouched, true));
    EXPECT_TRUE(untouched.empty());
    EXPECT_FALSE(m_cmds->ScanFolder(nullptr, pidl, 1, &untouched, true));
}

TEST_F(FolderLevelTest, OnlyExpandingFillsALevel)
{
    MakeFile("data/p/a.txt");
    QTreeWidgetItem* root = m_cmds->InsertPath(nullptr, Path("data/p"));
    // A collapse returns 1 but does not fill the level.
    EXPECT_EQ(m_cmds->ExpandItem(root, TVE_COLLAPSE, false), 1);
    EXPECT_EQ(root->childCount(), 0);
    // Without an item, ExpandItem returns 0.
    EXPECT_EQ(m_cmds->ExpandItem(nullptr, TVE_EXPAND, false), 0);
    long result = -1;
    // The expanding notification carries the action and the item; it fills the level and writes 0
    // to result.
    m_cmds->OnItemExpandingNotify({TVE_EXPAND, nullptr, root}, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Labels(root), QStringList({"a.txt"}));
    // The control expands the item itself after the notification.
    EXPECT_FALSE(root->isExpanded());
}

// A file and a folder whose names are no UTF-8 text lie beside good ones.
// Their names in text would name other files (a rename, a copy or a save
// would make a new file beside the real one), so the level leaves them out
// and says which and why when the user opens it; a refresh neither brings
// them back nor says it again.
TEST_F(FolderLevelTest, EntriesWhoseNamesAreNoTextAreLeftOutAndTheUserToldWhy)
{
    MakeFile("data/p/good.txt");
    MakeFile("data/p/goodsub/in.txt");
    // The tree is removed through its encoded byte path because the raw entries' names cannot be
    // held in a QString.
    const auto cleanup = qScopeGuard([this] { RemoveRawTree(QFile::encodeName(Path("data/p"))); });
    MakeRawEntry(Path("data/p"), "bad\xff.txt", false);
    MakeRawEntry(Path("data/p"), "sub\xfe", true);
    QList<MessageBoxRequest> asked;
    // The handler records every request and answers IDOK, so no box waits for input; the guard
    // below puts the previous handler back.
    const MessageBoxHandler previous = SetMessageBoxHandler([&asked](const MessageBoxRequest& request) {
        asked << request;
        return IDOK;
    });
    const auto restore = qScopeGuard([previous] { SetMessageBoxHandler(previous); });

    QTreeWidgetItem* root = Expanded("data/p");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Labels(root), QStringList({"goodsub", "good.txt"}));
    // Both left-out entries are reported in one box, one line each.
    ASSERT_EQ(asked.size(), 1);
    const QString lost(QChar::ReplacementCharacter);
    QStringList lines = asked[0].text.split(QLatin1Char('\n'));
    // The lines are sorted before comparing, so the order in which the level met the two entries
    // does not matter; each name shows the replacement character where its bad byte was.
    lines.sort();
    EXPECT_EQ(lines, QStringList({SystemFileName::RefusalText(Path("data/p/bad" + lost + ".txt")),
                                  SystemFileName::RefusalText(Path("data/p/sub" + lost))}));
    // The box is owned by the tree widget.
    EXPECT_EQ(asked[0].owner, static_cast<void*>(&m_tree));
    std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
    box->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(SaveScreenshot(box.get(), QStringLiteral("explorer_names_not_text")).isEmpty());

    asked.clear();
    MakeFile("data/p/added.txt");
    // The refresh adds added.txt but still leaves out both bad entries, and the empty request list
    // shows it does not report them again.
    EXPECT_EQ(m_cmds->RefreshLevelOf(root, false), 1);
    EXPECT_EQ(Labels(root), QStringList({"goodsub", "added.txt", "good.txt"}));
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
