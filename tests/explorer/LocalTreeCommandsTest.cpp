/*
 * Checks the local tree's command object (kestLocalServerAdminTreeCmds) on the tree that
 * LocalTreeFixture builds in a temporary shell layout. The tests cover how a path or pidl is
 * classed into an item kind, and how an item's path comes from its data (a link's target, a stored
 * path). They also cover which items may be renamed, deleted or copied, and finding roots by kind
 * or label. Further tests cover how Refresh and DeleteChildren treat the default folder's root. A
 * last test reads back the drag payloads built by kestLocalDragData.
 */
#include "LocalTreeFixture.h"

#include "explorer/kestLocalDragData.h"
#include "explorer/uiFileExplorerTreeItemData_c.h"

namespace {

// The admin commands with the classification's fill flag in reach.
class ProbeCmds : public kestLocalServerAdminTreeCmds
{
public:
    using kestLocalServerAdminTreeCmds::kestLocalServerAdminTreeCmds;
    // Sets the protected fill flag directly; ClassifyItem only returns kKindDefaultFolder for the
    // default folder while this flag is set.
    void SetDefaultFolderFill(int on) { m_defaultFolderFill = on; }
};

using LocalTreeCommandsTest = LocalTreeFixture;

TEST_F(LocalTreeCommandsTest, ClassifiesByPathAndFillFlag)
{
    MakeFile("default/a.txt");
    QTreeWidget tree;
    ProbeCmds cmds(&tree);
    struct Case
    {
        const char* name;
        QString path;
        int fill;
        int kind;
    } const cases[] = {
        {"a file", Path("default/a.txt"), 1, kKindFile},
        {"nothing there", Path("default/missing"), 1, kKindFile},
        {"the default folder while it is added", Path("default"), 1, kKindDefaultFolder},
        {"the default folder otherwise", Path("default"), 0, kKindFolder},
        {"another folder", Path("Documents"), 1, kKindFolder},
    };
    for (const Case& c : cases) {
        cmds.SetDefaultFolderFill(c.fill);
        // With an empty Pidl the kind depends on the path alone; a path to nothing is classed as a
        // file.
        EXPECT_EQ(cmds.ClassifyItem(c.path, Pidl()), c.kind) << c.name;
    }
    // With no path, the pidl of the drives folder is enough to give kKindMyComputer.
    EXPECT_EQ(cmds.ClassifyItem(QString(), ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DRIVES)),
              kKindMyComputer);
    QTreeWidgetItem plain;
    // A plain QTreeWidgetItem is not a shell item, so it has no kind and gives -1.
    EXPECT_EQ(cmds.GetItemKind(&plain), -1);
}

TEST_F(LocalTreeCommandsTest, ItemPathsComeFromTheItemData)
{
    MakeFile("default/target.txt");
    ASSERT_TRUE(QFile::link(Path("default/target.txt"), Path("default/link.txt")));
    QTreeWidgetItem* folder = DefaultRoot();
    Expand(folder);
    // A shortcut answers its target; a file added by path its stored path,
    // even an empty one; no item nothing.
    EXPECT_EQ(Cmds()->GetItemPath(Child(folder, "link.txt"), false), Path("default/target.txt"));
    QTreeWidgetItem* added = Cmds()->AddFileItem(folder, Path("default/target.txt"), 0);
    ASSERT_TRUE(added);
    EXPECT_EQ(Cmds()->GetItemKind(added), kKindFileByPath);
    EXPECT_EQ(Cmds()->GetItemPath(added, false), Path("default/target.txt"));
    auto* data =
        dynamic_cast<uiFileExplorerTreeItemData_c*>(qvFileExplorerShellTreeItem_c::From(added)->Data());
    qvFileExplorerShellTreeItem_c::From(added)->SetData(
        std::make_unique<uiFileExplorerQvTreeItemData_c>(data->m_pidl, kKindFileByPath, "x", QString()));
    EXPECT_EQ(Cmds()->GetItemPath(added, false), QString());
    EXPECT_EQ(Cmds()->GetItemPath(nullptr, false), QString());
    // Long paths are never cut.
    const QString deep = QStringLiteral("default/") + QString(120, 'd') + "/" + QString(120, 'e') + "/f.txt";
    MakeFile(deep);
    // If the item cannot be found, the comparison is against an empty string and the check fails.
    EXPECT_EQ(Cmds()->FindItemByPath(Path(deep))
                  ? Cmds()->GetItemPath(Cmds()->FindItemByPath(Path(deep)), false)
                  : QString(),
              Path(deep));
}

TEST_F(LocalTreeCommandsTest, WhatMayBeDoneWithRootsAndFiles)
{
    MakeFile("default/a.txt");
    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    Expand(desktop);
    // Searching from a null start covers the whole tree, not only one item's children.
    QTreeWidgetItem* computer =
        kestLocalServerAdminTreeCmds::FindItemByKind(Tree(), nullptr, kKindMyComputer, false, false);
    ASSERT_TRUE(computer);
    EXPECT_FALSE(Cmds()->CanDelete(computer));
    // Without a Recent root every root counts as its child: no root is renamed.
    EXPECT_FALSE(Cmds()->CanRename(DefaultRoot()));
    Expand(DefaultRoot());
    QTreeWidgetItem* file = Child(DefaultRoot(), "a.txt");
    EXPECT_TRUE(Cmds()->CanRename(file));
    EXPECT_TRUE(Cmds()->CanDelete(file));
    // An item added by path may not be renamed, deleted or copied, even though its file may.
    QTreeWidgetItem* added = Cmds()->AddFileItem(DefaultRoot(), Path("default/a.txt"), 0);
    EXPECT_FALSE(Cmds()->CanRename(added));
    EXPECT_FALSE(Cmds()->CanDelete(added));
    EXPECT_FALSE(Cmds()->CanCopy(added));
}

TEST_F(LocalTreeCommandsTest, FindingByKindStopsAtAnEmptyLabel)
{
    Tree();
    const QString label = DefaultRoot()->text(0);
    EXPECT_EQ(kestLocalServerAdminTreeCmds::FindItemByKind(Tree(), nullptr, kKindDefaultFolder, false, false),
              DefaultRoot());
    // Blanking the first root's label makes the search by kind stop before it reaches the default
    // root. The search by label still finds that root from an upper-cased label, so labels are
    // matched without regard to case.
    Tree()->topLevelItem(0)->setText(0, QString());
    EXPECT_EQ(kestLocalServerAdminTreeCmds::FindItemByKind(Tree(), nullptr, kKindDefaultFolder, false, false),
              nullptr);
    EXPECT_EQ(kestLocalServerAdminTreeCmds::FindItemByLabel(Tree(), nullptr, label.toUpper(), false, false),
              DefaultRoot());
}

TEST_F(LocalTreeCommandsTest, RefreshReplacesAChangedDefaultFolderAndKeepsAnUnchangedOne)
{
    MakeFile("default/a.txt");
    MakeFile("other/b.txt");
    Tree();
    QTreeWidgetItem* root = DefaultRoot();
    Expand(root);
    MakeFile("default/c.txt");
    // If the default folder is unchanged, the refresh keeps its root item and adds c.txt to it.
    Cmds()->Refresh(false);
    EXPECT_EQ(DefaultRoot(), root);
    EXPECT_EQ(Labels(root), QStringList({"a.txt", "c.txt"}));

    // Changing the save folder makes the next refresh rebuild the default root. Its label is
    // resource 580 followed by the new path in brackets, and it keeps the default-folder kind.
    app.m_strSaveInFolder = Path("other");
    Cmds()->Refresh(false);
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(DefaultRoot()->text(0),
              QStringLiteral("%1 (%2)").arg(CKestServerAdminApp::LoadString(580), Path("other")));
    EXPECT_EQ(Cmds()->GetItemKind(DefaultRoot()), kKindDefaultFolder);

    // A default folder that is gone leaves no root.
    app.m_strSaveInFolder = Path("gone");
    QDir(Path("other")).removeRecursively();
    Cmds()->Refresh(false);
    // Only the desktop root is left.
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
}

TEST_F(LocalTreeCommandsTest, DeletingALevelLeavesItsItemCurrentAndReadyToFillAgain)
{
    MakeFile("default/a.txt");
    MakeFile("default/b.txt");
    MakeFile("default/sub/c.txt");
    QTreeWidgetItem* root = DefaultRoot();
    Expand(root);
    ASSERT_EQ(Labels(root), QStringList({"sub", "a.txt", "b.txt"}));
    Expand(Child(root, "sub"));
    Tree()->setCurrentItem(Child(root, "b.txt"));

    // DeleteChildren returns 0 and moves the caret from b.txt up to the emptied root. Collapsing
    // and expanding again then refills the level from disk.
    EXPECT_EQ(Cmds()->DeleteChildren(root), 0);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(Tree()->currentItem(), root);
    root->setExpanded(false);
    Expand(root);
    EXPECT_EQ(Labels(root), QStringList({"sub", "a.txt", "b.txt"}));
}

TEST_F(LocalTreeCommandsTest, AResyncLeavesOrdinaryRootsAsTheyWere)
{
    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    Expand(desktop);
    MakeFile("Desktop/new.txt");
    // Refresh(true) does not reread the expanded desktop, so new.txt is missing; Refresh(false)
    // reads it.
    Cmds()->Refresh(true);
    EXPECT_FALSE(Child(desktop, "new.txt"));
    Cmds()->Refresh(false);
    EXPECT_TRUE(Child(desktop, "new.txt"));
}

TEST(LocalDragDataTest, PayloadsReadAsTheyWereWritten)
{
    using namespace kestLocalDragData;
    const QString path = QStringLiteral("/srv/Zeichnungen/Gehäuse.tvrdrw");
    const QByteArray payload = FileNamePayload(path);
    // The payload is two bytes per character plus a two-byte terminator, and the low byte comes
    // first ("/\0s\0"); the non-ASCII ä must survive the round trip.
    EXPECT_EQ(payload.size(), 2 * path.size() + 2);
    EXPECT_EQ(payload.left(4), QByteArray("/\0s\0", 4));
    EXPECT_EQ(PathFromFileNamePayload(payload), path);
    EXPECT_EQ(PathFromFileNamePayload(payload + QByteArray("x\0y\0", 4)), path) << "stops at the terminator";
    // Three bytes hold one whole character, 'a'; the odd byte 'b' is dropped.
    EXPECT_EQ(PathFromFileNamePayload(QByteArray("a\0b", 3)), QStringLiteral("a"))
        << "an odd byte is dropped";

    struct Case
    {
        QByteArray bytes;
        quint32 flag;
    } const cases[] = {
        {QByteArray("\x01\x00\x00\x00", 4), 1},
        {QByteArray("\x01\x02\x00\x00\xff", 5), 0x0201},
        {QByteArray("\x01\x00\x00", 3), 0},
        {QByteArray(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FetchedFlagFromPayload(c.bytes), c.flag) << c.bytes.toHex().toStdString();
}

} // namespace
