// A volume or folder that never answers holds neither the local tree nor the
// program: the volumes come from the mount table, each root and each opened
// folder is looked at in a process of its own, one that stays silent past
// the bound is shown as not answering, and the wait's Cancel gives a look up.

#include "LocalTreeFixture.h"
#include "support/CancelOnShow.h"
#include "app/Screenshot.h"
#include "app/kestStatusDialog.h"
#include "explorer/BrowseForFolder.h"
#include "explorer/uiFileExplorerKestCommonTreeCmds_c.h"
#include "platform/MountTable.h"
#include "platform/ShellLook.h"
#include "platform/ui/CMenu.h"
#include "support/EventLoopGap.h"
#define KEST_STUCK_FOLDER_ASKED
#include "support/StuckFolderStep.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The folder (its path and a '/') under which every look the program's own
// process makes is counted: a file system whose looks, from the window,
// would never return. Each fails at once instead, so that a look of the
// window's fails the test rather than holding it. The looks made in a
// look's own process pass.
char g_watchedFolder[4096];
pid_t g_programPid = 0;
std::atomic<int> g_watchedLooks{0};

bool watched(const char* path)
{
    if (StuckFolder::Stuck(path))
        return true;
    const size_t size = strnlen(g_watchedFolder, sizeof g_watchedFolder);
    if (size == 0 || !path || ::getpid() != g_programPid || strncmp(path, g_watchedFolder, size) != 0)
        return false;
    ++g_watchedLooks;
    errno = EIO;
    return true;
}

} // namespace

// The looks the toolkit makes at a file, in place of the C library's.
extern "C" int statx(int at, const char* __restrict path, int flags, unsigned int mask,
                     struct statx* __restrict found) noexcept
{
    return watched(path) ? -1 : int(::syscall(SYS_statx, at, path, flags, mask, found));
}
extern "C" int stat(const char* __restrict path, struct stat* __restrict found) noexcept
{
    return watched(path) ? -1 : int(::syscall(SYS_newfstatat, AT_FDCWD, path, found, 0));
}
extern "C" int stat64(const char* __restrict path, struct stat64* __restrict found) noexcept
{
    return watched(path) ? -1 : int(::syscall(SYS_newfstatat, AT_FDCWD, path, found, 0));
}
extern "C" int lstat(const char* __restrict path, struct stat* __restrict found) noexcept
{
    return watched(path) ? -1 : int(::syscall(SYS_newfstatat, AT_FDCWD, path, found, AT_SYMLINK_NOFOLLOW));
}
extern "C" int lstat64(const char* __restrict path, struct stat64* __restrict found) noexcept
{
    return watched(path) ? -1 : int(::syscall(SYS_newfstatat, AT_FDCWD, path, found, AT_SYMLINK_NOFOLLOW));
}
extern "C" int access(const char* path, int mode) noexcept
{
    return watched(path) ? -1 : int(::syscall(SYS_faccessat, AT_FDCWD, path, mode));
}

namespace {

// What the windows show while a look waits, in the order it comes: a paint
// of the watched widget (due from the start) and the status window, whose
// Cancel it presses.
class ShownInOrder : public CancelOnShow
{
public:
    explicit ShownInOrder(QWidget* painted) : m_painted(painted) { painted->update(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == m_painted)
            seen << QStringLiteral("paint");
        if (event->type() == QEvent::Show && qobject_cast<kestStatusDialog*>(watched))
            seen << QStringLiteral("status window");
        return CancelOnShow::eventFilter(watched, event);
    }
    QStringList seen;

private:
    QWidget* m_painted;
};

// The commands of a tree that shows vault states, logged in.
struct StateImagesShown : kestLocalServerAdminTreeCmds
{
    using kestLocalServerAdminTreeCmds::kestLocalServerAdminTreeCmds;
    bool AreStateImagesShown() override { return true; }
    bool IsLoggedIn() override { return true; }
};

class UnansweringDiskTest : public LocalTreeFixture
{
protected:
    void SetUp() override
    {
        LocalTreeFixture::SetUp();
        ShellLook::HangAt(QByteArray());
    }
    void TearDown() override
    {
        g_watchedFolder[0] = 0;
        ShellLook::SetKindsUntold(false);
        ShellLook::HangAt(QByteArray());
        ShellLook::BreakListingOf(QByteArray(), ShellLook::Breakage::CutShort);
        ShellLook::SetLookerMissing(false);
        MountTable::SetTablePath(QString());
        LocalTreeFixture::TearDown();
    }
    static void WatchLooksUnder(const QString& folder)
    {
        const QByteArray native = QFile::encodeName(folder) + '/';
        ASSERT_LT(size_t(native.size()), sizeof g_watchedFolder);
        g_programPid = ::getpid();
        g_watchedLooks = 0;
        memcpy(g_watchedFolder, native.constData(), size_t(native.size()) + 1);
    }
    static void HangAt(const QString& path) { ShellLook::HangAt(QFile::encodeName(path)); }
    QTreeWidgetItem* ChildOfKind(QTreeWidgetItem* item, int kind)
    {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (Cmds()->GetItemKind(item->child(i)) == kind)
                return item->child(i);
        return nullptr;
    }
    // The mount table read in place of the system's: a line a mount, "%1"
    // standing for the test's folder.
    void UseMountTable(const QList<QByteArray>& lines)
    {
        QByteArray table;
        for (QByteArray line : lines)
            table += line.replace("%1", QFile::encodeName(m_root.path())) + '\n';
        MakeFile("mountinfo", table);
        MountTable::SetTablePath(Path("mountinfo"));
    }
    static constexpr const char* kWorkMount = "21 1 8:1 / %1/volumes/work rw - ext4 /dev/kest-none rw";
    static constexpr const char* kStuckMount = "22 1 0:50 / %1/volumes/stuck rw - fuse.slowfs slowfs rw";
    // A closed folder of the default folder, holding a file, whose look
    // never returns.
    QTreeWidgetItem* SilentFolder()
    {
        MakeFile("default/slow/inner.txt");
        Expand(DefaultRoot());
        HangAt(Path("default/slow"));
        return Child(DefaultRoot(), "slow");
    }
    // A folder of the default folder, expanded as the user does.
    QTreeWidgetItem* ExpandedDefault() const { return m_tree->topLevelItem(1); }
    // The default folder's "fuse", shown, holding the folders and files
    // named: a volume whose listing tells no kinds, whose entry m_silent
    // never answers a look. The file system lists a folder in an order of
    // its own (some by a hash of the names, some as the entries were made):
    // the silent entry is named and made again until the folder lists it
    // first, so that the look never comes to any other.
    QTreeWidgetItem* KindlessFolderBesideSilent(std::initializer_list<const char*> folders,
                                                std::initializer_list<const char*> files)
    {
        const QString folder = Path("default/fuse");
        for (int attempt = 0; m_silent.isEmpty(); ++attempt) {
            if (attempt == 500 || !QDir(folder).removeRecursively())
                return nullptr;
            const QString silent = attempt == 0 ? QStringLiteral("silent") : QStringLiteral("silent-%1").arg(attempt);
            const bool madeFirst = attempt % 2 == 0;
            if (madeFirst)
                MakeFile(QStringLiteral("default/fuse/") + silent);
            for (const char* name : folders)
                if (!QDir(folder).mkpath(QLatin1String(name)))
                    return nullptr;
            for (const char* name : files)
                MakeFile(QStringLiteral("default/fuse/") + QLatin1String(name));
            if (!madeFirst)
                MakeFile(QStringLiteral("default/fuse/") + silent);
            if (FirstListed(folder) == silent)
                m_silent = silent;
        }
        QTreeWidgetItem* root = DefaultRoot();
        Expand(root);
        QTreeWidgetItem* fuse = Child(root, "fuse");
        ShellLook::SetKindsUntold(true);
        HangAt(Path(QStringLiteral("default/fuse/") + m_silent));
        return fuse;
    }
    // The name a folder's listing gives first.
    static QString FirstListed(const QString& folder)
    {
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        QString first;
        while (dir && first.isEmpty()) {
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                first = QFile::decodeName(entry->d_name);
        }
        if (dir)
            ::closedir(dir);
        return first;
    }
    QString m_silent;
};

TEST_F(UnansweringDiskTest, TheVolumesComeFromTheMountTableAndOneThatNeverAnswersIsShownSo)
{
    for (const char* folder : {"volumes/work", "volumes/stuck"})
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
    MakeFile("volumes/single-file");
    MakeFile("volumes/work/plan.tvrdrw");
    // A fixed volume, a FUSE volume that never answers, a bind mount of one
    // file and the kernel's own file system.
    UseMountTable({kWorkMount, kStuckMount, "23 1 8:1 /x %1/volumes/single-file rw - ext4 /dev/kest-none rw",
                   "24 1 0:5 / %1/volumes/proc rw - proc proc rw"});
    HangAt(Path("volumes/stuck"));
    ShellNamespace::ResetLayout();

    // The look comes back at the bound, the silent volume listed all the same.
    const ShellLayout layout = ShellNamespace::Layout();
    QStringList roots;
    for (const ShellVolume& volume : layout.volumes)
        roots << volume.root;
    EXPECT_EQ(roots, QStringList({Path("volumes/work"), Path("volumes/stuck")}));
    EXPECT_TRUE(ShellNamespace::VolumeAnswers(Path("volumes/work")));
    EXPECT_FALSE(ShellNamespace::VolumeAnswers(Path("volumes/stuck")));

    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    Expand(desktop);
    QTreeWidgetItem* computer = ChildOfKind(desktop, kKindMyComputer);
    ASSERT_TRUE(computer);
    CancelOnShow watcher;
    watcher.WaitForTheOtherLooks();
    qApp->installEventFilter(&watcher);
    Expand(computer);
    qApp->removeEventFilter(&watcher);
    // The silent volume waited for behind the status window, and its Cancel
    // ended the wait; the volumes are shown all the same, the one whose look
    // was given up not looked at (never taken for one that does not answer).
    EXPECT_TRUE(watcher.shown);
    EXPECT_EQ(watcher.text, Str(9421));
    EXPECT_TRUE(computer->isExpanded());
    // Drives come in the order of their roots. The others answered before
    // the Cancel, or, on a machine slower than it, are not looked at
    // either (the single file's mount then among them): none is taken for
    // one that does not answer.
    QTreeWidgetItem* stuck = Child(computer, Str(10105).arg(Path("volumes/stuck")));
    ASSERT_TRUE(stuck);
    QTreeWidgetItem* work = Child(computer, Path("volumes/work"));
    if (!work)
        work = Child(computer, Str(10105).arg(Path("volumes/work")));
    ASSERT_TRUE(work);
    EXPECT_LT(computer->indexOfChild(stuck), computer->indexOfChild(work));
    for (const QString& label : Labels(computer))
        EXPECT_FALSE(label.endsWith(Str(9422).arg(QString()))) << label.toStdString();
    // The silent one keeps its button unread; the fixed one has what its
    // root's look found.
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(stuck)->Children(), 1);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(work)->Children(), 1);
    Tree()->resize(560, 240);
    EXPECT_FALSE(SaveScreenshot(Tree(), QStringLiteral("local_tree_volume_not_looked_at")).isEmpty());

    // Opened, the volume not looked at is looked at: still silent, it is
    // shown not answering, and stays closed.
    Expand(stuck);
    EXPECT_EQ(stuck->text(0), Str(9422).arg(Path("volumes/stuck")));
    EXPECT_FALSE(stuck->isExpanded());

    // Once it answers, the mark goes.
    ShellLook::HangAt(QByteArray());
    Tree()->collapseItem(computer);
    Expand(computer);
    EXPECT_EQ(Labels(computer), QStringList({Path("volumes/stuck"), Path("volumes/work")}));
}

TEST_F(UnansweringDiskTest, AFolderWhoseListingNeverReturnsIsShownNotAnsweringAndOpensOnceItAnswers)
{
    MakeFile("default/slow/inner.txt");
    MakeFile("default/quick/inner.txt");
    QTreeWidgetItem* root = Tree()->topLevelItem(1);
    Expand(root);
    QTreeWidgetItem* slow = Child(root, "slow");
    ASSERT_TRUE(slow);
    HangAt(Path("default/slow"));

    Expand(slow);
    EXPECT_EQ(slow->text(0), Str(9422).arg("slow"));
    EXPECT_FALSE(slow->isExpanded());
    EXPECT_EQ(slow->childCount(), 0);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(slow)->Children(), 1);
    // Opened by the commands, as a search for an item or a drag's hover
    // opens it: closed all the same.
    Cmds()->ExpandOrCollapse(slow, TVE_EXPAND, false);
    EXPECT_FALSE(slow->isExpanded());
    // Another folder of the same volume answers meanwhile.
    Expand(Child(root, "quick"));
    EXPECT_EQ(Labels(Child(root, "quick")), QStringList({"inner.txt"}));

    ShellLook::HangAt(QByteArray());
    Expand(slow);
    EXPECT_EQ(slow->text(0), QStringLiteral("slow"));
    EXPECT_TRUE(slow->isExpanded());
    EXPECT_EQ(Labels(slow), QStringList({"inner.txt"}));

    // A level opened before that stops answering keeps what it showed.
    Tree()->collapseItem(slow);
    HangAt(Path("default/slow"));
    Expand(slow);
    EXPECT_EQ(slow->text(0), Str(9422).arg("slow"));
    EXPECT_FALSE(slow->isExpanded());
    EXPECT_EQ(Labels(slow), QStringList({"inner.txt"}));
}

TEST_F(UnansweringDiskTest, CancelOnTheWaitGivesTheListingUpAndTheFolderStaysClosedUnmarked)
{
    MakeFile("default/slow/inner.txt");
    QTreeWidgetItem* root = Tree()->topLevelItem(1);
    Expand(root);
    QTreeWidgetItem* slow = Child(root, "slow");
    ASSERT_TRUE(slow);
    HangAt(Path("default/slow"));

    CancelOnShow watcher;
    qApp->installEventFilter(&watcher);
    Expand(slow);
    qApp->removeEventFilter(&watcher);
    EXPECT_TRUE(watcher.shown);
    EXPECT_EQ(watcher.text, Str(9420).arg(Path("default/slow")));
    // Given up before the bound: not marked as not answering, and closed.
    EXPECT_EQ(slow->text(0), QStringLiteral("slow"));
    EXPECT_FALSE(slow->isExpanded());
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(slow)->Children(), 1);
    EXPECT_FALSE(app.GetStatusDialog()->isVisible());
}

TEST_F(UnansweringDiskTest, AFolderHoldingOneEntryThatNeverAnswersListsTheOthersAndMarksThatOne)
{
    for (const char* folder : {"default/mnt/archive/old", "default/mnt/stuck/inner", "default/mnt/work"})
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
    MakeFile("default/mnt/notes.txt");
    QTreeWidgetItem* root = DefaultRoot();
    Expand(root);
    QTreeWidgetItem* mnt = Child(root, "mnt");
    ASSERT_TRUE(mnt);
    // A mount point whose volume does not answer: a look at it never returns.
    HangAt(Path("default/mnt/stuck"));

    Expand(mnt);
    // The folder opens with every entry; the one looked at in vain is
    // marked, and each keeps its button.
    EXPECT_TRUE(mnt->isExpanded());
    EXPECT_EQ(mnt->text(0), QStringLiteral("mnt"));
    const QString stuckLabel = Str(9422).arg("stuck");
    EXPECT_EQ(Labels(mnt), QStringList({"archive", stuckLabel, "work", "notes.txt"}));
    QTreeWidgetItem* stuck = Child(mnt, stuckLabel);
    ASSERT_TRUE(stuck);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(stuck)->Children(), 1);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(Child(mnt, "archive"))->Children(), 1);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(Child(mnt, "notes.txt"))->Children(), 0);
    Tree()->resize(560, 240);
    EXPECT_FALSE(SaveScreenshot(Tree(), QStringLiteral("local_tree_entry_not_answering")).isEmpty());

    // Opening it is a look of its own, which does not answer either.
    Expand(stuck);
    EXPECT_FALSE(stuck->isExpanded());
    EXPECT_EQ(stuck->text(0), stuckLabel);

    // Once it answers, the folder's next listing takes the mark away.
    ShellLook::HangAt(QByteArray());
    Tree()->collapseItem(mnt);
    Expand(mnt);
    EXPECT_EQ(Labels(mnt), QStringList({"archive", "stuck", "work", "notes.txt"}));
}

TEST_F(UnansweringDiskTest, AnEntryOfNoKindThatNeverAnswersIsShownWithoutALookOfTheWindows)
{
    // A FUSE volume whose listing tells no kinds, with one entry whose every
    // look never returns: the look's process waits on it to the bound, and
    // the window must make none.
    QTreeWidgetItem* fuse = KindlessFolderBesideSilent({"folder/inner"}, {"notes.qqz", "plan.txt"});
    ASSERT_TRUE(fuse);
    WatchLooksUnder(Path("default/fuse"));

    Expand(fuse);
    EXPECT_TRUE(fuse->isExpanded());
    const QString silentLabel = Str(9422).arg(m_silent);
    ASSERT_TRUE(Child(fuse, silentLabel));
    EXPECT_EQ(Labels(fuse).size(), 4);
    EXPECT_EQ(g_watchedLooks, 0);

    // Listed again by a refresh, with an entry new meanwhile: the same.
    g_watchedFolder[0] = 0;
    MakeFile("default/fuse/added.qqy");
    WatchLooksUnder(Path("default/fuse"));
    Cmds()->RefreshTree(0);
    EXPECT_TRUE(Child(fuse, silentLabel));
    // Listed before the silent entry or after it, as the file system orders it.
    EXPECT_TRUE(Child(fuse, "added.qqy") || Child(fuse, Str(10105).arg("added.qqy")));
    EXPECT_EQ(g_watchedLooks, 0);

    // Where the state images show, an entry's comes from its look's time.
    StateImagesShown shown(Tree());
    for (const std::optional<qint64>& modified :
         {std::optional<qint64>(), std::optional<qint64>(1000000000)}) {
        int index = -1;
        EXPECT_TRUE(
            shown.GetStateImage(Path("default/fuse/" + m_silent), Shell::SFGAO_FILESYSTEM, &modified, &index));
        EXPECT_EQ(index, 2);
    }
    EXPECT_EQ(g_watchedLooks, 0);
}

TEST_F(UnansweringDiskTest, EveryCommandOnAFileBesideOneThatNeverAnswersLooksBehindTheWaitAndItsCancel)
{
    QTreeWidgetItem* fuse = KindlessFolderBesideSilent({"folder"}, {"plan.txt"});
    ASSERT_TRUE(fuse);
    Expand(fuse);
    QTreeWidgetItem* plan = Child(fuse, Str(10105).arg("plan.txt"));
    ASSERT_TRUE(plan);
    // The file system serialises the folder behind the stuck look: every
    // look into it from now on never returns, and the window must make
    // none of its own.
    HangAt(Path("default/fuse"));
    WatchLooksUnder(Path("default/fuse"));
    const Pidl pidl = Cmds()->GetItemPidl(plan);
    QGuiApplication::clipboard()->clear();
    const auto shellCommand = [this, &pidl](int verb) {
        return [this, &pidl, verb] {
            CMenu menu;
            menu.CreatePopupMenu();
            Cmds()->ExecuteShellContextMenuCommand(&menu, pidl, 0, 0, 0, false, true, verb);
        };
    };
    const struct
    {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        {"right-click",
         [this, plan] {
             EXPECT_EQ(Cmds()->ShowContextMenu(0, OnLabel(plan).x(), OnLabel(plan).y(), false), 0);
         }},
        {"menu's Open", shellCommand(1)},
        {"menu's Rename", shellCommand(2)},
        {"menu's Delete", shellCommand(3)},
        {"menu's Copy", shellCommand(4)},
        {"menu's Paste", shellCommand(5)},
        {"F2", [this] { Key(Qt::Key_F2); }},
        {"Delete", [this] { Key(Qt::Key_Delete); }},
        {"Ctrl+C", [this] { Key(Qt::Key_C, Qt::ControlModifier); }},
        {"the tree's Open", [this] { Tree()->OnCommand(kestLocalServerAdminTreeCmds::kCommandOpen); }},
        {"double-click", [this, plan] { Cmds()->OnDoubleClick(0, OnLabel(plan).x(), OnLabel(plan).y()); }},
    };
    EventLoopGap gap;
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        Tree()->setCurrentItem(plan);
        CancelOnShow watcher;
        qApp->installEventFilter(&watcher);
        command.run();
        qApp->removeEventFilter(&watcher);
        // The look waited behind the status window, whose Cancel ended the
        // command there: nothing was done to the file.
        EXPECT_TRUE(watcher.shown);
        EXPECT_FALSE(app.GetStatusDialog()->isVisible());
        EXPECT_FALSE(plan->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
        EXPECT_TRUE(asked.isEmpty());
    }
    EXPECT_EQ(g_watchedLooks, 0);
    EXPECT_TRUE(gap.HeldUnder(kWindowHeldMs));
    g_watchedFolder[0] = 0;
    EXPECT_TRUE(Exists("default/fuse/plan.txt"));
}

TEST_F(UnansweringDiskTest, EntriesOfNoKindTheLookNeverCameToAreNotLookedAtUntilOpenedOrRefreshed)
{
    // Every entry but the silent one is listed after it: its listing told
    // no kind of any, and no look came to them.
    QTreeWidgetItem* fuse =
        KindlessFolderBesideSilent({"folder/inner", "more/inner"}, {".hidden", "notes.qqz", "plan.txt"});
    ASSERT_TRUE(fuse);
    Cmds()->SetShowHidden(true);
    WatchLooksUnder(Path("default/fuse"));
    EventLoopGap gap;
    Expand(fuse);
    ASSERT_TRUE(fuse->isExpanded());
    const auto notLookedAt = [](const char* name) { return Str(10105).arg(QLatin1String(name)); };
    const auto shell = [](QTreeWidgetItem* item) { return qvFileExplorerShellTreeItem_c::From(item); };
    // Each may be a folder: it keeps a button, and says it was not looked at.
    for (const char* name : {"folder", "more", ".hidden", "notes.qqz", "plan.txt"}) {
        SCOPED_TRACE(name);
        QTreeWidgetItem* item = Child(fuse, notLookedAt(name));
        ASSERT_TRUE(item);
        EXPECT_EQ(shell(item)->Children(), 1);
    }
    Tree()->resize(560, 240);
    EXPECT_FALSE(SaveScreenshot(Tree(), QStringLiteral("local_tree_entries_not_looked_at")).isEmpty());
    const int folderImage = shell(fuse)->Image();

    // Opened while the volume holds every look, the look waits behind the
    // status window, whose Cancel leaves the entry as it was.
    QTreeWidgetItem* folder = Child(fuse, notLookedAt("folder"));
    HangAt(Path("default/fuse"));
    CancelOnShow watcher;
    qApp->installEventFilter(&watcher);
    Expand(folder);
    qApp->removeEventFilter(&watcher);
    EXPECT_TRUE(watcher.shown);
    EXPECT_FALSE(app.GetStatusDialog()->isVisible());
    EXPECT_FALSE(folder->isExpanded());
    EXPECT_EQ(folder->text(0), notLookedAt("folder"));
    EXPECT_EQ(shell(folder)->Children(), 1);

    // Once the others answer, opening an entry looks at it first: a folder
    // opens as one, and a file shows as one and stays closed.
    HangAt(Path("default/fuse/" + m_silent));
    Expand(folder);
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(folder->text(0), QStringLiteral("folder"));
    EXPECT_EQ(Cmds()->GetItemKind(folder), kKindFolder);
    EXPECT_EQ(shell(folder)->Image(), folderImage);
    EXPECT_EQ(Labels(folder), QStringList({"inner"}));
    QTreeWidgetItem* plan = Child(fuse, notLookedAt("plan.txt"));
    ASSERT_TRUE(plan);
    Expand(plan);
    EXPECT_FALSE(plan->isExpanded());
    EXPECT_EQ(plan->text(0), QStringLiteral("plan.txt"));
    EXPECT_EQ(Cmds()->GetItemKind(plan), kKindFile);
    EXPECT_EQ(shell(plan)->Children(), 0);

    // A refresh once the silent entry answers too shows every entry as what
    // it is, the opened folder kept open; the next one finds each as it
    // shows, the hidden one dimmed.
    ShellLook::HangAt(QByteArray());
    Cmds()->RefreshTree(0);
    Cmds()->RefreshTree(0);
    EXPECT_EQ(Labels(fuse), QStringList({"folder", "more", ".hidden", "notes.qqz", "plan.txt", m_silent}));
    EXPECT_TRUE(shell(Child(fuse, ".hidden"))->State() & TVIS_CUT);
    for (const char* name : {"folder", "more"}) {
        SCOPED_TRACE(name);
        QTreeWidgetItem* item = Child(fuse, name);
        ASSERT_TRUE(item);
        EXPECT_EQ(Cmds()->GetItemKind(item), kKindFolder);
        EXPECT_EQ(shell(item)->Image(), folderImage);
        EXPECT_EQ(shell(item)->Children(), 1);
    }
    QTreeWidgetItem* notes = Child(fuse, "notes.qqz");
    ASSERT_TRUE(notes);
    EXPECT_EQ(Cmds()->GetItemKind(notes), kKindFile);
    EXPECT_EQ(shell(notes)->Children(), 0);
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(Labels(folder), QStringList({"inner"}));
    EXPECT_EQ(g_watchedLooks, 0);
    EXPECT_TRUE(gap.HeldUnder(kWindowHeldMs));
}

TEST_F(UnansweringDiskTest, WhereFilesAreNotShownAnEntryOfNoKindFoundAFileWhenOpenedGoes)
{
    QTreeWidgetItem* fuse = KindlessFolderBesideSilent({"folder/inner"}, {"plan.txt"});
    ASSERT_TRUE(fuse);
    Cmds()->SetShowFiles(false);
    Expand(fuse);
    QTreeWidgetItem* plan = Child(fuse, Str(10105).arg("plan.txt"));
    ASSERT_TRUE(plan);
    Expand(plan);
    QCoreApplication::sendPostedEvents(Tree(), QEvent::MetaCall);
    EXPECT_EQ(Labels(fuse), QStringList({Str(10105).arg("folder"), Str(9422).arg(m_silent)}));
}

TEST_F(UnansweringDiskTest, AFilesVaultStateComesFromTheTimeALookFoundWithoutALookOfTheWindows)
{
    constexpr qint64 kSaved = 1600000000;
    for (const char* name : {"default/work/plan.tvrprt", "default/work/added.tvrdrw"}) {
        MakeFile(QLatin1String(name));
        QFile file(Path(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(kSaved), QFileDevice::FileModificationTime));
    }
    QTreeWidgetItem* root = DefaultRoot();
    Expand(root);
    QTreeWidgetItem* work = Child(root, "work");
    ASSERT_TRUE(work);
    Expand(work);
    QTreeWidgetItem* listed = Child(work, "plan.tvrprt");
    ASSERT_TRUE(listed);
    EventLoopGap gap;
    StateImagesShown shown(Tree());
    // A file added by its path, as Recent's are, is looked at behind the wait.
    QTreeWidgetItem* added = shown.AddFileItem(work, Path("default/work/added.tvrdrw"), 0);
    ASSERT_TRUE(added);
    // From here on a look of the window's at the folder fails at once, where
    // on a volume that does not answer it would hold the window for good.
    WatchLooksUnder(Path("default/work"));
    const auto state = [](QTreeWidgetItem* item) {
        return int((qvFileExplorerShellTreeItem_c::From(item)->State() & TVIS_STATEIMAGEMASK) >> 12);
    };
    // Refreshed as Recent's children and the vault folder's files are:
    // against no vault time, each is newer.
    shown.RefreshRecentChildren(work);
    shown.UpdateFileItems(Path("default/work/plan.tvrprt"), 8);
    EXPECT_EQ(state(listed), 2);
    EXPECT_EQ(state(added), 2);
    const struct
    {
        const char* name;
        qint64 vaultTime;
        int state;
    } cases[] = {
        {"same time", kSaved, 3},
        {"vault's newer", kSaved + 100, 1},
        {"vault's older", kSaved - 100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (QTreeWidgetItem* item : {listed, added}) {
            shown.UpdateStateFromFileTime(item, c.vaultTime);
            EXPECT_EQ(state(item), c.state) << item->text(0).toStdString();
        }
    }
    EXPECT_EQ(g_watchedLooks, 0);
    EXPECT_TRUE(gap.HeldUnder(kWindowHeldMs));
}

TEST_F(UnansweringDiskTest, OpeningAnEntryOfNoKindThatALookFindsAFolderOpensItInTheTree)
{
    QTreeWidgetItem* fuse = KindlessFolderBesideSilent({"folder/inner", "more/inner"}, {"plan.txt"});
    ASSERT_TRUE(fuse);
    Expand(fuse);
    const struct
    {
        const char* name;
        const char* entry;
        std::function<void(QTreeWidgetItem*)> open;
    } cases[] = {
        {"double-click", "folder",
         [this](QTreeWidgetItem* item) {
             Tree()->scrollToItem(item);
             QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, OnLabel(item));
         }},
        {"the tree's Open", "more",
         [this](QTreeWidgetItem* item) {
             Tree()->setCurrentItem(item);
             Tree()->OnCommand(kestLocalServerAdminTreeCmds::kCommandOpen);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* item = Child(fuse, Str(10105).arg(QLatin1String(c.entry)));
        ASSERT_TRUE(item);
        c.open(item);
        // Built as the folder it is and opened, no file handed on.
        EXPECT_EQ(item->text(0), QLatin1String(c.entry));
        EXPECT_EQ(Cmds()->GetItemKind(item), kKindFolder);
        EXPECT_TRUE(item->isExpanded());
        EXPECT_EQ(Labels(item), QStringList({"inner"}));
        EXPECT_TRUE(asked.isEmpty());
    }
}

TEST_F(UnansweringDiskTest, TheDesktopOpensWhereDocumentsIsALinkIntoAPlaceThatNeverAnswers)
{
    ASSERT_TRUE(QDir(m_root.path()).mkpath("stuck"));
    ASSERT_TRUE(QFile::link(Path("Documents"), Path("stuck/Documents")));
    MakeFile("Documents/notes.txt");
    ShellLayout layout = ShellNamespace::Layout();
    layout.documents = Path("stuck/Documents");
    ShellNamespace::SetLayout(layout);
    HangAt(Path("stuck/Documents"));
    WatchLooksUnder(Path("stuck"));
    EventLoopGap gap;

    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    Expand(desktop);
    EXPECT_TRUE(desktop->isExpanded());
    QTreeWidgetItem* documents = ChildOfKind(desktop, kKindMyDocuments);
    ASSERT_TRUE(documents);
    // Nothing told what it holds: it keeps its button, and opening it is
    // the look that waits, with its Cancel.
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(documents)->Children(), 1);
    CancelOnShow watcher;
    qApp->installEventFilter(&watcher);
    Expand(documents);
    qApp->removeEventFilter(&watcher);
    EXPECT_TRUE(watcher.shown);
    EXPECT_FALSE(documents->isExpanded());
    EXPECT_EQ(g_watchedLooks, 0);
    EXPECT_TRUE(gap.HeldUnder(kWindowHeldMs));
}

TEST_F(UnansweringDiskTest, ALinkOnTheDesktopThatNeverAnswersIsShownWithoutALookOfTheWindows)
{
    // The desktop holds a link whose look never returns (one into a volume
    // that does not answer): the desktop opens with the link marked beside
    // the other entries, and the window never follows it itself.
    ASSERT_TRUE(QDir(m_root.path()).mkpath("stuck/target"));
    ASSERT_TRUE(QFile::link(Path("stuck/target"), Path("Desktop/Parts")));
    MakeFile("Desktop/notes.txt");
    HangAt(Path("Desktop/Parts"));
    WatchLooksUnder(Path("Desktop"));
    EventLoopGap gap;

    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    Expand(desktop);
    EXPECT_TRUE(desktop->isExpanded());
    EXPECT_TRUE(Child(desktop, Str(9422).arg("Parts")));
    EXPECT_TRUE(Child(desktop, "notes.txt"));
    EXPECT_EQ(g_watchedLooks, 0);
    EXPECT_TRUE(gap.HeldUnder(kWindowHeldMs));
}

TEST_F(UnansweringDiskTest, ALinkOnTheDesktopShownNotAnsweringOpensAsTheFolderItLeadsToOnceItAnswers)
{
    ASSERT_TRUE(QDir(m_root.path()).mkpath("stuck/Parts/inner"));
    ASSERT_TRUE(QFile::link(Path("stuck/Parts"), Path("Desktop/Parts")));
    HangAt(Path("Desktop/Parts"));
    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    Expand(desktop);
    QTreeWidgetItem* link = Child(desktop, Str(9422).arg("Parts"));
    ASSERT_TRUE(link);
    // It may lead to a folder: it keeps its button meanwhile.
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(link)->Children(), 1);

    HangAt(QString());
    Tree()->scrollToItem(link);
    QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, OnLabel(link));
    EXPECT_TRUE(asked.isEmpty()) << Asked().join('\n').toStdString();
    EXPECT_EQ(link->text(0), QLatin1String("Parts"));
    EXPECT_EQ(Cmds()->GetItemKind(link), kKindFolder);
    EXPECT_TRUE(link->isExpanded());
    EXPECT_EQ(Labels(link), QStringList({"inner"}));
}

TEST_F(UnansweringDiskTest, TheDesktopsOwnFolderIsListedWithinTheBound)
{
    MakeFile("Desktop/readme.txt");
    HangAt(Path("Desktop"));
    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    ASSERT_EQ(Cmds()->GetItemKind(desktop), kKindDesktop);
    const QString label = desktop->text(0);

    Expand(desktop);
    EXPECT_EQ(desktop->text(0), Str(9422).arg(label));
    EXPECT_FALSE(desktop->isExpanded());

    ShellLook::HangAt(QByteArray());
    Expand(desktop);
    EXPECT_EQ(desktop->text(0), label);
    EXPECT_TRUE(desktop->isExpanded());
    EXPECT_TRUE(Child(desktop, "readme.txt"));
}

TEST_F(UnansweringDiskTest, ARefreshLooksAtAClosedFolderWithinTheBoundAndKeepsItsButton)
{
    MakeFile("default/inner.txt");
    QTreeWidgetItem* root = DefaultRoot();
    ASSERT_FALSE(root->isExpanded());
    ASSERT_EQ(qvFileExplorerShellTreeItem_c::From(root)->Children(), 1);
    const QString label = root->text(0);
    // Emptied meanwhile: a look that answered would take the button away.
    ASSERT_TRUE(QFile::remove(Path("default/inner.txt")));
    HangAt(Path("default"));
    Cmds()->RefreshTree(0);
    EXPECT_EQ(root->text(0), Str(9422).arg(label));
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(root)->Children(), 1);

    ShellLook::HangAt(QByteArray());
    Cmds()->RefreshTree(0);
    EXPECT_EQ(root->text(0), label);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(root)->Children(), 0);
}

TEST_F(UnansweringDiskTest, AnItemOrItsLevelTakenAwayWhileItsLookWaitsIsLeftAlone)
{
    // The look at default/mnt/slow never returns. Opening slow waits on it
    // (filled the first time, listed again after), and so does a refresh of
    // mnt, which looks at each of its entries. While the wait dispatches the
    // window's events, one takes the held item away, or the level it is in.
    enum class Open
    {
        First,
        Again,
        Refresh,
    };
    struct Case
    {
        const char* name;
        Open open;
        bool level;
    };
    for (const Case& c :
         {Case{"first, the item", Open::First, false}, Case{"first, its level", Open::First, true},
          Case{"again, the item", Open::Again, false}, Case{"again, its level", Open::Again, true},
          Case{"refresh, the item", Open::Refresh, false}, Case{"refresh, its level", Open::Refresh, true}}) {
        SCOPED_TRACE(c.name);
        m_tree.reset();
        ShellLook::HangAt(QByteArray());
        MakeFile("default/mnt/slow/inner.txt");
        MakeFile("default/mnt/notes.txt");
        QTreeWidgetItem* root = DefaultRoot();
        Expand(root);
        QTreeWidgetItem* mnt = Child(root, "mnt");
        ASSERT_TRUE(mnt);
        Expand(mnt);
        QTreeWidgetItem* slow = Child(mnt, "slow");
        ASSERT_TRUE(slow);
        if (c.open != Open::First) {
            Expand(slow);
            ASSERT_TRUE(slow->isExpanded());
        }
        if (c.open == Open::Again)
            Tree()->collapseItem(slow);
        HangAt(Path("default/mnt/slow"));

        QTreeWidgetItem* held = c.open == Open::Refresh ? mnt : slow;
        QTreeWidgetItem* gone = c.level ? held->parent() : held;
        QMetaObject::invokeMethod(
            Tree(), [gone] { delete gone; }, Qt::QueuedConnection);
        if (c.open == Open::Refresh)
            Cmds()->RefreshTree(0);
        else
            Expand(slow);

        // The tree stands, and works on.
        EXPECT_FALSE(app.GetStatusDialog()->isVisible());
        ShellLook::HangAt(QByteArray());
        Cmds()->RefreshTree(0);
        root = nullptr;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            if (Cmds()->GetItemKind(Tree()->topLevelItem(i)) == kKindDefaultFolder)
                root = Tree()->topLevelItem(i);
        ASSERT_TRUE(root);
        Tree()->collapseItem(root);
        Expand(root);
        EXPECT_TRUE(root->isExpanded());
        EXPECT_TRUE(Child(root, "mnt"));
    }
}

TEST_F(UnansweringDiskTest, AListingTheProgramRefusesMarksTheFolderWithWhyAndIsLookedAtAgain)
{
    struct Case
    {
        const char* name;
        ShellLook::Breakage how;
        unsigned int mark;
    };
    for (const Case& c : {Case{"cut short", ShellLook::Breakage::CutShort, 10100},
                          Case{"garbled", ShellLook::Breakage::Garbled, 10101},
                          Case{"over the limit", ShellLook::Breakage::Oversized, 10102},
                          Case{"its program killed", ShellLook::Breakage::Killed, 10100}}) {
        SCOPED_TRACE(c.name);
        m_tree.reset();
        ShellLook::BreakListingOf(QByteArray(), c.how);
        MakeFile("default/broken/inner.txt");
        Expand(DefaultRoot());
        QTreeWidgetItem* broken = Child(DefaultRoot(), "broken");
        ASSERT_TRUE(broken);
        const QString marked = Str(c.mark).arg("broken");
        ShellLook::BreakListingOf(QFile::encodeName(Path("default/broken")), c.how);

        // Opened: marked with why, closed, and its button kept. The window's
        // events ran throughout, also while a listing over the limit came as
        // fast as it was read, which keeps the thread busy, never blocked:
        // the wall clock tells that.
        EventLoopGap gap;
        Expand(broken);
        EXPECT_TRUE(gap.HeldUnder(kWindowHeldMs));
        EXPECT_EQ(broken->text(0), marked);
        EXPECT_FALSE(broken->isExpanded());
        EXPECT_EQ(broken->childCount(), 0);
        EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(broken)->Children(), 1);

        // Opened again once the listing comes whole: looked at again.
        ShellLook::BreakListingOf(QByteArray(), c.how);
        Expand(broken);
        EXPECT_EQ(broken->text(0), QStringLiteral("broken"));
        EXPECT_TRUE(broken->isExpanded());
        EXPECT_EQ(Labels(broken), QStringList({"inner.txt"}));

        // A refresh refused keeps the level as it was last seen, marked; the
        // next one that comes whole takes the mark away.
        ShellLook::BreakListingOf(QFile::encodeName(Path("default/broken")), c.how);
        Cmds()->RefreshTree(0);
        EXPECT_EQ(broken->text(0), marked);
        EXPECT_EQ(Labels(broken), QStringList({"inner.txt"}));
        ShellLook::BreakListingOf(QByteArray(), c.how);
        Cmds()->RefreshTree(0);
        EXPECT_EQ(broken->text(0), QStringLiteral("broken"));
    }
}

TEST_F(UnansweringDiskTest, AMissingLookingProgramIsToldOnceWithWhereItWasLookedFor)
{
    MakeFile("default/inner/notes.txt");
    MakeFile("Desktop/readme.txt");
    // The tree stands before the looking program goes: its default folder
    // is placed through a look of its own.
    QTreeWidgetItem* root = DefaultRoot();
    ASSERT_TRUE(root);
    ShellLook::SetLookerMissing(true);
    const QString places = ShellLook::MissingLooker();
    ASSERT_FALSE(places.isEmpty());
    const QString label = root->text(0);

    Expand(root);
    Expand(Tree()->topLevelItem(0));
    QCoreApplication::processEvents();
    // Each folder is marked, keeps its button, and the user hears why once.
    EXPECT_EQ(root->text(0), Str(10103).arg(label));
    EXPECT_FALSE(root->isExpanded());
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(root)->Children(), 1);
    EXPECT_EQ(Asked(), QStringList({Str(10104).arg(places)}));
    Expand(root);
    QCoreApplication::processEvents();
    EXPECT_EQ(Asked().size(), 1);

    ShellLook::SetLookerMissing(false);
    Expand(root);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(root->text(0), label);
}

TEST_F(UnansweringDiskTest, TheDialogHoldingTheTreeDeletedDuringEachWaitIsLeftAlone)
{
    // The dialog that holds the tree, and with it the tree's commands, is
    // deleted by a deferred delete the wait's events run, during the wait
    // of: a first fill, an open of a folder filled before (its own look),
    // a refresh of an open folder (its listing) and a refresh of a closed
    // one (the look that decides its button). Nothing of the commands may
    // be touched after.
    enum class Wait
    {
        Fill,
        Expand,
        RefreshOpen,
        RefreshClosed,
    };
    struct Case
    {
        const char* name;
        Wait wait;
        const char* silent;
    };
    for (const Case& c : {Case{"fill", Wait::Fill, "default/mnt/slow"},
                          Case{"expand again", Wait::Expand, "default/mnt/slow"},
                          Case{"refresh, the listing", Wait::RefreshOpen, "default/mnt/slow"},
                          Case{"refresh, the button", Wait::RefreshClosed, "default/mnt"}}) {
        SCOPED_TRACE(c.name);
        ShellLook::HangAt(QByteArray());
        MakeFile("default/mnt/slow/inner.txt");
        auto* dialog = new QDialog;
        auto* tree = new kestLocalCTreeCtrl(dialog);
        dialog->resize(360, 420);
        dialog->show();
        tree->Initialize();
        QTreeWidgetItem* root = tree->topLevelItem(1);
        Expand(root);
        QTreeWidgetItem* mnt = Child(root, "mnt");
        ASSERT_TRUE(mnt);
        if (c.wait != Wait::RefreshClosed)
            Expand(mnt);
        QTreeWidgetItem* slow = Child(mnt, "slow");
        if (c.wait == Wait::Expand) {
            ASSERT_TRUE(slow);
            Expand(slow);
            tree->collapseItem(slow);
        }
        HangAt(Path(QLatin1String(c.silent)));

        const QPointer<QDialog> held(dialog);
        QMetaObject::invokeMethod(
            dialog, [dialog] { dialog->deleteLater(); }, Qt::QueuedConnection);
        // Opened as a search for an item opens it, by the commands: the
        // control's own expansion is the control's to survive.
        if (c.wait == Wait::Fill || c.wait == Wait::Expand)
            tree->GetCommands()->ExpandOrCollapse(slow, TVE_EXPAND, false);
        else
            tree->GetCommands()->RefreshTree(0);
        EXPECT_TRUE(held.isNull());
        delete held.data();
        EXPECT_FALSE(app.GetStatusDialog()->isVisible());
    }
}

TEST_F(UnansweringDiskTest, TheWindowPaintsFromTheStartOfALookAndItsCancelComesOnceTheWaitIsSeen)
{
    QTreeWidgetItem* slow = SilentFolder();
    ASSERT_TRUE(slow);
    ShownInOrder order(Tree()->viewport());
    qApp->installEventFilter(&order);
    Expand(slow);
    qApp->removeEventFilter(&order);
    ASSERT_FALSE(order.seen.isEmpty());
    EXPECT_EQ(order.seen.first(), QStringLiteral("paint"));
    EXPECT_TRUE(order.seen.contains(QStringLiteral("status window")));
    EXPECT_FALSE(slow->isExpanded());
}

TEST_F(UnansweringDiskTest, TheFirstLookAtTheVolumesWaitsWithTheWindowPaintingAndItsCancel)
{
    for (const char* folder : {"volumes/work", "volumes/stuck"})
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
    UseMountTable({kWorkMount, kStuckMount});
    HangAt(Path("volumes/stuck"));
    ShellNamespace::ResetLayout();
    // A window the user sees while the tree is being built, as the one the
    // bulk load opens over.
    QWidget behind;
    behind.resize(200, 100);
    behind.show();

    // The tree's first items ask for the layout: its look at the volumes
    // waits as every look of the tree does.
    ShownInOrder order(&behind);
    order.WaitForTheOtherLooks();
    qApp->installEventFilter(&order);
    Tree();
    qApp->removeEventFilter(&order);
    ASSERT_FALSE(order.seen.isEmpty());
    EXPECT_EQ(order.seen.first(), QStringLiteral("paint"));
    EXPECT_TRUE(order.seen.contains(QStringLiteral("status window")));
    EXPECT_EQ(order.text, Str(9421));
    EXPECT_FALSE(app.GetStatusDialog()->isVisible());
    // Given up, the silent volume is not looked at, never taken for one
    // that does not answer; the other answered, unless the machine was
    // slower than the Cancel.
    EXPECT_EQ(ShellNamespace::VolumeState(Path("volumes/stuck")), ShellLook::RootState::NotLooked);
    EXPECT_FALSE(ShellNamespace::VolumeAnswers(Path("volumes/stuck")));
    EXPECT_NE(ShellNamespace::VolumeState(Path("volumes/work")), ShellLook::RootState::NotAnswering);
    EXPECT_EQ(Cmds()->GetItemKind(Tree()->topLevelItem(0)), kKindDesktop);

    // Opened once it answers, it is looked at again and listed.
    ShellLook::HangAt(QByteArray());
    MakeFile("volumes/stuck/plan.tvrdrw");
    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    Expand(desktop);
    QTreeWidgetItem* computer = ChildOfKind(desktop, kKindMyComputer);
    ASSERT_TRUE(computer);
    // Computer's own listing looks at every volume again: the mark is of
    // the first look alone.
    Expand(computer);
    QTreeWidgetItem* stuck = Child(computer, Path("volumes/stuck"));
    ASSERT_TRUE(stuck);
    Expand(stuck);
    EXPECT_TRUE(stuck->isExpanded());
    EXPECT_EQ(Labels(stuck), QStringList({"plan.tvrdrw"}));
}

TEST_F(UnansweringDiskTest, TheFolderPickersFirstLookAtTheVolumesWaitsWithItsCancelWhereNoTreeCameFirst)
{
    for (const char* folder : {"volumes/work", "volumes/stuck"})
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
    UseMountTable({kWorkMount, kStuckMount});
    HangAt(Path("volumes/stuck"));
    ShellNamespace::ResetLayout();
    // No tree was built in this run: the picker's start folder is the
    // window's first call on the namespace.
    ShellNamespace::SetVolumesWait(nullptr);
    SetFolderPicker([](QWidget*, const QString&, const QString&, bool) { return kestFolderChoice{}; });
    QWidget behind;
    behind.resize(200, 100);
    behind.show();

    ShownInOrder order(&behind);
    qApp->installEventFilter(&order);
    const QString start = Path("volumes/work");
    QString chosen;
    const HRESULT result = BrowseForFolder(&behind, &start, &chosen, nullptr, true);
    qApp->removeEventFilter(&order);
    SetFolderPicker(kestFolderPicker());
    EXPECT_EQ(result, E_ABORT);
    EXPECT_TRUE(order.seen.contains(QStringLiteral("status window")));
    // The first wait is for the volumes; the start folder's own look may
    // wait after it on a busy machine.
    ASSERT_FALSE(order.texts.isEmpty());
    EXPECT_EQ(order.texts.first(), Str(9421));
    EXPECT_FALSE(ShellNamespace::VolumeAnswers(Path("volumes/stuck")));
}

// Where no save-in folder is set, the default folder is the program's
// working folder, which may lie on a volume that does not answer: the tree
// looks at it off the window's thread, behind the wait with its Cancel, as
// it first fills and as it refreshes. Given up, the default folder has no
// root; once the volume answers, a refresh shows it, labelled with its path.
TEST_F(UnansweringDiskTest, TheWorkingFolderAsDefaultFolderIsLookedAtBehindTheWait)
{
    MakeFile("stopped/work/inner.txt");
    const QString stopped = QFileInfo(Path("stopped")).canonicalFilePath();
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(stopped + QStringLiteral("/work")));
    const QString working = QDir::currentPath();
    app.m_strSaveInFolder.clear();

    CancelOnShow canceller(Str(9420).arg(working));
    qApp->installEventFilter(&canceller);
    // The tree's first build runs no events of its own before it waits (its
    // look at the volumes among them): the window's gap is bounded where
    // the tree stands, in the refresh.
    const StuckFolderStep filled = StuckFolderStep::Take(stopped, [this] { Tree(); });
    EXPECT_EQ(filled.windowLooks, 0);
    EXPECT_GT(filled.stillSilent, 0) << "the first fill's look waited at the working folder";
    const StuckFolderStep refreshed = StuckFolderStep::Take(stopped, [this] { Cmds()->Refresh(false); });
    qApp->removeEventFilter(&canceller);
    refreshed.ExpectWindowAnswered();
    EXPECT_GT(refreshed.stillSilent, 0) << "the refresh's look waited at the working folder";
    EXPECT_EQ(canceller.shown, 2);
    EXPECT_EQ(Tree()->topLevelItemCount(), 1) << "the desktop alone";

    Cmds()->Refresh(false);
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(DefaultRoot()->text(0), QStringLiteral("%1 (%2)").arg(Str(580), working));
    EXPECT_EQ(Cmds()->GetItemKind(DefaultRoot()), kKindDefaultFolder);
}
} // namespace
