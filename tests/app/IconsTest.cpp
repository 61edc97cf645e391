// The images of files and of the vault root in the pages' trees.
#include "AppFixture.h"

#include "app/controls/kestIconStore.h"
#include "platform/MountTable.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

TEST(kestIconStore, KeysIgnoreCaseAndUnknownKeysGiveMinusOne)
{
    kestIconStore store(4999);
    // Keys ignore case: the index stored for .tvrprt is found under .TVRPRT and .TvrPrt, and a key
    // never set gives -1.
    EXPECT_TRUE(store.SetIndex(".tvrprt", 25));
    EXPECT_EQ(store.GetIndex(".TVRPRT"), 25);
    EXPECT_TRUE(store.Contains(".TvrPrt"));
    EXPECT_EQ(store.GetIndex(".tvrasm"), -1);
    // Setting an existing key in another case overwrites its index instead of adding an entry, so
    // the count stays at 1.
    store.SetIndex(".TVRPRT", 7);
    EXPECT_EQ(store.GetIndex(".tvrprt"), 7);
    EXPECT_EQ(store.GetCount(), 1);
    // Remove reports whether the key was there: true the first time, false once it is gone.
    EXPECT_TRUE(store.Remove(".Tvrprt"));
    EXPECT_FALSE(store.Remove(".tvrprt"));
    store.SetIndex(".a", 1);
    EXPECT_TRUE(store.RemoveAll());
    EXPECT_EQ(store.GetIndex(".a"), -1);
}

TEST(GetQvDocumentKind, ExtensionsAndBareNames)
{
    struct Case
    {
        const char* path;
        bool found;
        int kind;
    } cases[] = {
        {"C:/work/Model.TVRPRT", true, 1},
        {"a.Asm", true, 2},
        {"/home/x/sheet.drwdot", true, 3},
        {"part.tvrblk", true, 1},
        {"file.txt", false, 0},
        {"/vault/_tvrasm", true, 2},
        {"D:\\_PRTDOT", true, 1},
        {"notes", false, 0},
        // A trailing dot leaves no extension, so the whole name is compared.
        {"drawing.", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at -5, so the check proves that GetQvDocumentKind sets kind to 0 when it finds
        // nothing.
        int kind = -5;
        // Extensions match in any case, and a bare name with a leading underscore, such as _tvrasm
        // or _PRTDOT, maps to the same kind as the extension it spells.
        EXPECT_EQ(GetQvDocumentKind(QString::fromLatin1(c.path), kind), c.found) << c.path;
        EXPECT_EQ(kind, c.kind) << c.path;
    }
}

class FileIconTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Image list 2 as the start-up leaves it: 56 images of the bitmap and 54 free slots.
        ASSERT_TRUE(app.m_imageList2.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0));
        app.m_imageList2.SetImageCount(56 + 54);
        app.m_nLastUsedImage = 55;
        app.m_nLastSlotImage = 109;
        app.m_pIconStore = new kestIconStore(4999);
        // .exe is mapped to 29 in advance, so executables never reach the shell.
        app.m_pIconStore->SetIndex(".exe", 29);
        // The fake shell logs each name it is asked for and returns an empty icon for kind-0 names
        // ending in .none, for which the caller must then fall back.
        app.SetShellIconSource([this](const QString& name, int kind) {
            asked.append(name);
            if (kind == 0 && name.endsWith(QLatin1String(".none"), Qt::CaseInsensitive))
                return QIcon();
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::blue);
            return QIcon(pixmap);
        });
    }

    // Passes the name as both of GetFileIconIndex's first two arguments; -9 marks an output the
    // call did not set.
    int image(const QString& name, int kind = 0, int* selected = nullptr)
    {
        int result = -9, second = -9;
        app.GetFileIconIndex(name, name, result, second, kind);
        if (selected)
            *selected = second;
        return result;
    }

    QStringList asked;
};

TEST(GetQvDocumentKind, TheDemoVaultsCadDocumentsAreOfTheProgramsOwnKinds)
{
    // The demo is what a new user sees first: its CAD documents must carry
    // extensions this program knows, not those of some other product.
    TestVaultState state;
    TestVaultSeed::Demo(state);
    QStringList unknown;
    for (const TestVaultDocument& document : state.Documents().Documents()) {
        int kind = 0;
        // Collects every demo document whose name GetQvDocumentKind does not recognise; only the
        // datasheet may be left over.
        if (!GetQvDocumentKind(document.Name, kind))
            unknown.append(document.Name);
    }
    EXPECT_EQ(unknown, QStringList{QStringLiteral("pump-datasheet.docx")});
}

TEST_F(FileIconTest, FixedAnswersNeedNoShell)
{
    int selected = 0;
    // Kind 2 gives the fixed images 30 and 31, normal and selected, without asking the shell.
    EXPECT_EQ(image("anything", 2, &selected), 30);
    EXPECT_EQ(selected, 31);
    // A name with no extension gets 22 and a .LNK gets -1, neither asking the shell; .EXE matches
    // the store's .exe regardless of case.
    EXPECT_EQ(image("readme"), 22);
    EXPECT_EQ(image("link.LNK"), -1);
    EXPECT_EQ(image("setup.EXE"), 29);
    // The shell is asked for data.none, returns an empty icon, and the default 22 is used.
    EXPECT_EQ(image("data.none"), 22);
    EXPECT_EQ(asked, QStringList{"data.none"});
    // An icon the shell has nothing special for is not remembered.
    EXPECT_EQ(app.m_pIconStore->GetIndex(".none"), -1);
}

TEST_F(FileIconTest, AShellIconTakesTheNextSlotOncePerExtension)
{
    // The first .txt takes free slot 56. B.TXT reuses it because store keys ignore case, so the
    // shell is asked only once.
    EXPECT_EQ(image("a.txt"), 56);
    EXPECT_EQ(image("B.TXT"), 56);
    EXPECT_EQ(asked, QStringList{"a.txt"});
    // A new extension takes the next slot, 57, is stored under its extension, and its image is
    // really set in the list.
    EXPECT_EQ(image("c.pdf"), 57);
    EXPECT_EQ(app.m_pIconStore->GetIndex(".pdf"), 57);
    EXPECT_FALSE(app.m_imageList2.GetImage(57).isNull());
}

TEST_F(FileIconTest, UsedUpSlotsGrowTheListBy55)
{
    // 54 distinct extensions fill slots 56..109, after which the last used image equals the last
    // slot.
    for (int i = 0; i < 54; ++i)
        EXPECT_EQ(image(QStringLiteral("f.e%1").arg(i)), 56 + i);
    EXPECT_EQ(app.m_nLastUsedImage, app.m_nLastSlotImage);
    // The next new extension finds no free slot: the list then holds 109 + 55 = 164 images, 163
    // becomes the last slot, and the icon takes 110.
    EXPECT_EQ(image("g.next"), 110);
    EXPECT_EQ(app.m_imageList2.GetImageCount(), 109 + 55);
    EXPECT_EQ(app.m_nLastSlotImage, 109 + 54);
}

TEST_F(AppTest, ConnectionStateChangesOnlyTheVaultRootAndOnlyOnAChange)
{
    // Image 99 marks the items the call has not touched.
    app.m_imageList2.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0);
    app.m_imageList2.SetImageCount(30);
    kestTreeItem other;
    other.SetKind(CKestServerAdminApp::kSecondRootId);
    kestTreeItem root;
    root.SetKind(CKestServerAdminApp::kVaultRootId);
    QTreeWidget tree;
    // Each row stores a pointer to its kestTreeItem in kTreeItemDataRole, and that item's kind
    // tells the vault root apart from the second root.
    for (kestTreeItem* record : {&other, &root}) {
        auto* item = new QTreeWidgetItem(&tree);
        item->setData(0, CKestServerAdminApp::kTreeItemDataRole, quintptr(record));
        item->setData(0, CKestServerAdminApp::kTreeImageRole, 99);
    }
    const auto imageOf = [&](int row) { return tree.topLevelItem(row)->data(0, CKestServerAdminApp::kTreeImageRole); };

    // The application starts connected, so reporting connected changes nothing.
    app.UpdateConnectionState(&tree, true); // already connected: nothing
    EXPECT_EQ(imageOf(1), 99);
    // Losing the connection sets only the vault root's image, to 21, and sets m_bConnectionLost;
    // the second root keeps 99.
    app.UpdateConnectionState(&tree, false);
    EXPECT_EQ(imageOf(1), 21);
    EXPECT_EQ(imageOf(0), 99);
    EXPECT_TRUE(app.m_bConnectionLost);
    tree.topLevelItem(1)->setData(0, CKestServerAdminApp::kTreeImageRole, 99);
    // Repeating the lost state leaves the reset 99 alone: images change only on a change of state.
    app.UpdateConnectionState(&tree, false); // the same state again
    EXPECT_EQ(imageOf(1), 99);
    app.UpdateConnectionState(&tree, true);
    // Reconnecting sets the root's image to 20.
    EXPECT_EQ(imageOf(1), 20);
    EXPECT_FALSE(app.m_bConnectionLost);
    // Without a tree only the state moves.
    app.UpdateConnectionState(nullptr, false);
    EXPECT_TRUE(app.m_bConnectionLost);
}

TEST_F(FileIconTest, VaultEntriesTakeFixedImagesOrTheirExtensionsImage)
{
    struct Case
    {
        qint32 kind;
        const char* name;
        int image;
    } cases[] = {
        {kestTreeItem::kKindProject, "Mech.prt", 23},
        {kestTreeItem::kKindSplitName, "a@b@c", 54},
        {0, "setup.EXE", 29},
        {0, "readme", 22},
        {0, "data.none", 22},
        {0, "a.txt", 56},
        {7, "B.TXT", 56},
        {0, "c.pdf", 57},
    };
    // Project and split-name entries take the fixed images 23 and 54. Other kinds, such as 0 or 7,
    // get the image of the name's extension, as GetFileIconIndex gives it.
    for (const Case& c : cases) {
        kestTreeItem entry;
        entry.SetKind(c.kind);
        entry.SetName(QString::fromLatin1(c.name));
        EXPECT_EQ(app.GetEntryIconIndex(entry), c.image) << c.name;
    }
    // Only the names that needed the shell were asked for, once each; B.TXT reused the .txt slot.
    EXPECT_EQ(asked, (QStringList{"data.none", "a.txt", "c.pdf"}));
    EXPECT_EQ(app.m_pIconStore->GetIndex(".txt"), 56);
}

TEST_F(AppTest, TreeItemOverlaySumsOwnershipStateAndLink)
{
    // The owner is compared with the admin user regardless of case, as the ANN case shows.
    app.m_strAdminUser = QStringLiteral("ann");
    struct Case
    {
        const char* owner;
        qint32 state;
        qint32 linked;
        int overlay;
    } cases[] = {
        {"", 1, 0, 0}, {"ANN", 1, 0, 1}, {"bob", 2, 0, 2}, {"", 0, 0, 6},
        {"", 3, 0, 6}, {"bob", 3, 1, 11}, {"ann", 4, 1, 4},
    };
    QTreeWidget tree;
    auto* item = new QTreeWidgetItem(&tree);
    for (const Case& c : cases) {
        kestTreeItem node;
        node.SetOwner(QString::fromLatin1(c.owner));
        node.SetState1(c.state);
        node.SetLinkFlag1(c.linked);
        // Each case rewrites kTreeOverlayRole on the same item, and the value is checked against
        // the table.
        EXPECT_TRUE(app.SetTreeItemOverlay(&tree, item, &node));
        EXPECT_EQ(item->data(0, CKestServerAdminApp::kTreeOverlayRole).toInt(), c.overlay) << c.owner << c.state;
    }
    kestTreeItem node;
    QTreeWidget other;
    // A null item, an item of another tree or a null node each make the call return false.
    EXPECT_FALSE(app.SetTreeItemOverlay(&tree, nullptr, &node));
    EXPECT_FALSE(app.SetTreeItemOverlay(&other, item, &node)) << "the item belongs to another tree";
    EXPECT_FALSE(app.SetTreeItemOverlay(&tree, item, nullptr));
}

// A volume's root takes a drive's image by what the mount table says of it,
// without a look at the volume itself, which may not answer: neither root
// here exists, and the first is a disc's only by its table's type.
TEST_F(FileIconTest, AVolumesRootIsADriveByTheMountTableAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString disc = folder.path() + QStringLiteral("/disc");
    const QString plain = folder.path() + QStringLiteral("/plain");
    QFile table(folder.path() + QStringLiteral("/mounts"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The table lists the root, an iso9660 mount at disc and an ext4 mount at plain, on devices
    // that do not exist, so only the table can decide.
    table.write("/dev/sda1 / ext4 rw 0 0\n/dev/sr9 " + QFile::encodeName(disc) + " iso9660 ro 0 0\n" +
                "/dev/nosuchdisk1 " + QFile::encodeName(plain) + " ext4 rw 0 0\n");
    table.close();
    // Points MountTable at the test file; the path is set back to empty at the end.
    MountTable::SetTablePath(table.fileName());
    // Kind 1 on a mount point: the iso9660 type gives 46 and the plain ext4 mount 44, and the
    // shell is not asked.
    EXPECT_EQ(image(disc, 1), 46);
    EXPECT_EQ(image(plain, 1), 44);
    EXPECT_TRUE(asked.isEmpty());
    // A folder no mount shows is no drive: the shell gives its image.
    EXPECT_EQ(image(folder.path(), 1), 56);
    EXPECT_EQ(asked, QStringList{folder.path()});
    MountTable::SetTablePath(QString());
}
