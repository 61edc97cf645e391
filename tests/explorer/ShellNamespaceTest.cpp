/*
 * Tests the shell namespace model under the tree: item id lists as counted byte runs, name and
 * display-text helpers, and resolution of a list to a path under the current layout. It also
 * covers folder listings with their attributes and the order of items. Lists are built directly
 * from item bytes and joined with PidlConcat, so the tests can place names that are not names at
 * any depth and check that they resolve to nothing. The order tests hold a precomputed sort key,
 * its short head and a whole-level sort to the same answer as the desktop folder's CompareIDs on
 * every pair.
 */
#include "ShellTreeFixture.h"

#include "platform/ItemIdList.h"

#include <sys/stat.h>

namespace {

using Utils = qvFileExplorerShellTreeUtils_c;

// Each string becomes one item's bytes as given. In listings below, folders carry a leading 'D'
// and other entries an 'F', and the tests write items the same way.
Pidl items(std::initializer_list<const char*> contents)
{
    QList<QByteArray> list;
    for (const char* c : contents)
        list << QByteArray(c);
    return PidlFromItems(list);
}

// A null list has size 0, while an empty list is just its 2-byte terminator. Each item spans its
// bytes plus two count bytes: "Fab" takes 5 and "Fcde" takes 6, so the pair measures 5 + 6 + 2 =
// 13.
TEST(ItemIdListTest, SizesCopiesAndSplitsFollowTheCountedLayout)
{
    EXPECT_EQ(PidlSize(Pidl()), 0);
    EXPECT_EQ(PidlSize(items({})), 2);
    const Pidl two = items({"Fab", "Fcde"});
    EXPECT_EQ(two.toHex(), QByteArray("0500466162") + "060046636465" + "0000");
    EXPECT_EQ(PidlSize(two), 13);
    EXPECT_EQ(PidlItemCount(two), 2);
    EXPECT_EQ(PidlItemCount(items({})), 0);
    EXPECT_EQ(PidlItemCount(Pidl()), 0);
    // PidlNext returns the next offset even when that offset holds the terminator. PidlNextItem
    // returns -1 there, since no item follows.
    EXPECT_EQ(PidlNext(two, 0), 5);
    EXPECT_EQ(PidlNextItem(two, 0), 5);
    EXPECT_EQ(PidlNextItem(two, 5), -1); // the next one is the terminator
    EXPECT_EQ(PidlNext(Pidl(), 0), -1);

    EXPECT_EQ(PidlConcat(Pidl(), two), two);
    EXPECT_EQ(PidlConcat(two, items({"Fx"})), items({"Fab", "Fcde", "Fx"}));

    Pidl parent, last;
    EXPECT_TRUE(PidlSplitLast(two, &parent, &last));
    EXPECT_EQ(parent, items({"Fab"}));
    EXPECT_EQ(last, items({"Fcde"}));
    // Splitting a null list succeeds and yields two null parts.
    EXPECT_TRUE(PidlSplitLast(Pidl(), &parent, &last));
    EXPECT_TRUE(parent.isNull() && last.isNull());

    // Removing the last item twice leaves the empty list, not a null one. A third removal, or any
    // removal from a null list, fails.
    Pidl shrinking = two;
    EXPECT_TRUE(PidlRemoveLast(shrinking));
    EXPECT_TRUE(PidlRemoveLast(shrinking));
    EXPECT_EQ(shrinking, items({}));
    EXPECT_FALSE(PidlRemoveLast(shrinking));
    Pidl none;
    EXPECT_FALSE(PidlRemoveLast(none));
    EXPECT_EQ(PidlAlloc(4), QByteArray(4, '\0'));
}

// A damaged list is read up to its last whole item, and its size is that prefix plus the 2-byte
// terminator. For example, 7 = 5 + 2 where one item survives, and 2 where none does. The item
// count, the sort key's depth and a copy's size all agree with that reading.
TEST(ItemIdListTest, ADamagedListIsReadAsAShorterOneNeverPastItsBytes)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        int size;
        qsizetype items;
    } cases[] = {
        {"count past the end",
         QByteArray::fromHex("0500466162"
                             "4000"),
         7, 1},
        {"count smaller than itself", QByteArray::fromHex("0100"), 2, 0},
        {"no terminator", QByteArray::fromHex("050046616205"), 7, 1},
        {"one odd byte", QByteArray::fromHex("05"), 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PidlSize(c.bytes), c.size) << c.name;
        EXPECT_EQ(PidlItems(c.bytes).size(), c.items) << c.name;
        EXPECT_EQ(PidlItemCount(c.bytes), c.items) << c.name;
        EXPECT_EQ(ShellNamespace::SortKeyOf(c.bytes).depth, c.items) << c.name;
        EXPECT_EQ(PidlSize(PidlCopy(c.bytes)), c.size) << c.name;
    }
}

// Both separators count. A trailing separator gives the folder before it, a bare drive gives "C:",
// and the root gives an empty name.
TEST(ShellNamesTest, TheNameOfAPathIsItsLastComponent)
{
    const struct
    {
        QString path;
        QString name;
    } cases[] = {
        {"C:\\dir\\file.txt", "file.txt"},   {"C:\\dir\\", "dir"},     {"C:\\", "C:"}, {"plain", "plain"},
        {"/srv/vault/a.tvrprt", "a.tvrprt"}, {"/srv/vault/", "vault"}, {"/", ""},      {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils::GetNameFromPath(c.path), c.name) << c.path.toStdString();
    // Every call has its own answer.
    const QString first = Utils::GetNameFromPath("/a/one");
    // The first result must stay "one" after a later call, so no result is shared between calls.
    Utils::GetNameFromPath("/a/two");
    EXPECT_EQ(first, "one");
}

// Only a name equal to "." or ".." is refused, so "..a" is a name. A slash anywhere makes it a
// path and refuses it.
TEST(ShellNamesTest, ANameIsNeverAPath)
{
    for (const char* bad : {"", ".", "..", "a/b", "../x", "/etc"})
        EXPECT_TRUE(ShellNamespace::NameItem(bad, false).isNull()) << bad;
    EXPECT_FALSE(ShellNamespace::NameItem("..a", false).isNull());
    EXPECT_FALSE(ShellNamespace::NameItem("part 1.tvrprt", false).isNull());
}

// The limit counts a terminator, so a limit of 9 leaves the 8 characters "Assembly" and drops the
// rest.
TEST(ShellNamesTest, DisplayNameResultsBecomeTextWithinTheirBounds)
{
    QString text = "old";
    StrRet wide;
    wide.wide = "Assembly.tvrasm";
    EXPECT_TRUE(Utils::StrRetToText(&wide, Pidl(), &text, 9));
    EXPECT_EQ(text, "Assembly");

    const Pidl item = PidlFromItems({QByteArray("F\xe9t\xe9", 4)});
    StrRet offset;
    offset.uType = StrRet::OFFSET;
    // The offset points into the item's own bytes. In this case each byte above 127 turns into the
    // character of the same value, so the result is an e-acute, t, e-acute.
    offset.offset = 3; // past the count and the kind byte
    EXPECT_TRUE(Utils::StrRetToText(&offset, item, &text, 260));
    EXPECT_EQ(text, QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    // An offset at or past the item's end, or a negative one, is refused.
    offset.offset = int(item.size());
    EXPECT_FALSE(Utils::StrRetToText(&offset, item, &text, 260));
    offset.offset = -1;
    EXPECT_FALSE(Utils::StrRetToText(&offset, item, &text, 260));

    StrRet narrow;
    narrow.uType = StrRet::CSTR;
    // Narrow text stops at its first zero byte, so "tail" is not read.
    narrow.cstr = QByteArray("Caf\xe9\0tail", 9);
    EXPECT_TRUE(Utils::StrRetToText(&narrow, Pidl(), &text, 260));
    EXPECT_EQ(text, QString::fromUtf8("Caf\xc3\xa9"));

    StrRet other;
    // An unknown kind, a null output or a zero limit each fail.
    other.uType = 7;
    EXPECT_FALSE(Utils::StrRetToText(&other, Pidl(), &text, 260));
    EXPECT_FALSE(Utils::StrRetToText(&wide, Pidl(), nullptr, 260));
    EXPECT_FALSE(Utils::StrRetToText(&wide, Pidl(), &text, 0));
}

class ShellNamespaceTest : public ShellTreeFixture
{
};

TEST_F(ShellNamespaceTest, PathsParseIntoTheDriveThatHoldsThemAndBack)
{
    MakeFile("data/projects/a.tvrprt");
    const Pidl pidl = ShellNamespace::ParseDisplayName(Path("data/projects/a.tvrprt"));
    ASSERT_FALSE(pidl.isNull());
    // The drive here is the one that holds the fixture's data folder.
    EXPECT_EQ(PidlItems(pidl).size(), 4); // Computer, the drive, the folder, the file
    EXPECT_EQ(ShellNamespace::PathFromIDList(pidl), Path("data/projects/a.tvrprt"));
    EXPECT_EQ(ShellNamespace::PathFromIDList(ShellNamespace::ParseDisplayName(Path("Documents"))),
              Path("Documents"));
    // A missing file and a relative path both give a null list.
    EXPECT_TRUE(ShellNamespace::ParseDisplayName(Path("data/missing")).isNull());
    EXPECT_TRUE(ShellNamespace::ParseDisplayName("relative/path").isNull());
    // Computer itself and the trash have no path.
    EXPECT_EQ(ShellNamespace::PathFromIDList(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DRIVES)), "");
    // The desktop's path is the Desktop folder inside the test folder. The control panel has no
    // location at all.
    EXPECT_EQ(ShellNamespace::PathFromIDList(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DESKTOP)),
              Path("Desktop"));
    EXPECT_TRUE(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_CONTROLS).isNull());
}

// secret.txt sits above the data drive, so an item naming ".." would reach it. Each such item,
// including "." and an empty file name, gives no path, no attributes and no listing.
TEST_F(ShellNamespaceTest, AListWhoseItemsAreNotNamesLeadsNowhere)
{
    MakeFile("secret.txt");
    const Pidl drive = ShellNamespace::ParseDisplayName(Path("data"));
    for (const char* name : {"D..", "F../secret.txt", "D.", "F"}) {
        const Pidl escaping = PidlConcat(drive, PidlFromItems({QByteArray(name)}));
        EXPECT_EQ(ShellNamespace::PathFromIDList(escaping), "") << name;
        EXPECT_EQ(ShellNamespace::Attributes(escaping, 0), 0u) << name;
        QList<Pidl> children;
        EXPECT_FALSE(ShellFolder(escaping).EnumObjects(0xE0, &children)) << name;
    }
}

TEST_F(ShellNamespaceTest, TheShellsOrderPutsFoldersFirstAndNumbersByValue)
{
    const ShellFolder desktop(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DESKTOP));
    auto order = [&](const Pidl& a, const Pidl& b) { return desktop.CompareIDs(a, b); };
    const Pidl file2 = ShellNamespace::NameItem("file2", false);
    const Pidl file10 = ShellNamespace::NameItem("File10", false);
    const Pidl folder = ShellNamespace::NameItem("zeta", true);
    // Numbers compare by value, so 2 comes before 10. Folders come before files, and the personal
    // folder comes before a plain folder.
    EXPECT_LT(order(file2, file10), 0);
    EXPECT_LT(order(folder, file2), 0);
    EXPECT_LT(order(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_PERSONAL), folder), 0);
    EXPECT_EQ(order(file2, ShellNamespace::NameItem("file2", false)), 0);
    // Names that differ only in case are still two items.
    EXPECT_NE(order(file2, ShellNamespace::NameItem("FILE2", false)), 0);

    // Numbers count by value even where the names begin alike and part
    // into the middle of a number.
    const struct
    {
        const char* first;
        const char* second;
        int sign;
    } pairs[] = {
        {"a12", "a1x", 1},    {"Part 10", "Part 9", 1}, {"file10b", "File10a", 1},       {"x002", "x2", -1},
        {"v1.10", "v1.9", 1}, {"same", "same", 0},      {"Part 000123", "Part 124", -1},
    };
    for (const auto& pair : pairs) {
        const int c =
            order(ShellNamespace::NameItem(pair.first, false), ShellNamespace::NameItem(pair.second, false));
        EXPECT_EQ((c > 0) - (c < 0), pair.sign) << pair.first << " / " << pair.second;
    }
}

// The names mix case, accents, leading zeros, long digit runs, digits from other scripts and names
// that share a long beginning. Two folders and two items built from CSIDL numbers join them.
TEST(ShellNamesTest, SortKeysOrderSiblingsAsTheirListsDo)
{
    const ShellFolder desktop(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DESKTOP));
    QList<Pidl> items;
    // Runs of digits meet letters, signs below and above the digits, other
    // runs, leading zeros and digits of other scripts.
    const QStringList names =
        QString::fromUtf16(u"b10|B9|a|A|file.txt|x002|x2|\u00c4rger|arm|10|9z|"
                           u"Part 000123.tvrprt|part 124.tvrprt|Part 0|Part 00|a-1|a 1|a:1|"
                           u"a1b|a01b|a1|a01|a0|007|7|0|00|12345678901234567890|"
                           u"1234567890123456789|x\u0663|x3|\uff11|1|Stra\u00dfe|STRASSE|\u1e9e|"
                           u"Gearbox housing 000001 rev A.tvrdrw|gearbox housing 000001 rev B.tvrdrw|"
                           u"Gearbox housing 1 rev a.tvrdrw|Gearbox housing 000001 rev A.tvrdrw.bak")
            .split(QLatin1Char('|'));
    for (const QString& name : names)
        items << ShellNamespace::NameItem(name, false);
    items << ShellNamespace::NameItem("Zeta", true) << ShellNamespace::NameItem("alpha", true);
    for (int csidl : {Shell::CSIDL_DRIVES, Shell::CSIDL_PERSONAL})
        items << PidlFromItems({QByteArray("S") + char(csidl)});
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    // Every ordered pair, an item with itself included, must get the same sign from the
    // precomputed keys as from CompareIDs.
    for (const Pidl& first : items)
        for (const Pidl& second : items)
            EXPECT_EQ(sign(ShellNamespace::CompareSortKeys(ShellNamespace::SortKeyOf(first),
                                                           ShellNamespace::SortKeyOf(second))),
                      sign(desktop.CompareIDs(first, second)))
                << ShellNamespace::DisplayName(first).toStdString() << " / "
                << ShellNamespace::DisplayName(second).toStdString();
    // A head read without its key is that key's beginning.
    for (const Pidl& item : items) {
        const ShellSortKey key = ShellNamespace::SortKeyOf(item);
        ShellSortHead head;
        // SortHeadOf may decline an item, and such items are skipped. A head that is given matches
        // the key's depth and rank and the first kUnits units of its collation.
        if (!ShellNamespace::SortHeadOf(item, &head))
            continue;
        EXPECT_TRUE(key.collated);
        EXPECT_EQ(head.depth, key.depth);
        EXPECT_EQ(head.rank, key.rank);
        EXPECT_EQ(QStringView(head.units, head.size).toString(), key.collation.left(ShellSortHead::kUnits))
            << ShellNamespace::DisplayName(item).toStdString();
    }

    // A level sorted at once takes the same order, also where names begin
    // alike for longer than a sort looks at first.
    QList<QTreeWidgetItem*> level;
    // The items go in in reverse, so the sort has work to do. stable_sort by CompareIDs is the
    // expected order.
    for (qsizetype i = items.size(); i-- > 0;) {
        qvShellTreeItemDesc desc;
        desc.param = std::make_unique<qvFileExplorerShellUtilsItemData_c>(items[i], QString());
        level << new qvFileExplorerShellTreeItem_c(std::move(desc));
    }
    qvFileExplorerShellTreeItem_c::SortSiblings(level);
    QList<Pidl> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Pidl& a, const Pidl& b) { return desktop.CompareIDs(a, b) < 0; });
    QList<Pidl> found;
    for (QTreeWidgetItem* item : level)
        found << qvFileExplorerShellTreeItem_c::From(item)->Data()->m_pidl;
    EXPECT_EQ(found, sorted);
    // The items were never put into a tree, so nothing else deletes them.
    qDeleteAll(level);
}

} // namespace

// Each lookup resolves from its own folder. Going from a to b and back to a must give a's paths
// again, and a bad child below an already-resolved folder must still give no path.
TEST_F(ShellNamespaceTest, ChildrenOfDifferentFoldersAndLayoutsEachResolveFromTheirOwnFolder)
{
    MakeFile("data/a/one.txt");
    MakeFile("data/b/two.txt");
    MakeFile("Desktop/three.txt");
    MakeFile("elsewhere/three.txt");
    const Pidl a = ShellNamespace::ParseDisplayName(Path("data/a"));
    const Pidl b = ShellNamespace::ParseDisplayName(Path("data/b"));
    const Pidl one = ShellNamespace::NameItem("one.txt", false);
    // Siblings of one folder, then another folder, then back again.
    EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(a, one)), Path("data/a/one.txt"));
    EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(a, ShellNamespace::NameItem("x", false))),
              Path("data/a/x"));
    EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(b, ShellNamespace::NameItem("two.txt", false))),
              Path("data/b/two.txt"));
    EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(a, one)), Path("data/a/one.txt"));
    // A child's own item is checked even when its folder was resolved before.
    EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(a, PidlFromItems({QByteArray("F..")}))), "");
    EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(a, one)), Path("data/a/one.txt"));

    // The same list on the desktop follows the desktop when it moves.
    const Pidl onDesktop = ShellNamespace::NameItem("three.txt", false);
    const Pidl nested = PidlConcat(ShellNamespace::NameItem("sub", true), onDesktop);
    EXPECT_EQ(ShellNamespace::PathFromIDList(nested), Path("Desktop/sub/three.txt"));
    ShellLayout moved = ShellNamespace::Layout();
    moved.desktop = Path("elsewhere");
    ShellNamespace::SetLayout(moved);
    EXPECT_EQ(ShellNamespace::PathFromIDList(nested), Path("elsewhere/sub/three.txt"));
}

TEST_F(ShellNamespaceTest, AChainOpenedLevelByLevelResolvesEveryLevelAndItsChildren)
{
    MakeFile("data/c/d/e/f/one.txt");
    const Pidl one = ShellNamespace::NameItem("one.txt", false);
    Pidl level = ShellNamespace::ParseDisplayName(Path("data"));
    QString path = Path("data");
    // At each depth the child resolves both before and after the level grows. A ".." item inserted
    // below the new level makes the whole list resolve to nothing, while the level itself still
    // resolves.
    for (const char* name : {"c", "d", "e", "f"}) {
        EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(level, one)), path + "/one.txt") << name;
        level = PidlConcat(level, ShellNamespace::NameItem(name, true));
        path += QLatin1Char('/') + QLatin1String(name);
        EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(level, one)), path + "/one.txt") << name;
        // A name that is no name, below a level just resolved, still leads nowhere.
        const Pidl escaping = PidlConcat(PidlConcat(level, PidlFromItems({QByteArray("D..")})), one);
        EXPECT_EQ(ShellNamespace::PathFromIDList(escaping), "") << name;
        EXPECT_EQ(ShellNamespace::PathFromIDList(level), path) << name;
    }
    // Two levels down at once, and from a drive's folder to a folder on it.
    const Pidl two = PidlConcat(PidlConcat(level, ShellNamespace::NameItem("g", true)),
                                PidlConcat(ShellNamespace::NameItem("h", true), one));
    EXPECT_EQ(ShellNamespace::PathFromIDList(two), path + "/g/h/one.txt");
    const Pidl drives = ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DRIVES);
    // An item with a 'D' name placed directly under Computer gives no path.
    EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(drives, PidlFromItems({QByteArray("Dx")}))), "");
    EXPECT_EQ(ShellNamespace::PathFromIDList(PidlConcat(ShellNamespace::ParseDisplayName(Path("data/c")), one)),
              Path("data/c/one.txt"));
}

TEST_F(ShellNamespaceTest, AListingTellsFoldersFromFilesLinksAndHiddenEntries)
{
    MakeFolder("data/list/folder");
    MakeFile("data/list/file.txt");
    MakeFile("data/list/.hidden");
    MakeLink("data/list/folder", "data/list/to-folder");
    MakeLink("data/list/nowhere", "data/list/broken");
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("data/list/pipe")).constData(), 0600), 0);
    // A listing marks only real folders with 'D'. Links, even to a folder, broken links and pipes
    // get 'F'. Entries whose names begin with a dot appear only with SHCONTF_INCLUDEHIDDEN. The
    // names are sorted because listing order is not part of the check.
    const ShellFolder folder(ShellNamespace::ParseDisplayName(Path("data/list")));
    const struct
    {
        quint32 flags;
        QStringList expected;
    } cases[] = {
        {Shell::SHCONTF_FOLDERS, {"Dfolder"}},
        {Shell::SHCONTF_NONFOLDERS, {"Fbroken", "Ffile.txt", "Fpipe", "Fto-folder"}},
        {Shell::SHCONTF_FOLDERS | Shell::SHCONTF_NONFOLDERS | Shell::SHCONTF_INCLUDEHIDDEN,
         {"Dfolder", "F.hidden", "Fbroken", "Ffile.txt", "Fpipe", "Fto-folder"}},
    };
    for (const auto& c : cases) {
        QList<Pidl> children;
        ASSERT_TRUE(folder.EnumObjects(c.flags, &children));
        QStringList found;
        for (const Pidl& child : children)
            found << QString::fromUtf8(PidlItems(child).value(0));
        found.sort();
        EXPECT_EQ(found, c.expected) << c.flags;
    }
}

// The entries vary in kind (a folder with a subfolder, an empty folder, a read-only file, a hidden
// file, a non-ASCII name, links, a pipe). Each is checked in a disk folder, on the desktop and
// under Computer.
TEST_F(ShellNamespaceTest, AListingWithItsLooksAnswersAsTheQuestionsChildByChildDo)
{
    MakeFolder("data/list/folder/inner");
    MakeFolder("data/list/empty");
    MakeFile("data/list/file.txt");
    MakeFile("data/list/locked.txt");
    ASSERT_EQ(chmod(QFile::encodeName(Path("data/list/locked.txt")).constData(), 0444), 0);
    MakeFile("data/list/.hidden");
    MakeFile(QString::fromUtf16(u"data/list/Pr\u00fcfung.tvrprt"));
    MakeLink("data/list/folder", "data/list/to-folder");
    MakeLink("data/list/nowhere", "data/list/broken");
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("data/list/pipe")).constData(), 0600), 0);
    MakeFile("Desktop/note.txt");
    const Pidl folders[] = {ShellNamespace::ParseDisplayName(Path("data/list")),
                            ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DESKTOP),
                            ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DRIVES)};
    const quint32 all = Shell::SHCONTF_FOLDERS | Shell::SHCONTF_NONFOLDERS | Shell::SHCONTF_INCLUDEHIDDEN;
    for (const Pidl& pidl : folders) {
        const ShellFolder folder(pidl);
        for (const quint32 mask : {Shell::SFGAO_FOLDER, Shell::SFGAO_FOLDER | Shell::SFGAO_HASSUBFOLDER}) {
            QList<Pidl> expected;
            ASSERT_TRUE(folder.EnumObjects(all, &expected));
            QList<ShellChild> children;
            // EnumChildren must list the same items in the same order as EnumObjects, each joined
            // to its folder. Each child's attributes must equal what GetAttributesOf gives for the
            // same mask, with a failed query counting as 0.
            ASSERT_TRUE(folder.EnumChildren(all, mask, &children));
            ASSERT_EQ(children.size(), expected.size());
            for (qsizetype i = 0; i < children.size(); ++i) {
                const ShellChild& child = children[i];
                const QString name = ShellNamespace::DisplayName(child.absolute);
                EXPECT_EQ(child.absolute, PidlConcat(pidl, expected[i])) << name.toStdString();
                EXPECT_EQ(child.path, ShellNamespace::PathFromIDList(child.absolute));
                // A child on disk carries its name, which is its display name.
                EXPECT_TRUE(child.name.isEmpty() || child.name == name) << name.toStdString();
                quint32 attributes = mask;
                if (FAILED(folder.GetAttributesOf(expected[i], &attributes)))
                    attributes = 0;
                EXPECT_EQ(child.attributes, attributes) << name.toStdString() << " " << mask;
            }
        }
    }
    // A folder that is not there cannot be listed.
    QList<ShellChild> none;
    // A folder that does not exist cannot be listed, so EnumChildren fails.
    EXPECT_FALSE(ShellFolder(items({"Fnowhere"})).EnumChildren(all, 0, &none));
}
