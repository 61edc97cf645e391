// A volume or folder that never answers holds neither the local tree nor the
// program: the volumes come from the mount table, each root and each opened
// folder is looked at in a process of its own, one that stays silent past
// the bound is shown as not answering, and the wait's Cancel gives a look up.

#include "LocalTreeFixture.h"
#include "app/Screenshot.h"
#include "app/kestStatusDialog.h"
#include "explorer/uiFileExplorerKestCommonTreeCmds_c.h"
#include "platform/MountTable.h"
#include "platform/ShellLook.h"

#include <QAbstractButton>
#include <QPointer>

#include <cstring>
#include <unistd.h>

namespace {

// Presses Cancel on the status window as soon as it comes up, from the
// window's own events.
class CancelOnShow : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<kestStatusDialog*>(watched);
        if (window && event->type() == QEvent::Show) {
            shown = true;
            text = window->m_strText;
            if (auto* cancel = window->findChild<QAbstractButton*>(QStringLiteral("1350")))
                QMetaObject::invokeMethod(cancel, &QAbstractButton::click, Qt::QueuedConnection);
        }
        return false;
    }
    bool shown = false;
    QString text;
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
        ShellLook::HangAt(QByteArray());
        MountTable::SetTablePath(QString());
        LocalTreeFixture::TearDown();
    }
    static void HangAt(const QString& path) { ShellLook::HangAt(QFile::encodeName(path)); }
    QTreeWidgetItem* ChildOfKind(QTreeWidgetItem* item, int kind)
    {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (Cmds()->GetItemKind(item->child(i)) == kind)
                return item->child(i);
        return nullptr;
    }
    // A folder of the default folder, expanded as the user does.
    QTreeWidgetItem* ExpandedDefault() const { return m_tree->topLevelItem(1); }
};

TEST_F(UnansweringDiskTest, TheVolumesComeFromTheMountTableAndOneThatNeverAnswersIsShownSo)
{
    for (const char* folder : {"volumes/work", "volumes/stuck"})
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
    MakeFile("volumes/single-file");
    MakeFile("volumes/work/plan.tvrdrw");
    const QByteArray base = QFile::encodeName(m_root.path());
    // A fixed volume, a FUSE volume that never answers, a bind mount of one
    // file and the kernel's own file system.
    QByteArray table;
    table += "21 1 8:1 / " + base + "/volumes/work rw - ext4 /dev/kest-none rw\n";
    table += "22 1 0:50 / " + base + "/volumes/stuck rw - fuse.slowfs slowfs rw\n";
    table += "23 1 8:1 /x " + base + "/volumes/single-file rw - ext4 /dev/kest-none rw\n";
    table += "24 1 0:5 / " + base + "/volumes/proc rw - proc proc rw\n";
    MakeFile("mountinfo", table);
    MountTable::SetTablePath(Path("mountinfo"));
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
    qApp->installEventFilter(&watcher);
    Expand(computer);
    qApp->removeEventFilter(&watcher);
    // The silent volume waited for behind the status window, and its Cancel
    // ended the wait; the volumes are shown all the same.
    EXPECT_TRUE(watcher.shown);
    EXPECT_EQ(watcher.text, Str(9421));
    EXPECT_TRUE(computer->isExpanded());
    // Drives come in the order of their roots.
    EXPECT_EQ(Labels(computer), QStringList({Str(9422).arg(Path("volumes/stuck")), Path("volumes/work")}));
    // The silent one keeps its button unread; the fixed one has what its
    // root's look found.
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(computer->child(0))->Children(), 1);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(Child(computer, Path("volumes/work")))->Children(), 1);
    Tree()->resize(560, 240);
    EXPECT_FALSE(SaveScreenshot(Tree(), QStringLiteral("local_tree_volume_not_answering")).isEmpty());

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

} // namespace
