/*
 * Drives the shell tree commands through the fixture's temporary namespace and checks what they
 * produce: option and root-item bits, the desktop, Computer and Network levels, and the order and
 * filtering of a folder's children. It also covers children buttons, shortcut targets, item
 * capabilities and names, label editing and path labels. Most tests expand an item once with
 * ExpandItem and compare the child labels in tree order. Table-driven tests tag each failure with
 * the case name. One test runs without the fixture, against the layout detected from the running
 * system.
 */
#include "ShellTreeFixture.h"

namespace {

using Utils = qvFileExplorerShellTreeUtils_c;

class ShellTreeTest : public ShellTreeFixture
{
};

TEST_F(ShellTreeTest, OptionsKeepTheirDefaultsAndNeverBecomeEmpty)
{
    EXPECT_EQ(m_cmds->GetOptions(), 0x33u);
    EXPECT_EQ(m_cmds->GetRootItems(), 0x0Bu);
    EXPECT_TRUE(m_cmds->GetFollowShortcuts());
    EXPECT_EQ(m_cmds->GetFirstShellCommandId(), 1);
    EXPECT_EQ(m_cmds->GetLastShellCommandId(), 10000);
    m_cmds->SetShowFiles(false);
    m_cmds->SetShowShortcuts(false);
    m_cmds->SetShowDesktopShortcuts(false);
    // Together the three setters clear 0x01, 0x10 and 0x20 from 0x33, leaving only 0x02.
    EXPECT_EQ(m_cmds->GetOptions(), 0x02u);
    m_cmds->SetShowFolders(false); // the only bit left
    EXPECT_EQ(m_cmds->GetOptions(), 0x02u);
    m_cmds->SetShowHidden(true);
    // Showing hidden items adds 0x04: 0x02 | 0x04 gives 0x06.
    EXPECT_EQ(m_cmds->GetOptions(), 0x06u);
    m_cmds->SetShowMyComputer(false);
    m_cmds->SetShowRecycleBin(true);
    // 0x0B with 0x08 cleared and 0x04 set gives 0x07.
    EXPECT_EQ(m_cmds->GetRootItems(), 0x07u);
}

TEST_F(ShellTreeTest, TheDesktopShowsTheSpecialFoldersItsRootBitsAllowThenItsFiles)
{
    MakeFile("Desktop/notes.txt");
    MakeFile("Desktop/.hidden");
    QTreeWidgetItem* desktop = m_cmds->InsertSpecialFolderLast(nullptr, Shell::CSIDL_DESKTOP);
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(m_cmds->GetItemSpecialFolder(desktop), 0);
    // Before expansion the desktop reports one child, a button shown without reading the folder.
    EXPECT_EQ(Shell(desktop)->Children(), 1);
    // Expanding lists the special folders first and then the desktop's own files; .hidden is left
    // out because the default options lack the hidden bit 0x04.
    m_cmds->ExpandItem(desktop, TVE_EXPAND, false);
    EXPECT_TRUE(desktop->isExpanded());
    // The trash is excluded by default and there is no control panel.
    EXPECT_EQ(Labels(desktop), QStringList({"Documents", "Computer", "Network", "notes.txt"}));
    EXPECT_EQ(m_cmds->GetItemSpecialFolder(Child(desktop, "notes.txt")), -1);

    // Option changes only reach an existing level once the excluded list is rebuilt and the level
    // refreshed, as the next calls do.
    m_cmds->SetShowMyDocuments(false);
    m_cmds->SetShowRecycleBin(true);
    m_cmds->BuildExcludedList();
    m_cmds->RefreshLevel(desktop, true);
    EXPECT_EQ(Labels(desktop), QStringList({"Computer", "Network", "Trash", "notes.txt"}));
    // No item is made for an invalid id or for a special folder the layout does not provide.
    EXPECT_EQ(m_cmds->InsertSpecialFolderLast(nullptr, -1), nullptr);
    EXPECT_EQ(m_cmds->InsertSpecialFolderLast(nullptr, Shell::CSIDL_CONTROLS), nullptr);
}

TEST_F(ShellTreeTest, ComputerShowsItsDrivesAndButtonsOnlyWhatItMayProbe)
{
    QTreeWidgetItem* computer = m_cmds->InsertSpecialFolderLast(nullptr, Shell::CSIDL_DRIVES);
    ASSERT_NE(computer, nullptr);
    // The expected order follows the root paths data, share, usb, not the labels or their order in
    // the layout.
    m_cmds->ExpandItem(computer, TVE_EXPAND, false);
    // The drive whose root is missing is never inserted.
    // Drives come in the order of their roots, as drive letters would.
    EXPECT_EQ(Labels(computer), QStringList({"Data Disk", "Team", "Stick"}));
    // Empty drives: the removable and the network one get a button unread,
    // the fixed one is looked into and has nothing.
    EXPECT_EQ(Shell(Child(computer, "Data Disk"))->Children(), 0);
    EXPECT_EQ(Shell(Child(computer, "Stick"))->Children(), 1);
    EXPECT_EQ(Shell(Child(computer, "Team"))->Children(), 1);
    // Shared items carry the share overlay.
    EXPECT_EQ(Shell(Child(computer, "Team"))->State() & TVIS_OVERLAYMASK, 0u);
    // The network level lists the layout's single share, whose item carries the overlay value
    // 0x100.
    QTreeWidgetItem* network = m_cmds->InsertSpecialFolderLast(nullptr, Shell::CSIDL_NETWORK);
    m_cmds->ExpandItem(network, TVE_EXPAND, false);
    ASSERT_EQ(network->childCount(), 1);
    EXPECT_EQ(Shell(network->child(0))->State() & TVIS_OVERLAYMASK, 0x100u);
}

TEST_F(ShellTreeTest, ALevelShowsFoldersThenFilesFilteredByTheOptions)
{
    MakeFolder("data/p/sub");
    MakeFile("data/p/sub/inner.txt");
    MakeFile("data/p/b.txt");
    MakeFile("data/p/A.txt");
    MakeFile("data/p/file10");
    MakeFile("data/p/file2");
    MakeFile("data/p/.cache");
    // One link to a folder and one to a file, so both kinds of shortcut appear.
    MakeLink("data/p/sub", "data/p/to-sub");
    MakeLink("data/p/b.txt", "data/p/to-b");

    QTreeWidgetItem* root = Expanded("data/p");
    ASSERT_NE(root, nullptr);
    // Folders come first, then the rest by name, ignoring case (A.txt before b.txt) and comparing
    // digit runs as numbers (file2 before file10); .cache is hidden and left out.
    EXPECT_EQ(Labels(root), QStringList({"sub", "A.txt", "b.txt", "file2", "file10", "to-b", "to-sub"}));
    // A folder gets a button, a plain file none.
    EXPECT_EQ(Shell(Child(root, "sub"))->Children(), 1);
    EXPECT_EQ(Shell(Child(root, "A.txt"))->Children(), 0);
    // Shortcuts: the overlay, their kind, a button when they lead to a folder.
    QTreeWidgetItem* toSub = Child(root, "to-sub");
    EXPECT_EQ(Shell(toSub)->State() & TVIS_OVERLAYMASK, 0x200u);
    EXPECT_TRUE(m_cmds->IsShortcutItem(toSub));
    EXPECT_EQ(Shell(toSub)->Children(), 1);
    EXPECT_EQ(Shell(Child(root, "to-b"))->Children(), 0);
    EXPECT_EQ(m_cmds->GetShellItemPath(toSub, false), Path("data/p/to-sub"));
    EXPECT_EQ(m_cmds->GetShellItemPath(toSub, true), Path("data/p/sub"));
    // A followed shortcut to a folder expands into the folder's children.
    m_cmds->ExpandItem(toSub, TVE_EXPAND, false);
    EXPECT_EQ(Labels(toSub), QStringList({"inner.txt"}));

    // Against the defaults 0x33, the cases tie each bit to what is shown: adding 0x04 brings in
    // hidden items, and dropping 0x01, 0x02 or 0x10 removes files, folders or shortcuts.
    const struct
    {
        const char* name;
        quint32 options;
        bool follow;
        QStringList labels;
    } cases[] = {
        {"hidden shown",
         0x37,
         true,
         {"sub", ".cache", "A.txt", "b.txt", "file2", "file10", "to-b", "to-sub"}},
        {"no files", 0x32, true, {"sub"}},
        {"no folders", 0x31, true, {"A.txt", "b.txt", "file2", "file10", "to-b"}},
        {"no shortcuts", 0x23, true, {"sub", "A.txt", "b.txt", "file2", "file10"}},
        {"shortcuts not followed", 0x31, false, {"A.txt", "b.txt", "file2", "file10", "to-b", "to-sub"}},
    };
    // In "no folders" to-sub vanishes too, since a followed link to a folder counts as a folder;
    // with following off, the same options list it among the files.
    for (const auto& c : cases) {
        TestShellTreeCmds cmds(&m_tree);
        // Wanted bits are set before any is cleared, so a clear never runs into the rule that the
        // last set option bit stays on.
        for (quint32 bit = 1; bit <= 0x20; bit <<= 1) {
            if (c.options & bit)
                cmds.SetOption(bit, true);
        }
        for (quint32 bit = 1; bit <= 0x20; bit <<= 1) {
            if (!(c.options & bit))
                cmds.SetOption(bit, false);
        }
        cmds.SetFollowShortcuts(c.follow);
        QTreeWidgetItem* item = cmds.InsertPath(nullptr, Path("data/p"));
        ASSERT_NE(item, nullptr) << c.name;
        cmds.ExpandItem(item, TVE_EXPAND, false);
        EXPECT_EQ(Labels(item), c.labels) << c.name;
        // A shown hidden item is marked with the cut state.
        if (QTreeWidgetItem* hidden = Child(item, ".cache")) {
            EXPECT_EQ(Shell(hidden)->State() & TVIS_CUT, TVIS_CUT) << c.name;
        }
        // Deleting the root takes it out of the shared tree before the next case builds its own.
        delete item;
    }
}

TEST_F(ShellTreeTest, AFolderOfHiddenFilesHasAButtonOnlyWhenHiddenItemsAreShown)
{
    MakeFile("data/only-hidden/.a");
    MakeFolder("data/empty");
    // Expanding the parent gives both folders their first buttons under the default options, which
    // hide hidden items.
    QTreeWidgetItem* parent = Expanded("data");
    EXPECT_EQ(Shell(Child(parent, "only-hidden"))->Children(), 0);
    EXPECT_EQ(Shell(Child(parent, "empty"))->Children(), 0);
    // Changing the option leaves existing items as they are, so each button is recomputed
    // explicitly.
    m_cmds->SetShowHidden(true);
    m_cmds->UpdateChildrenButton(Child(parent, "only-hidden"));
    m_cmds->UpdateChildrenButton(Child(parent, "empty"));
    EXPECT_EQ(Shell(Child(parent, "only-hidden"))->Children(), 1);
    // A folder with nothing in it stays without a button either way.
    EXPECT_EQ(Shell(Child(parent, "empty"))->Children(), 0);
}

TEST_F(ShellTreeTest, ShortcutTargetsAndTheirResolution)
{
    MakeFolder("data/target");
    MakeFile("data/site.url");
    MakeFile("data/plain.txt");
    MakeLink("data/target", "data/to-folder");
    MakeLink("data/plain.txt", "data/to-file");
    MakeLink("data/nowhere", "data/broken");

    const struct
    {
        const char* name;
        QString path;
        bool ok;
        QString target;
        bool toFolder;
    } cases[] = {
        {"internet shortcut", Path("data/site.url"), true, Path("data/site.url"), false},
        {"link to a folder", Path("data/to-folder"), true, Path("data/target"), true},
        {"link to a file", Path("data/to-file"), true, Path("data/plain.txt"), false},
        {"broken link", Path("data/broken"), true, Path("data/nowhere"), false},
        {"not a shortcut", Path("data/plain.txt"), false, QString(), false},
    };
    // A .url file counts as a shortcut to itself, a broken link still yields its missing target,
    // and a plain file fails with an empty target; only the link to an existing folder counts as a
    // shortcut to a folder.
    for (const auto& c : cases) {
        QString target;
        qvShellFindData findData;
        EXPECT_EQ(SUCCEEDED(m_cmds->GetShortcutTargetPath(c.path, &target, &findData)), c.ok) << c.name;
        EXPECT_EQ(target, c.target) << c.name;
        EXPECT_EQ(m_cmds->IsShortcutToFolder(c.path), c.toFolder) << c.name;
    }
    // A target longer than the reader's buffer is no target rather than a cut one.
    QString longTarget = Path("data");
    // Each step adds a slash and 200 characters until the target is at least 800 long.
    while (longTarget.size() < 800)
        longTarget += "/" + QString(200, 'y');
    ASSERT_TRUE(QFile::link(longTarget, Path("data/long")));
    QString target;
    EXPECT_TRUE(FAILED(m_cmds->GetShortcutTargetPath(Path("data/long"), &target, nullptr)));
    EXPECT_TRUE(target.isEmpty());

    QString resolved;
    // Resolution gives the canonical path, which also resolves any links in the temporary folder's
    // own path, so the expectation is canonicalized too.
    EXPECT_TRUE(SUCCEEDED(m_cmds->ResolveShortcutLink(Path("data/to-file"), &resolved)));
    EXPECT_EQ(resolved, QFileInfo(Path("data/plain.txt")).canonicalFilePath());
    // A link whose target is missing fails to resolve, although GetShortcutTargetPath above still
    // returned its target.
    EXPECT_TRUE(FAILED(m_cmds->ResolveShortcutLink(Path("data/broken"), &resolved)));
}

TEST_F(ShellTreeTest, CapabilitiesNamesAndPathNamesComeFromTheShell)
{
    MakeFile("data/p/a.tvrprt");
    QTreeWidgetItem* folder = Expanded("data/p");
    QTreeWidgetItem* file = Child(folder, "a.tvrprt");
    ASSERT_NE(file, nullptr);
    // A plain file allows all four operations, while Computer allows neither rename nor delete.
    EXPECT_TRUE(m_cmds->CanRename(file));
    EXPECT_TRUE(m_cmds->CanDelete(file));
    EXPECT_TRUE(m_cmds->CanMove(file));
    EXPECT_TRUE(m_cmds->CanCopy(file));
    QTreeWidgetItem* computer = m_cmds->InsertSpecialFolderLast(nullptr, Shell::CSIDL_DRIVES);
    EXPECT_FALSE(m_cmds->CanRename(computer));
    EXPECT_FALSE(m_cmds->CanDelete(computer));
    EXPECT_EQ(m_cmds->GetShellItemPath(file, true), Path("data/p/a.tvrprt"));

    // Without a stored name the label answers.
    Shell(file)->SetData(std::make_unique<qvFileExplorerShellUtilsItemData_c>(m_cmds->GetItemPidl(file), ""));
    file->setText(0, "label");
    EXPECT_EQ(m_cmds->GetItemName(file), "label");
    // Once the item data is deleted, the item has no pidl and no special folder.
    m_cmds->DeleteItemData(file);
    EXPECT_TRUE(m_cmds->GetItemPidl(file).isNull());
    EXPECT_EQ(m_cmds->GetItemSpecialFolder(file), -1);

    Pidl pidl = ShellNamespace::ParseDisplayName(Path("data/p/a.tvrprt"));
    QStringList names;
    // Names run from the item up to Computer, with the volume label in place of the data folder's
    // name and nothing from the temporary folders above it.
    EXPECT_TRUE(m_cmds->GetPathNames(pidl, &names));
    EXPECT_EQ(names, QStringList({"a.tvrprt", "p", "Data Disk", "Computer"}));
    Pidl desktop = ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DESKTOP);
    names.clear();
    // The desktop has no names above it, so the call fails and leaves the list empty.
    EXPECT_FALSE(m_cmds->GetPathNames(desktop, &names));
    EXPECT_TRUE(names.isEmpty());

    int id = -1;
    EXPECT_TRUE(m_cmds->GetSpecialFolderId(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_NETWORK), &id));
    EXPECT_EQ(id, Shell::CSIDL_NETWORK);
    // A plain file's pidl is not a special folder.
    EXPECT_FALSE(m_cmds->GetSpecialFolderId(pidl, &id));
}

TEST_F(ShellTreeTest, OnlyARenamableItemBecomesEditable)
{
    MakeFile("data/p/a.txt");
    QTreeWidgetItem* folder = Expanded("data/p");
    QTreeWidgetItem* computer = m_cmds->InsertSpecialFolderLast(nullptr, Shell::CSIDL_DRIVES);
    EXPECT_FALSE(Child(folder, "a.txt")->flags() & Qt::ItemIsEditable);
    // For Computer the call returns true yet leaves the item non-editable; a renamable file is
    // made editable, and a null item returns false.
    EXPECT_TRUE(m_cmds->EditItemLabel(computer));
    EXPECT_FALSE(computer->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(m_cmds->EditItemLabel(Child(folder, "a.txt")));
    EXPECT_TRUE(Child(folder, "a.txt")->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(m_cmds->EditItemLabel(nullptr));
}

TEST(ShellLayoutTest, TheDetectedDrivesAreFoldersOutsideTheKernelsOwnFileSystems)
{
    // Uses the layout of the running system, with no fixture or temporary folders.
    const ShellLayout layout = ShellNamespace::DetectLayout();
    for (const ShellVolume& volume : layout.volumes) {
        EXPECT_TRUE(QFileInfo(volume.root).isDir()) << volume.root.toStdString();
        EXPECT_FALSE(volume.root.startsWith("/proc") || volume.root.startsWith("/sys"))
            << volume.root.toStdString();
    }
    for (const ShellVolume& share : layout.shares)
        EXPECT_EQ(share.driveType, Shell::DRIVE_REMOTE);
    // Computer lists the mounts as they are when it is listed.
    ShellNamespace::ResetLayout();
    // Both counts come from the system, so they agree as long as nothing is mounted or unmounted
    // between detection and listing.
    QList<Pidl> drives;
    EXPECT_TRUE(ShellFolder(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DRIVES))
                    .EnumObjects(Shell::SHCONTF_FOLDERS, &drives));
    EXPECT_EQ(drives.size(), layout.volumes.size());
}

TEST_F(ShellTreeTest, TheLabelIsThePathWhenAsked)
{
    MakeFile("data/p/a.txt");
    // Set before the root is inserted, so the root and its child both carry full paths.
    m_cmds->SetLabelIsPath(true);
    QTreeWidgetItem* folder = Expanded("data/p");
    EXPECT_EQ(folder->text(0), Path("data/p"));
    EXPECT_EQ(Labels(folder), QStringList({Path("data/p/a.txt")}));
    // The special folders without a path keep their names.
    EXPECT_EQ(m_cmds->InsertSpecialFolderLast(nullptr, Shell::CSIDL_DRIVES)->text(0), "Computer");
}

} // namespace
