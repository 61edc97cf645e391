/*
 * Tests the shell tree's file commands against real files in the fixture's temporary folder:
 * renaming, deleting to the trash, copying and moving with a question before replacing, clipboard
 * transfer as a URI list, refusals for names that are not text, and the shell context menu. SetUp
 * points HOME and XDG_DATA_HOME into the test folder so the trash sits on the same file system as
 * the files. It also swaps the desktop launcher for one that records each path it is asked to
 * open. Message boxes are scripted: a test loads answers into m_boxes, runs a command, then checks
 * what was asked, and TearDown undoes SetUp's changes in reverse.
 */
#include "../platform/ui/UiFixture.h"
#include "ShellTreeFixture.h"

#include "platform/ShellClipboardFiles.h"
#include "platform/SystemFileName.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/ShellContextMenu.h"
#include "support/DesktopAssociations.h"
#include "support/RawFileNames.h"
#include "support/UserFileConditions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QStorageInfo>
#include <QUrl>

#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Utils = qvFileExplorerShellTreeUtils_c;

// Commands with a delete hook to set and a record of what "open" handed on.
class HookedCmds : public TestShellTreeCmds
{
public:
    using TestShellTreeCmds::TestShellTreeCmds;
    // Claims only the item whose first-column label equals keepOut, and a null item never. In the
    // delete test this holds kept.txt out of the deletion, so the question counts two items and
    // kept.txt stays on disk and in the tree.
    bool DeleteItemHook(QTreeWidgetItem* item) override { return item && item->text(0) == keepOut; }
    QString keepOut;
};

class ShellFileOpsTest : public ShellTreeFixture
{
protected:
    // The base SetUp must run first because it provides m_tree and m_dir, which the commands and
    // the environment paths are built on. ExtendedSelection lets a test select several items for
    // the multi-item delete and clipboard cases.
    void SetUp() override
    {
        ShellTreeFixture::SetUp();
        m_cmds = std::make_unique<HookedCmds>(&m_tree);
        m_cmds->BuildExcludedList();
        m_tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The trash of this test's own home, on the same file system as its files.
        m_oldHome = qgetenv("HOME");
        // The old values are kept so TearDown can put them back for later tests in the same
        // process.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", m_dir.path().toUtf8());
        // With XDG_DATA_HOME at "share-data", trashed files appear under share-data/Trash/files,
        // which is exactly where Trashed() looks.
        qputenv("XDG_DATA_HOME", Path("share-data").toUtf8());
        // Gives the desktop a viewer for the drawing type, so "open" on plan.dwg in the
        // context-menu test has a desktop handler to go to.
        m_desktop.SetViewer({QStringLiteral("image/vnd.dwg")});
        // The previous launcher is returned and kept for TearDown. The new one records each path
        // and notes whether the tree was subclassed and carried the context-menu property at the
        // moment of launch, which is while the menu command is still running. It answers true, so
        // the open counts as done.
        m_oldLauncher = DesktopOpener::SetLauncher([this](const QString& path) {
            m_opened << path;
            m_subclassedWhileShown =
                m_cmds->IsTreeSubclassed() && m_tree.property("FileExplorerShellContextMenu").isValid();
            return true;
        });
    }
    // The files are removed first while m_dir still exists. The folder is handed over as encoded
    // bytes rather than text, and the environment and launcher are restored before the base
    // TearDown runs last.
    void TearDown() override
    {
        RemoveRawTree(QFile::encodeName(m_dir.path()));
        DesktopOpener::SetLauncher(m_oldLauncher);
        qputenv("HOME", m_oldHome);
        qputenv("XDG_DATA_HOME", m_oldDataHome);
        ShellTreeFixture::TearDown();
    }
    // The cast holds because SetUp always creates m_cmds as a HookedCmds.
    HookedCmds* Cmds() { return static_cast<HookedCmds*>(m_cmds.get()); }
    bool Exists(const QString& relative) const { return QFileInfo::exists(Path(relative)); }
    QString Trashed(const QString& name) const { return Path("share-data/Trash/files/" + name); }
    // Parent folders are created first, so nested paths such as data/p/dir/a.txt work in one call.
    // An ASSERT here only returns from this helper, so a failed open leaves the test running
    // without the file.
    void Write(const QString& relative, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // These are the bytes POSIX calls such as readlink, symlink, chmod and lstat need.
    QByteArray Native(const QString& relative) const { return QFile::encodeName(Path(relative)); }
    // readlink does not add a terminator, so its returned length sizes the result. A failure, such
    // as the path not being a link, gives an empty array.
    QByteArray LinkText(const QString& relative) const
    {
        char text[4096];
        const ssize_t length = ::readlink(Native(relative).constData(), text, sizeof text);
        return length < 0 ? QByteArray() : QByteArray(text, int(length));
    }
    QByteArray Read(const QString& relative) const
    {
        QFile file(Path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Each question the code puts is recorded in asked with its text and type flags, and answered
    // from answers.
    ScriptedMessageBoxes m_boxes;
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
    DesktopAssociations m_desktop;
    DesktopOpener::Launcher m_oldLauncher;
    QStringList m_opened;
    bool m_subclassedWhileShown = false;
};

// A typed name without an extension keeps the old one: "plan" becomes plan.txt. A typed extension
// replaces it: plan.txt becomes plan.dat.
TEST_F(ShellFileOpsTest, RenamingKeepsTheTypeAndRefusesWhatIsNoName)
{
    MakeFile("data/p/drawing.txt");
    MakeFile("data/p/other.txt");
    MakeFolder("data/p/v1.2");
    QTreeWidgetItem* root = Expanded("data/p");

    EXPECT_TRUE(m_cmds->RenameItem(Child(root, "drawing.txt"), "plan"));
    EXPECT_TRUE(Exists("data/p/plan.txt"));
    EXPECT_TRUE(m_cmds->RenameItem(Child(root, "plan.txt"), "plan.dat"));
    EXPECT_TRUE(Exists("data/p/plan.dat"));
    // A folder's dot is part of its name.
    EXPECT_TRUE(m_cmds->RenameItem(Child(root, "v1.2"), "v2"));
    EXPECT_TRUE(Exists("data/p/v2"));
    // The level lists folders first, then files by name.
    EXPECT_EQ(Labels(root), QStringList({"v2", "other.txt", "plan.dat"}));

    // A typed name is a name, never a path; an existing name is not overwritten.
    for (const char* name : {"../escape.txt", "sub/x.txt", "..", ".", "", "other.txt"}) {
        // Only the taken name "other.txt" brings up a box. The path-like and empty names are
        // refused without one, which is why exactly one question is counted below.
        EXPECT_FALSE(m_cmds->RenameItem(Child(root, "plan.dat"), name)) << name;
        EXPECT_TRUE(Exists("data/p/plan.dat")) << name;
    }
    EXPECT_FALSE(Exists("data/escape.txt"));
    EXPECT_EQ(m_boxes.asked.size(), 1); // the shell's own error for the taken name
}

// RenameShortcut reports 1 for success. The typed "Other" gains ".lnk" back, and only the link is
// renamed, not the folder it points at.
TEST_F(ShellFileOpsTest, RenamingAShortcutKeepsItsExtension)
{
    MakeFolder("data/p/Folder");
    MakeLink("data/p/Folder", "data/p/Folder.lnk");
    QTreeWidgetItem* root = Expanded("data/p");
    QTreeWidgetItem* link = Child(root, "Folder.lnk");
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(m_cmds->IsShortcutItem(link));
    EXPECT_EQ(m_cmds->RenameShortcut(link, "Other"), 1);
    EXPECT_TRUE(QFileInfo(Path("data/p/Other.lnk")).isSymLink());
    EXPECT_TRUE(Exists("data/p/Folder"));
}

// A run of backslashes collapses to one, except the two that open a UNC path. For example, four
// leading backslashes before x become the kept pair plus one.
TEST_F(ShellFileOpsTest, PathAndWindowHelpers)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{R"(C:\dir\\file)", R"(C:\dir\file)"},
                 {R"(\\server\\share)", R"(\\server\share)"},
                 {R"(C:\a\\\\b)", R"(C:\a\b)"},
                 {R"(\\\\x)", R"(\\\x)"}};
    for (const auto& c : cases) {
        QString path = QString::fromLatin1(c.in);
        Utils::NormalizeBackslashes(path);
        EXPECT_EQ(path, QString::fromLatin1(c.out)) << c.in;
    }
    EXPECT_TRUE(Utils::IsSingleCharacter(".", '.'));
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 50, 20);
    QWidget stranger;
    const QPoint corner = edit->mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(Utils::IsPointInEditChild(edit, &window, corner));
    // The edit is 50 by 20 at its corner, and the point 50,20 away still counts, so the right and
    // bottom edges are included. One pixel further right, at 51, does not.
    EXPECT_TRUE(Utils::IsPointInEditChild(edit, &window, corner + QPoint(50, 20))); // edges included
    EXPECT_FALSE(Utils::IsPointInEditChild(edit, &window, corner + QPoint(51, 0)));
    // The edit is no child of a separate widget, so that widget gives false. Passing the window as
    // both arguments, or a null edit, also gives false.
    EXPECT_FALSE(Utils::IsPointInEditChild(edit, &stranger, corner));
    EXPECT_FALSE(Utils::IsPointInEditChild(&window, &window, corner));
    EXPECT_FALSE(Utils::IsPointInEditChild(nullptr, &window, corner));
    EXPECT_FALSE(Utils::IsSingleCharacter("..", '.'));
    EXPECT_FALSE(Utils::IsSingleCharacter("", '.'));
}

// The first answer, No, leaves every file and returns false. The second, Yes, trashes the two
// selected items the hook allows, and the tree drops them.
TEST_F(ShellFileOpsTest, DeletingSelectedItemsGoesToTheTrashAfterTheQuestion)
{
    MakeFile("data/p/a.txt");
    MakeFile("data/p/b.txt");
    MakeFile("data/p/kept.txt");
    QTreeWidgetItem* root = Expanded("data/p");
    for (const char* name : {"a.txt", "b.txt", "kept.txt"})
        Child(root, name)->setSelected(true);
    Cmds()->keepOut = "kept.txt";

    m_boxes.answers = {IDNO};
    EXPECT_FALSE(m_cmds->DeleteSelectedItems(Child(root, "a.txt")));
    EXPECT_TRUE(Exists("data/p/a.txt"));

    m_boxes.answers = {IDYES};
    EXPECT_TRUE(m_cmds->DeleteSelectedItems(Child(root, "a.txt")));
    ASSERT_EQ(m_boxes.asked.size(), 2);
    // The count says 2 because the hook kept kept.txt out before the question was built.
    EXPECT_TRUE(m_boxes.asked.last().text.contains("2 items"));
    EXPECT_FALSE(Exists("data/p/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(Trashed("a.txt")));
    EXPECT_TRUE(QFileInfo::exists(Trashed("b.txt")));
    EXPECT_EQ(Labels(root), QStringList({"kept.txt"}));

    m_tree.clearSelection();
    // With the selection cleared, and the only given item claimed by the hook, nothing is left to
    // ask about, so no third box appears.
    EXPECT_FALSE(m_cmds->DeleteSelectedItems(Child(root, "kept.txt"))); // nothing to delete
}

// Each answer has its own result. No skips the one file and still succeeds. Cancel stops the whole
// copy and fails. Yes overwrites. In all three cases the source stays.
TEST_F(ShellFileOpsTest, CopyingAndMovingIntoAFolderAskBeforeReplacing)
{
    Write("data/p/a.txt", "new");
    MakeFile("data/p/b.txt");
    MakeFolder("data/p/dir/inner");
    Write("data/p/dir/inner/x.txt", "x");
    MakeFolder("data/q");
    Write("data/q/a.txt", "old");
    QTreeWidgetItem* p = Expanded("data/p");
    QTreeWidgetItem* q = Expanded("data/q");

    m_boxes.answers = {IDNO};
    EXPECT_TRUE(m_cmds->CopyItemTo(Child(p, "a.txt"), q)); // skipping one file is no failure
    EXPECT_EQ(Read("data/q/a.txt"), "old");
    m_boxes.answers = {IDCANCEL};
    EXPECT_FALSE(m_cmds->CopyItemTo(Child(p, "a.txt"), q));
    m_boxes.answers = {IDYES};
    EXPECT_TRUE(m_cmds->CopyItemTo(Child(p, "a.txt"), q));
    EXPECT_EQ(Read("data/q/a.txt"), "new");
    EXPECT_TRUE(Exists("data/p/a.txt"));

    // Links are copied as the links they are: a relative one still leads
    // within the copy, an absolute one where it led before.
    ASSERT_EQ(::symlink("inner/x.txt", Native("data/p/dir/rel").constData()), 0);
    ASSERT_EQ(::symlink(Native("data/p/a.txt").constData(), Native("data/p/dir/abs").constData()), 0);
    // Copying the folder expands the items under p, so "dir" can be looked up again after the
    // copy.
    EXPECT_TRUE(m_cmds->CopyItemTo(Child(p, "dir"), q));
    EXPECT_EQ(Read("data/q/dir/inner/x.txt"), "x");
    EXPECT_EQ(LinkText("data/q/dir/rel"), "inner/x.txt");
    EXPECT_EQ(LinkText("data/q/dir/abs"), Native("data/p/a.txt"));
    // The move removes the source and takes b.txt off p's level in the tree.
    EXPECT_TRUE(m_cmds->MoveItemTo(Child(p, "b.txt"), q));
    EXPECT_FALSE(Exists("data/p/b.txt"));
    EXPECT_TRUE(Exists("data/q/b.txt"));
    EXPECT_EQ(Labels(p), QStringList({"dir", "a.txt"}));
    // No copy under a temporary name is left behind.
    EXPECT_EQ(QDir(Path("data/q")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"a.txt", "b.txt", "dir"}));

    // A folder never lands inside itself, nor replaces a folder.
    QTreeWidgetItem* dir = Child(p, "dir");
    // The folder must be expanded so that its "inner" child exists as a tree item to target.
    m_cmds->ExpandItem(dir, TVE_EXPAND, false);
    EXPECT_FALSE(m_cmds->CopyItemTo(dir, Child(dir, "inner")));
    EXPECT_FALSE(Exists("data/p/dir/inner/dir"));
    // The earlier copy put a "dir" into q, so this move would replace a folder. It is refused, and
    // the source tree stays whole.
    EXPECT_FALSE(m_cmds->MoveItemTo(Child(p, "dir"), q));
    EXPECT_TRUE(Exists("data/p/dir/inner/x.txt"));
    // Nothing to copy and no target.
    EXPECT_FALSE(m_cmds->CopyFileTo(Path("data/p/missing.txt"), q));
    EXPECT_FALSE(m_cmds->CopyItemTo(Child(p, "a.txt"), nullptr));
}

// /dev/shm serves as a second file system here. The test skips when the folder cannot be made or
// lands on the same device, because a same-device move never needs the copy-then-remove path.
TEST_F(ShellFileOpsTest, AMoveToAnotherFileSystemRemovesTheSourceOnlyOnceTheCopyStands)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/kest-move-XXXXXX"));
    if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(m_dir.path()).device())
        GTEST_SKIP() << "no second file system";
    QDir().mkpath(other.filePath("dir/inner"));
    QFile file(other.filePath("dir/inner/x.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    MakeFolder("data/q");
    QTreeWidgetItem* q = Expanded("data/q");

    // The whole tree must reach q before the source folder is removed. Afterwards q holds only
    // "dir", so no temporary copy remains.
    EXPECT_TRUE(m_cmds->MoveFileTo(other.filePath("dir"), q));
    EXPECT_EQ(Read("data/q/dir/inner/x.txt"), "x");
    EXPECT_FALSE(QFileInfo::exists(other.filePath("dir")));
    EXPECT_EQ(QDir(Path("data/q")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"dir"}));
}

TEST_F(ShellFileOpsTest, AFailedCopyLeavesNoPartialTargetAndKeepsTheSource)
{
    Write("data/p/dir/a.txt", "a");
    // A socket cannot be copied: the copy of its folder fails half-way.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(Path("data/p/dir/z.sock"));
    // address was zero-filled, so a path shorter than sun_path keeps a terminating zero after the
    // memcpy.
    ASSERT_LT(socketPath.size(), qsizetype(sizeof(address.sun_path)));
    memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    MakeFolder("data/q");
    QTreeWidgetItem* p = Expanded("data/p");
    QTreeWidgetItem* q = Expanded("data/q");

    // The copy fails at the socket after a.txt may already have been copied. q must still end up
    // empty, the source must keep its file, and the user gets a single error box.
    EXPECT_FALSE(m_cmds->CopyItemTo(Child(p, "dir"), q));
    ::close(fd);
    EXPECT_TRUE(
        QDir(Path("data/q")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(Read("data/p/dir/a.txt"), "a");
    ASSERT_EQ(m_boxes.asked.size(), 1);
    EXPECT_TRUE(m_boxes.asked.first().type & MB_ICONERROR);
}

// Copying with nothing selected fails and clears the clipboard, so the earlier text is gone.
// Reading the files then finds none.
TEST_F(ShellFileOpsTest, TheClipboardCarriesTheSelectedFilesAsAnUriList)
{
    MakeFile("data/p/a.txt");
    MakeFile("data/p/b.txt");
    MakeFolder("data/q");
    QTreeWidgetItem* p = Expanded("data/p");
    QTreeWidgetItem* q = Expanded("data/q");
    QClipboard* clipboard = QGuiApplication::clipboard();

    clipboard->setText("something else");
    EXPECT_FALSE(m_cmds->CopySelectedToClipboard());
    const QMimeData* cleared = clipboard->mimeData();
    EXPECT_TRUE(!cleared || (!cleared->hasText() && !cleared->hasUrls()));
    QStringList files;
    EXPECT_FALSE(m_cmds->GetClipboardFiles(&files));

    Child(p, "a.txt")->setSelected(true);
    Child(p, "b.txt")->setSelected(true);
    // The URLs appear in the order of the selected items, as local file URLs of their full paths.
    EXPECT_TRUE(m_cmds->CopySelectedToClipboard());
    EXPECT_EQ(clipboard->mimeData()->urls(), QList<QUrl>({QUrl::fromLocalFile(Path("data/p/a.txt")),
                                                          QUrl::fromLocalFile(Path("data/p/b.txt"))}));
    EXPECT_TRUE(m_cmds->PasteClipboardFiles(q));
    EXPECT_TRUE(Exists("data/q/a.txt"));
    EXPECT_TRUE(Exists("data/q/b.txt"));
    // Without a target folder the paste fails even though the clipboard still holds files.
    EXPECT_FALSE(m_cmds->PasteClipboardFiles(nullptr));
}

// Comment lines, non-file schemes, a file URL with a host and one with a query are all dropped.
// The path is percent-decoded, and "/tmp/dir/.." is reduced to "/tmp". So of the six lines only
// two paths come out.
TEST_F(ShellFileOpsTest, AnotherProgramsFileListGivesOnlyWholeLocalPaths)
{
    QMimeData data;
    data.setData("text/uri-list", "# a comment\r\nfile:///tmp/a%20b.tvrprt\r\nhttp://host/x.tvrasm\r\n"
                                  "file://otherhost/share/y\r\nfile:///tmp/q?x=1\r\nfile:///tmp/dir/..\r\n");
    EXPECT_EQ(ShellFilesFromMimeData(&data), QStringList({"/tmp/a b.tvrprt", "/tmp"}));
    EXPECT_TRUE(ShellFilesFromMimeData(nullptr).isEmpty());

    // A pasted root or parent has no name to copy under: nothing lands beside the target.
    MakeFolder("data/q/sub");
    QTreeWidgetItem* q = Expanded("data/q");
    // "/" and "sub/.." both end with no last name to copy under, so the paste is refused and
    // nothing is written beside "sub".
    QGuiApplication::clipboard()->setMimeData(ShellMimeDataFromFiles({"/", Path("data/q/sub/..")}));
    EXPECT_FALSE(m_cmds->PasteClipboardFiles(Child(q, "sub")));
    EXPECT_TRUE(QDir(Path("data/q/sub")).isEmpty());
}

// Another program hands over a name that is no UTF-8 text as a file: URL
// holding its bytes. Its path in text leads nowhere: the paste and the drop
// answered false without a word, or "Cannot find". They now say what the
// listing says of it, and copy nothing.
TEST_F(ShellFileOpsTest, APastedOrDroppedNameThatIsNoTextGetsTheListingsReason)
{
    MakeFile("data/p/ok.txt");
    MakeFolder("data/q");
    // The entry's name holds a byte that is not UTF-8, so it can only be reached through its raw
    // bytes.
    MakeRawEntry(Path("data/p"), "bad\xff.txt", false);
    QTreeWidgetItem* q = Expanded("data/q");
    const QByteArray raw = Native("data/p") + "/bad\xff.txt";
    // The decoded text does not lead back to the raw entry. RefusalText on it is the exact message
    // every refusal below must show.
    const QString text = QFile::decodeName(raw);
    const QString reason = SystemFileName::RefusalText(text);

    auto* data = new QMimeData;
    // The URL is built from the raw bytes, percent-encoded with '/' kept, next to a valid URL for
    // ok.txt. The whole paste is refused, so ok.txt is not copied either.
    data->setData("text/uri-list", "file://" + raw.toPercentEncoding("/") + "\r\n" +
                                       QUrl::fromLocalFile(Path("data/p/ok.txt")).toEncoded() + "\r\n");
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_FALSE(m_cmds->PasteClipboardFiles(q));
    ASSERT_EQ(m_boxes.asked.size(), 1);
    EXPECT_EQ(m_boxes.asked[0].text, reason);

    // Copy and move each give that same single box for the text path. lstat afterwards shows that
    // the move did not remove the raw entry.
    for (const bool move : {false, true}) {
        m_boxes.asked.clear();
        EXPECT_FALSE(move ? m_cmds->MoveFileTo(text, q) : m_cmds->CopyFileTo(text, q)) << move;
        ASSERT_EQ(m_boxes.asked.size(), 1) << move;
        EXPECT_EQ(m_boxes.asked[0].text, reason) << move;
    }
    EXPECT_TRUE(QDir(Path("data/q")).isEmpty());
    struct stat st;
    EXPECT_EQ(::lstat(raw.constData(), &st), 0);
}

// A paste of two folders, the second holding a name that is no text: the
// first was copied, and then the box said nothing was. Every pasted item is
// now looked through before any is copied, and the paste is refused whole.
TEST_F(ShellFileOpsTest, APasteOfSeveralItemsIsRefusedWholeWhenOneHoldsANameThatIsNoText)
{
    // Both folders are checked before copying begins, so the clean folder "one" is not copied. The
    // single box says nothing was copied and ends with the refusal for the bad name.
    MakeFile("data/p/one/a.txt");
    MakeFolder("data/p/two");
    MakeRawEntry(Path("data/p/two"), "bad\xff", false);
    MakeFolder("data/q");
    QTreeWidgetItem* q = Expanded("data/q");
    const QString reason = SystemFileName::RefusalText(QFile::decodeName(Native("data/p/two") + "/bad\xff"));

    QGuiApplication::clipboard()->setMimeData(
        ShellMimeDataFromFiles({Path("data/p/one"), Path("data/p/two")}));
    EXPECT_FALSE(m_cmds->PasteClipboardFiles(q));
    EXPECT_TRUE(
        QDir(Path("data/q")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_EQ(m_boxes.asked.size(), 1);
    EXPECT_TRUE(m_boxes.asked[0].text.contains("nothing was copied")) << m_boxes.asked[0].text.toStdString();
    EXPECT_TRUE(m_boxes.asked[0].text.endsWith("\n" + reason)) << m_boxes.asked[0].text.toStdString();
}

// A file that cannot be read, met half-way through the copy of its folder:
// the box named only the folder. It now names the file and the system's
// reason. The test reads as a user the file does not let read, as root too.
TEST_F(ShellFileOpsTest, AFileThatCannotBeReadHalfWayThroughACopyIsNamedWithTheSystemsReason)
{
    Write("data/p/dir/a.txt", "a");
    Write("data/p/dir/b.txt", "b");
    // Mode 0 makes b.txt unreadable for anyone but root, so the copy of dir fails at b.txt after
    // a.txt.
    ASSERT_EQ(::chmod(Native("data/p/dir/b.txt").constData(), 0), 0);
    MakeFolder("data/q");
    // Native("") is the test folder itself. These modes let another user walk down to the file,
    // and q's 0777 lets that user write the copy.
    for (const char* folder : {"", "data", "data/p", "data/p/dir"})
        ASSERT_EQ(::chmod(Native(folder).constData(), 0755), 0) << folder;
    ASSERT_EQ(::chmod(Native("data/q").constData(), 0777), 0);
    QTreeWidgetItem* p = Expanded("data/p");
    QTreeWidgetItem* q = Expanded("data/q");
    {
        std::optional<userfileconditions::ActingAs> reader;
        // Root reads a file whatever its mode, so as root the copy acts as the kWriter user. The
        // ActingAs object ends with this block, so the checks below run as the test's own user
        // again.
        if (::geteuid() == 0) {
            reader.emplace(userfileconditions::kWriter);
            if (!reader->IsActive())
                GTEST_SKIP() << "cannot act as another user";
        }
        EXPECT_FALSE(m_cmds->CopyItemTo(Child(p, "dir"), q));
    }
    EXPECT_TRUE(
        QDir(Path("data/q")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_EQ(m_boxes.asked.size(), 1);
    const QString text = m_boxes.asked[0].text;
    // The box must name the file in quotes and give strerror's text for EACCES, not only name the
    // folder.
    EXPECT_TRUE(text.contains("\"" + Path("data/p/dir/b.txt") + "\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << text.toStdString();
}

TEST_F(ShellFileOpsTest, TheContextMenuRunsTheShellsVerbsAndReturnsTheTreesOwnCommands)
{
    MakeFile("data/p/plan.dwg");
    MakeFile("data/p/gone.txt");
    QTreeWidgetItem* p = Expanded("data/p");
    const Pidl dwg = m_cmds->GetItemPidl(Child(p, "plan.dwg"));

    // Command 10001 stands for the tree's own entry. The shell's items take low numbers, so the
    // two never collide.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 10001, "Tree command");
    // The tree's own command comes back unchanged; the shell's items were merged after a separator.
    EXPECT_EQ(m_cmds->ExecuteShellContextMenuCommand(&menu, dwg, 0, 0, 1, true, true, 10001), 10001);
    EXPECT_NE(menu.FindCommand(1), nullptr); // open
    EXPECT_NE(menu.FindCommand(2), nullptr); // rename, asked for
    EXPECT_EQ(menu.GetMenuItemID(1), 0);     // the separator
    // After the call returns, neither the tree subclassing nor an active context menu is left
    // behind.
    EXPECT_FALSE(m_cmds->IsTreeSubclassed());
    EXPECT_EQ(m_cmds->GetActiveContextMenu(), nullptr);

    // "open" on a drawing goes to the desktop, no CAD program of its own.
    m_tree.setCurrentItem(Child(p, "plan.dwg"));
    CMenu shown;
    shown.CreatePopupMenu();
    // -1 means the shell handled the command itself. The launcher's record shows the open went to
    // the desktop with the file's path, and that the tree was subclassed and tagged at that
    // moment.
    EXPECT_EQ(m_cmds->ExecuteShellContextMenuCommand(&shown, dwg, 0, 0, 0, false, false, 1), -1);
    EXPECT_EQ(m_opened, QStringList({Path("data/p/plan.dwg")}));
    EXPECT_TRUE(m_subclassedWhileShown);
    EXPECT_FALSE(m_cmds->IsTreeSubclassed());
    EXPECT_FALSE(m_tree.property("FileExplorerShellContextMenu").isValid());
    EXPECT_EQ(shown.FindCommand(2), nullptr); // no rename unless asked for

    // "delete" asks, then goes to the trash, and the level shows it.
    m_tree.setCurrentItem(Child(p, "gone.txt"));
    CMenu again;
    again.CreatePopupMenu();
    m_boxes.answers = {IDYES};
    // Command 3 asks first and is answered Yes. The file goes to the trash and p's level is
    // updated.
    EXPECT_EQ(m_cmds->ExecuteShellContextMenuCommand(&again, m_cmds->GetItemPidl(Child(p, "gone.txt")), 0, 0,
                                                     0, false, false, 3),
              -1);
    EXPECT_TRUE(QFileInfo::exists(Trashed("gone.txt")));
    EXPECT_EQ(Labels(p), QStringList({"plan.dwg"}));
    // A null item list with the open command still returns -1.
    EXPECT_EQ(m_cmds->ExecuteShellContextMenuCommand(&again, Pidl(), 0, 0, 0, false, false, 1), -1);

    // "copy" on a file, then "paste" on a folder, and the folder shows the copy.
    MakeFolder("data/p/into");
    // The level must be refreshed so the new folder "into" appears as an item, and expanded so its
    // children can be listed after the paste.
    m_cmds->RefreshLevel(p, false);
    QTreeWidgetItem* into = Child(p, "into");
    m_cmds->ExpandItem(into, TVE_EXPAND, false);
    CMenu copy;
    copy.CreatePopupMenu();
    // Command 4 puts plan.dwg on the clipboard. That is why command 5, paste, is present and
    // enabled on the folder's menu.
    EXPECT_EQ(m_cmds->ExecuteShellContextMenuCommand(&copy, dwg, 0, 0, 0, false, false, 4), -1);
    m_tree.setCurrentItem(into);
    CMenu paste;
    paste.CreatePopupMenu();
    EXPECT_EQ(
        m_cmds->ExecuteShellContextMenuCommand(&paste, m_cmds->GetItemPidl(into), 0, 0, 0, false, false, 5),
        -1);
    ASSERT_NE(paste.FindCommand(5), nullptr);
    EXPECT_TRUE(paste.FindCommand(5)->isEnabled());
    EXPECT_TRUE(Exists("data/p/into/plan.dwg"));
    EXPECT_EQ(Labels(into), QStringList({"plan.dwg"}));
}

} // namespace
