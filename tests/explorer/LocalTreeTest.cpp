#include "LocalTreeFixture.h"
#include "app/Screenshot.h"

#include "app/kestBulkSelectionTarget.h"
#include "explorer/kestLocalDragData.h"
#include "pages/projects/kestPopupPreviewDialog.h"
#include "platform/ShellLook.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/WidgetMessageBox.h"
#include "support/CancelOnShow.h"
#include "support/DesktopAssociations.h"
#include "support/EventLoopGap.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <sys/stat.h>

namespace {

// The shell's Open in the tree's context menu: the first of its commands.
constexpr int kShellOpenCommand = 1;

class LocalTreeTest : public LocalTreeFixture
{
protected:
    void SetUp() override
    {
        LocalTreeFixture::SetUp();
        m_oldLauncher = DesktopOpener::SetLauncher([this](const QString& path) {
            m_opened << path;
            return true;
        });
        m_desktop.SetViewer({QStringLiteral("text/plain")});
        kestLocalCTreeCtrl::SetDragRunner([this](QWidget*, QMimeData* data) { m_dragged.reset(data); });
    }
    void TearDown() override
    {
        DesktopOpener::SetLauncher(m_oldLauncher);
        kestLocalCTreeCtrl::SetDragRunner({});
        LocalTreeFixture::TearDown();
    }
    // The default folder's root, expanded.
    QTreeWidgetItem* Folder()
    {
        QTreeWidgetItem* root = DefaultRoot();
        Expand(root);
        return root;
    }
    // Opens the context menu at a point, notes its commands and chooses one
    // (0 chooses nothing).
    QList<int> Menu(const QPoint& point, int choose, const QString& screenshot = QString())
    {
        QList<int> seen;
        // The menu comes once the look at the item has answered, which the
        // window waits for with its events running.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                seen << (action->isSeparator() ? 0 : action->data().toInt());
                if (!action->isSeparator() && action->data().toInt() == choose)
                    chosen = action;
            }
            if (!screenshot.isEmpty())
                SaveScreenshot(menu, screenshot);
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        poll.start();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, Tree()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(Tree()->viewport(), &event);
        return seen;
    }
    QMimeData* Drop(const QStringList& files, quint32 fetched, bool withFetched = true)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data->setUrls(urls);
        if (withFetched) {
            QByteArray flag(4, '\0');
            flag[0] = char(fetched);
            // The format's name is matched without regard to case.
            data->setData(QStringLiteral("application/x-kestbrenlow-didfetchdocumentfromvault"), flag);
        }
        m_drops.emplace_back(data);
        return data;
    }

    DesktopAssociations m_desktop;
    DesktopOpener::Launcher m_oldLauncher;
    QStringList m_opened;
    std::unique_ptr<QMimeData> m_dragged;
    std::vector<std::unique_ptr<QMimeData>> m_drops;
};

TEST_F(LocalTreeTest, ShowsTheDesktopThenTheDefaultFolderWithTheirKinds)
{
    MakeFile("default/report.txt");
    MakeFile("default/plans.tvrasm/inner.txt"); // a folder whose name looks like a document
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), Str(578) + " (workshop)");
    EXPECT_EQ(DefaultRoot()->text(0), QStringLiteral("%1 (%2)").arg(Str(580), Path("default")));
    EXPECT_EQ(Cmds()->GetItemKind(Tree()->topLevelItem(0)), kKindDesktop);
    EXPECT_EQ(Cmds()->GetItemKind(DefaultRoot()), kKindDefaultFolder);

    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    Expand(desktop);
    QList<int> kinds;
    for (int i = 0; i < desktop->childCount(); ++i)
        kinds << Cmds()->GetItemKind(desktop->child(i));
    EXPECT_TRUE(kinds.contains(kKindMyComputer));
    EXPECT_TRUE(kinds.contains(kKindMyDocuments));

    QTreeWidgetItem* folder = Folder();
    QTreeWidgetItem* file = Child(folder, "report.txt");
    QTreeWidgetItem* plans = Child(folder, "plans.tvrasm");
    ASSERT_TRUE(file && plans);
    EXPECT_EQ(Cmds()->GetItemKind(file), kKindFile);
    EXPECT_EQ(Cmds()->GetItemKind(plans), kKindFolder);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(plans)->Image(), uiFileExplorerIcons_c::kFolderImage);
    EXPECT_EQ(qvFileExplorerShellTreeItem_c::From(plans)->SelectedImage(),
              uiFileExplorerIcons_c::kOpenFolderImage);
    EXPECT_EQ(Cmds()->GetItemPath(file, false), Path("default/report.txt"));
}

TEST_F(LocalTreeTest, ARefreshOfTheDesktopShowsALinkNamedAsItsDocumentsAsAFreshOpenDoes)
{
    // A link on the desktop shares its name with the desktop's Documents.
    ASSERT_TRUE(QDir(m_root.path()).mkpath("data/Parts"));
    ASSERT_TRUE(QFile::link(Path("data/Parts"), Path("Desktop/Documents")));
    MakeFile("Desktop/notes.txt");
    QTreeWidgetItem* desktop = Tree()->topLevelItem(0);
    // Each row's label, kind and path, as one text.
    const auto shown = [&] {
        QStringList rows;
        for (int i = 0; i < desktop->childCount(); ++i)
            rows << QStringLiteral("%1|%2|%3")
                        .arg(desktop->child(i)->text(0))
                        .arg(Cmds()->GetItemKind(desktop->child(i)))
                        .arg(Cmds()->GetItemPath(desktop->child(i), false));
        return rows.join('\n').toStdString();
    };
    Expand(desktop);
    const std::string fresh = shown();
    EXPECT_NE(fresh.find(QStringLiteral("Documents|%1|%2").arg(kKindMyDocuments).arg(Path("Documents")).toStdString()),
              std::string::npos)
        << fresh;
    EXPECT_NE(fresh.find(Path("data/Parts").toStdString()), std::string::npos) << fresh;

    Tree()->setCurrentItem(desktop);
    for (int refresh = 0; refresh < 2; ++refresh) {
        EXPECT_TRUE(Key(Qt::Key_F5));
        EXPECT_EQ(shown(), fresh);
    }
}

TEST_F(LocalTreeTest, KeysActOnTheCaretItem)
{
    MakeFile("default/a.txt", "a");
    MakeFile("default/sub/b.txt");
    QTreeWidgetItem* folder = Folder();
    QTreeWidgetItem* sub = Child(folder, "sub");
    ASSERT_TRUE(sub);

    // Enter expands and collapses an item with children, and leaves a file alone.
    Tree()->setCurrentItem(sub);
    EXPECT_TRUE(Key(Qt::Key_Return));
    EXPECT_TRUE(sub->isExpanded());
    EXPECT_EQ(Labels(sub), QStringList({"b.txt"}));
    EXPECT_TRUE(Key(Qt::Key_Return));
    EXPECT_FALSE(sub->isExpanded());
    Tree()->setCurrentItem(Child(folder, "a.txt"));
    EXPECT_TRUE(Key(Qt::Key_Enter));
    EXPECT_EQ(Tree()->currentItem(), Child(folder, "a.txt"));

    // C alone is swallowed; with Ctrl both C and X copy (there is no cut).
    auto clipboardUrls = [] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->urls() : QList<QUrl>();
    };
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(Key(Qt::Key_C));
    EXPECT_TRUE(clipboardUrls().isEmpty());
    for (int key : {Qt::Key_C, Qt::Key_X}) {
        QGuiApplication::clipboard()->clear();
        EXPECT_TRUE(Key(key, Qt::ControlModifier));
        EXPECT_EQ(clipboardUrls(), QList<QUrl>({QUrl::fromLocalFile(Path("default/a.txt"))}));
    }
    EXPECT_TRUE(Exists("default/a.txt"));

    // Ctrl+V copies the clipboard's files into the caret folder.
    Tree()->setCurrentItem(sub);
    EXPECT_TRUE(Key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_TRUE(Exists("default/sub/a.txt"));

    // F2 edits a file's label but never a root's.
    auto editor = [this] {
        for (QLineEdit* edit : Tree()->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                return edit;
        return static_cast<QLineEdit*>(nullptr);
    };
    Tree()->setCurrentItem(DefaultRoot());
    EXPECT_TRUE(Key(Qt::Key_F2));
    EXPECT_FALSE(editor());
    Tree()->setCurrentItem(Child(folder, "a.txt"));
    EXPECT_TRUE(Key(Qt::Key_F2));
    ASSERT_TRUE(editor());
    QTest::keyClick(editor(), Qt::Key_Escape);

    // F5 shows what appeared on disk; Delete sends the caret file to the trash.
    MakeFile("default/new.txt");
    EXPECT_TRUE(Key(Qt::Key_F5));
    EXPECT_TRUE(Child(folder, "new.txt"));
    Tree()->setCurrentItem(Child(folder, "new.txt"));
    answers = {IDYES};
    EXPECT_TRUE(Key(Qt::Key_Delete));
    EXPECT_FALSE(Exists("default/new.txt"));
    EXPECT_TRUE(Exists("share-data/Trash/files/new.txt"));
    EXPECT_FALSE(Child(folder, "new.txt"));

    // Home makes the first root the caret; other keys are left to the tree.
    EXPECT_TRUE(Key(Qt::Key_Home));
    EXPECT_EQ(Tree()->currentItem(), Tree()->topLevelItem(0));
    EXPECT_FALSE(Key(Qt::Key_A));
}

TEST_F(LocalTreeTest, MenuOffersTheProductsCommandsAndTheShellsOnAFile)
{
    MakeFile("default/a.txt");
    QTreeWidgetItem* folder = Folder();
    const QList<int> product = {40046, 40021, 40050, 40058, 0, 32779, 40049};

    // Empty space: the product's menu alone.
    const QPoint below(20, Tree()->viewport()->height() - 4);
    EXPECT_EQ(Menu(below, 0), product);

    // A file: the product's menu, then the shell's; Refresh is dispatched.
    QTreeWidgetItem* file = Child(folder, "a.txt");
    MakeFile("default/b.txt");
    const QList<int> seen = Menu(OnLabel(file), 40049, QStringLiteral("local_tree_menu"));
    ASSERT_GT(seen.size(), product.size() + 1);
    EXPECT_EQ(seen.mid(0, product.size()), product);
    EXPECT_EQ(Tree()->currentItem(), Child(folder, "a.txt"));
    EXPECT_TRUE(Child(folder, "b.txt")) << "the chosen Refresh ran";
}

TEST_F(LocalTreeTest, OnlyFilesAreDraggedAndCarryTheirName)
{
    MakeFile("default/a.txt");
    QTreeWidgetItem* folder = Folder();
    QTreeWidgetItem* file = Child(folder, "a.txt");
    EXPECT_FALSE(Tree()->BeginDrag(folder, Qt::NoModifier));
    EXPECT_FALSE(Tree()->BeginDrag(Child(Tree()->topLevelItem(0), QString()), Qt::NoModifier));

    app.m_bVaultDrag = true;
    ASSERT_TRUE(Tree()->BeginDrag(file, Qt::NoModifier));
    ASSERT_TRUE(m_dragged);
    EXPECT_FALSE(app.m_bVaultDrag);
    EXPECT_EQ(m_dragged->urls(), QList<QUrl>({QUrl::fromLocalFile(Path("default/a.txt"))}));
    EXPECT_EQ(kestLocalDragData::PathFromFileNamePayload(m_dragged->data(kestLocalDragData::kFileNameFormat)),
              Path("default/a.txt"));
    EXPECT_TRUE(m_dragged->data(kestLocalDragData::kFileNameFormat).endsWith(QByteArray(2, '\0')));

    // With the Ctrl setting a drag needs Ctrl held.
    app.m_bCtrlKeyDragDrop = true;
    m_dragged.reset();
    EXPECT_FALSE(Tree()->BeginDrag(file, Qt::NoModifier));
    EXPECT_FALSE(m_dragged);
    EXPECT_TRUE(Tree()->BeginDrag(file, Qt::ControlModifier));
    EXPECT_TRUE(m_dragged);
}

TEST_F(LocalTreeTest, DropsOnAFolder)
{
    MakeFile("default/in/there.txt", "old");
    MakeFile("data/there.txt", "new");
    MakeFile("data/copied.txt");
    MakeFile("data/moved.txt");
    QTreeWidgetItem* folder = Folder();
    kestLocalCTreeCtrlDropTarget& target = Tree()->DropTarget();
    target.m_pause = [](int) {};
    const QString there = Path("data/there.txt");
    auto in = [&] { return OnLabel(Child(folder, "in")); };
    const QString replace = Str(326).arg(Path("default/in/there.txt"));
    const QString placed = Str(373).arg(Path("default/in/there.txt"));

    struct Case
    {
        const char* name;
        bool vaultDrag;
        std::function<QMimeData*()> data;
        int effect;
        bool onItem;
        QList<int> answers;
        int expected;
        QStringList shown;
    } const cases[] = {
        {"not from the vault",
         false,
         [&] { return Drop({there}, 1); },
         DROPEFFECT_MOVE,
         true,
         {},
         1,
         {Str(381)}},
        {"no file list",
         true,
         [&] {
             auto* data = new QMimeData;
             data->setText("x");
             m_drops.emplace_back(data);
             return data;
         },
         DROPEFFECT_MOVE,
         true,
         {},
         1,
         {Str(382)}},
        {"empty file list",
         true,
         [&] {
             auto* data = new QMimeData;
             data->setData("text/uri-list", QByteArray());
             m_drops.emplace_back(data);
             return data;
         },
         DROPEFFECT_MOVE,
         true,
         {},
         12300,
         {Str(383)}},
        {"beside the items", true, [&] { return Drop({there}, 1); }, DROPEFFECT_MOVE, false, {}, 12300, {}},
        {"existing, No",
         true,
         [&] { return Drop({there}, 1); },
         DROPEFFECT_MOVE,
         true,
         {IDNO},
         12300,
         {replace}},
        {"existing, Cancel stops as No",
         true,
         [&] { return Drop({there}, 1); },
         DROPEFFECT_MOVE,
         true,
         {IDCANCEL},
         12300,
         {replace}},
        {"existing, Yes",
         true,
         [&] { return Drop({there}, 1); },
         DROPEFFECT_MOVE,
         true,
         {IDYES},
         12300,
         {replace, placed}},
        {"onto itself",
         true,
         [&] { return Drop({Path("default/in/there.txt")}, 1); },
         DROPEFFECT_MOVE,
         true,
         {IDYES},
         12301,
         {replace}},
        {"without the flag format",
         true,
         [&] { return Drop({Path("data/none.txt")}, 0, false); },
         0,
         true,
         {},
         12300,
         {Str(373).arg(Path("default/in/none.txt"))}},
    };
    for (const Case& c : cases) {
        app.m_bVaultDrag = c.vaultDrag;
        answers = c.answers;
        asked.clear();
        const QPoint point = c.onItem ? in() : QPoint(2, Tree()->viewport()->height() - 2);
        EXPECT_EQ(target.OnDropEx(c.data(), c.effect, 7, point), c.expected) << c.name;
        EXPECT_EQ(Asked(), c.shown) << c.name;
        EXPECT_EQ(QFile(Path("default/in/there.txt")).size(), 3) << c.name << ": the file stays as it was";
    }
    EXPECT_EQ(app.m_pPreviewLocalTree, Tree());

    // A drop without the fetched flag copies or moves by the default effect.
    app.m_bVaultDrag = true;
    asked.clear();
    EXPECT_EQ(target.OnDropEx(Drop({Path("data/copied.txt")}, 0), DROPEFFECT_COPY, 7, in()), 12300);
    EXPECT_EQ(target.OnDropEx(Drop({Path("data/moved.txt")}, 0), DROPEFFECT_MOVE, 7, in()), 12300);
    EXPECT_TRUE(Exists("data/copied.txt"));
    EXPECT_TRUE(Exists("default/in/copied.txt"));
    EXPECT_FALSE(Exists("data/moved.txt"));
    EXPECT_TRUE(Exists("default/in/moved.txt"));
}

// Whether the file dropped is there already is asked of a look while the
// window runs: where it never answers, the drop ends with nothing done,
// silently at Cancel and saying why at the look's bound.
TEST_F(LocalTreeTest, ADropBesideAFileThatNeverAnswersWaitsWithTheWindowRunningAndDropsNothing)
{
    MakeFile("default/in/there.txt", "old");
    MakeFile("data/there.txt", "new");
    QTreeWidgetItem* folder = Folder();
    kestLocalCTreeCtrlDropTarget& target = Tree()->DropTarget();
    target.m_pause = [](int) {};
    app.m_bVaultDrag = true;
    const QPoint in = OnLabel(Child(folder, "in"));
    const struct
    {
        const char* name;
        bool cancel;
        QStringList shown;
    } cases[] = {
        {"cancelled", true, {}},
        {"silent past the look's bound", false, {Str(10120).arg(Path("default/in"), "there.txt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        ShellLook::HangAt(QFile::encodeName(Path("default/in/there.txt")));
        CancelOnShow canceller(Str(9420).arg(Path("default/in")));
        if (c.cancel)
            qApp->installEventFilter(&canceller);
        int answer = 0;
        testing::AssertionResult held = testing::AssertionSuccess();
        {
            EventLoopGap gap;
            answer = target.OnDropEx(Drop({Path("data/there.txt")}, 1), DROPEFFECT_MOVE, 7, in);
            held = gap.HeldUnder(kWindowHeldMs);
        }
        qApp->removeEventFilter(&canceller);
        ShellLook::HangAt(QByteArray());
        EXPECT_EQ(answer, 12300);
        EXPECT_TRUE(held);
        EXPECT_EQ(canceller.shown, c.cancel ? 1 : 0);
        // Neither the overwrite question nor the fetch came.
        EXPECT_EQ(Asked(), c.shown);
        EXPECT_EQ(QFile(Path("default/in/there.txt")).size(), 3);
        EXPECT_FALSE(app.GetStatusDialog()->isVisible());
    }
}

TEST_F(LocalTreeTest, HoverExpandsAFolderAndTheEdgesScroll)
{
    MakeFile("default/in/there.txt");
    for (int i = 0; i < 40; ++i)
        MakeFile(QStringLiteral("default/f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    QTreeWidgetItem* folder = Folder();
    QTreeWidgetItem* in = Child(folder, "in");
    kestLocalCTreeCtrlDropTarget& target = Tree()->DropTarget();
    QList<int> pauses;
    target.m_pause = [&](int ms) { pauses << ms; };

    // The first move arrives; forty more over the same item expand it.
    for (int i = 0; i < 40; ++i)
        target.OnDragOver(0, OnLabel(in));
    EXPECT_FALSE(in->isExpanded());
    target.OnDragOver(0, OnLabel(in));
    // The folder opens once its look answers, after the drag's event.
    EXPECT_FALSE(in->isExpanded());
    QCoreApplication::sendPostedEvents(Tree(), QEvent::MetaCall);
    EXPECT_TRUE(in->isExpanded());
    EXPECT_EQ(kestLocalCTreeCtrlDropTarget::HoverCount(), 0);
    // The indent restarts the count.
    target.OnDragOver(0, OnLabel(in));
    target.OnDragOver(0, QPoint(1, OnLabel(in).y()));
    EXPECT_EQ(kestLocalCTreeCtrlDropTarget::HoverCount(), 0);

    // Effects only while a vault document is dragged, and only over folders.
    EXPECT_EQ(target.OnDragOver(0, OnLabel(in)), DROPEFFECT_NONE);
    app.m_bVaultDrag = true;
    EXPECT_EQ(target.OnDragOver(0, OnLabel(in)), DROPEFFECT_MOVE);
    EXPECT_EQ(Tree()->GetDropHighlight(), in);
    EXPECT_EQ(target.OnDragOver(MK_CONTROL, OnLabel(in)), DROPEFFECT_COPY);
    EXPECT_EQ(target.OnDragOver(0, OnLabel(Child(folder, "f00.txt"))), DROPEFFECT_NONE);
    EXPECT_EQ(Tree()->GetDropHighlight(), nullptr);

    // The bottom edge scrolls a line and sets the pace; the left edge scrolls without a pause.
    pauses.clear();
    const int height = Tree()->viewport()->height();
    const int before = Tree()->verticalScrollBar()->value();
    target.OnDragOver(0, QPoint(40, height - 2));
    EXPECT_GT(Tree()->verticalScrollBar()->value(), before);
    EXPECT_EQ(pauses, QList<int>({kestLocalCTreeCtrlDropTarget::kScrollPauseMs}));
    target.OnDragOver(0, QPoint(2, height / 2));
    EXPECT_EQ(pauses.size(), 1);
}

// The label editor as the user drives it: F2, a new name, Enter.
TEST_F(LocalTreeTest, RenamingThroughTheEditorRenamesOnDiskAndRelabels)
{
    MakeFile("default/sub/inner.txt");
    MakeFile("default/a.txt", "a");
    QTreeWidgetItem* folder = Folder();
    auto editor = [this] {
        for (QLineEdit* edit : Tree()->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                return edit;
        return static_cast<QLineEdit*>(nullptr);
    };
    struct Case
    {
        const char* label;
        const char* typed;
        const char* shown;
        const char* before;
        const char* after;
    };
    // A folder's level is rebuilt under the editor; a file keeps its type.
    for (const Case& c : {Case{"sub", "parts", "parts", "default/sub", "default/parts/inner.txt"},
                          Case{"a.txt", "b", "b.txt", "default/a.txt", "default/b.txt"}}) {
        Tree()->setCurrentItem(Child(folder, c.label));
        ASSERT_TRUE(Key(Qt::Key_F2)) << c.label;
        QLineEdit* edit = editor();
        ASSERT_TRUE(edit) << c.label;
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // The editor commits through a posted call.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(Exists(c.before)) << c.label;
        EXPECT_TRUE(Exists(c.after)) << c.label;
        EXPECT_FALSE(Child(folder, c.label)) << c.label;
        EXPECT_TRUE(Child(folder, c.shown)) << c.label;
        // The renamed item stays the one the user works on.
        ASSERT_TRUE(Tree()->currentItem()) << c.label;
        EXPECT_EQ(Tree()->currentItem(), Child(folder, c.shown)) << c.label;
    }
    EXPECT_TRUE(Asked().isEmpty());

    // A name with a folder separator is refused, and the user is told why.
    Tree()->setCurrentItem(Child(folder, "b.txt"));
    ASSERT_TRUE(Key(Qt::Key_F2));
    ASSERT_TRUE(editor());
    editor()->selectAll();
    QTest::keyClicks(editor(), "x/y");
    QTest::keyClick(editor(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Asked(), QStringList({Str(9403)}));
    EXPECT_TRUE(Exists("default/b.txt"));
    EXPECT_TRUE(Child(folder, "b.txt"));
}

// F2 and Enter on a link, and on a file whose name is kept as it is.
TEST_F(LocalTreeTest, RenamingALinkKeepsItsWholeNameAndTheSameNameDoesNothing)
{
    MakeFile("default/report.pdf", "pdf");
    MakeFile("default/notes.txt", "notes");
    MakeFile("default/v1.2/inner.txt");
    ASSERT_TRUE(QFile::link(Path("default/report.pdf"), Path("default/latest.pdf")));
    ASSERT_TRUE(QFile::link(Path("default/v1.2"), Path("default/current")));
    QTreeWidgetItem* folder = Folder();
    auto rename = [&](const QString& label, const QString& typed) {
        Tree()->setCurrentItem(Child(folder, label));
        if (!Key(Qt::Key_F2))
            return false;
        QLineEdit* edit = nullptr;
        for (QLineEdit* candidate : Tree()->viewport()->findChildren<QLineEdit*>())
            edit = candidate->isVisible() ? candidate : edit;
        if (!edit)
            return false;
        if (!typed.isNull()) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        QTest::keyClick(edit, Qt::Key_Return);
        // The editor commits through a posted call.
        QCoreApplication::sendPostedEvents();
        return true;
    };
    struct Case
    {
        const char* label;
        const char* typed; // null: Enter on the name as it stands
        const char* link;  // the link's name afterwards
    };
    for (const Case& c :
         {Case{"latest.pdf", nullptr, "latest.pdf"}, Case{"latest.pdf", "newest", "newest.pdf"},
          Case{"newest.pdf", "final.pdf", "final.pdf"}, Case{"current", nullptr, "current"}}) {
        ASSERT_TRUE(rename(c.label, c.typed)) << c.label;
        EXPECT_TRUE(QFileInfo(Path(QStringLiteral("default/") + c.link)).isSymLink()) << c.label;
        EXPECT_TRUE(Child(folder, c.link)) << c.label;
    }
    EXPECT_FALSE(Exists("default/latest.pdf.pdf"));
    EXPECT_TRUE(Exists("default/report.pdf"));
    // A file renamed to the name it has, typed in full or without its type.
    ASSERT_TRUE(rename("notes.txt", QString()));
    ASSERT_TRUE(rename("notes.txt", "notes"));
    EXPECT_TRUE(Exists("default/notes.txt"));
    EXPECT_EQ(Asked(), QStringList());
}

TEST_F(LocalTreeTest, OpenOnAFolderUnfoldsItAndAProgramThatFailsToStartIsReported)
{
    MakeFile("default/sub/inner.txt");
    MakeFile("default/notes.txt", "notes");
    QTreeWidgetItem* folder = Folder();
    QTreeWidgetItem* sub = Child(folder, "sub");
    ASSERT_TRUE(sub);
    ASSERT_FALSE(sub->isExpanded());
    Tree()->setCurrentItem(sub);
    Menu(OnLabel(sub), kShellOpenCommand);
    // The level unfolds from a call the tree queues for once the menu's
    // command has returned: where every look answered at once, no wait ran
    // the window's events before the menu ended.
    QCoreApplication::sendPostedEvents();
    sub = Child(folder, "sub");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isExpanded());
    EXPECT_TRUE(Child(sub, "inner.txt"));
    EXPECT_EQ(Asked(), QStringList());

    // The desktop could not start the program set for the type.
    DesktopOpener::SetLauncher([](const QString&) { return false; });
    QTreeWidgetItem* notes = Child(folder, "notes.txt");
    Tree()->setCurrentItem(notes);
    Menu(OnLabel(notes), kShellOpenCommand);
    QString typeName;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Path("default/notes.txt"));
    typeName = type.comment().isEmpty() ? type.name() : type.comment();
    EXPECT_EQ(Asked(), QStringList({Str(9601).arg(Path("default/notes.txt"), typeName)}));
}

TEST_F(LocalTreeTest, OpeningNeverRunsAProgram)
{
    MakeFile("default/notes.txt", "notes");
    MakeFile("default/setup.sh", "#!/bin/sh\necho hi\n");
    MakeFile("default/start.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
    MakeFile("default/tool", QByteArray("\x7f"
                                        "ELF\x02\x01\x01",
                                        7) +
                                 QByteArray(64, '\0'));
    QTreeWidgetItem* folder = Folder();

    // Refused alike by a double-click's opening and by the context menu's Open.
    for (const char* name : {"setup.sh", "start.desktop", "tool"}) {
        const QString refused = Str(374).arg(Path(QStringLiteral("default/") + name));
        asked.clear();
        EXPECT_FALSE(Cmds()->OpenItem(Child(folder, name), 0)) << name;
        Tree()->setCurrentItem(Child(folder, name));
        Menu(OnLabel(Child(folder, name)), kShellOpenCommand);
        EXPECT_EQ(Asked(), QStringList({refused, refused})) << name;
    }
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_FALSE(Cmds()->OpenFile(Path("default/missing.txt"), 0));

    // A double-click on a document's label hands it to the desktop's opener.
    QTreeWidgetItem* notes = Child(folder, "notes.txt");
    QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, OnLabel(notes));
    EXPECT_EQ(m_opened, QStringList({Path("default/notes.txt")}));
    EXPECT_FALSE(Cmds()->OpenItem(folder, 0));
}

// The tree lists a named pipe as a file, and a file deleted after its level
// was read stays listed until the level is read again. Opening either ends at
// once and says why nothing was opened; so does the pipe's preview.
TEST_F(LocalTreeTest, APipeOrAVanishedFileSaysWhyNothingOpensAndThePipesPreviewToo)
{
    RegisterPopupPreview();
    MakeFile("default/gone.txt", "notes");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("default/feed.txt")).constData(), 0600), 0);
    QTreeWidgetItem* folder = Folder();
    QWidget* preview = app.GetPopupPreviewDialog();
    ASSERT_NE(preview, nullptr);
    auto* previewPath = preview->findChild<QLineEdit*>(QStringLiteral("1070"));
    auto* picture = preview->findChild<QLabel*>(QStringLiteral("1084"));
    ASSERT_NE(previewPath, nullptr);
    ASSERT_NE(picture, nullptr);
    const struct
    {
        const char* name;
        bool vanishes;
        unsigned int why;
        const char* screenshot;
    } cases[] = {{"feed.txt", false, 9761, "local_tree_pipe_not_opened"}, {"gone.txt", true, 9760, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* item = Child(folder, QString::fromLatin1(c.name));
        ASSERT_NE(item, nullptr);
        if (c.vanishes) {
            ASSERT_TRUE(QFile::remove(Path(QStringLiteral("default/") + QLatin1String(c.name))));
        }
        const QString said = Str(c.why).arg(Path(QStringLiteral("default/") + QLatin1String(c.name)));
        asked.clear();
        EXPECT_FALSE(Cmds()->OpenItem(item, 0));
        Tree()->setCurrentItem(item);
        Menu(OnLabel(item), kShellOpenCommand);
        EXPECT_EQ(Asked(), QStringList({said, said}));

        if (c.screenshot && !asked.isEmpty()) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
            box->show();
            QCoreApplication::processEvents();
            EXPECT_FALSE(SaveScreenshot(box.get(), QLatin1String(c.screenshot)).isEmpty());
        }

        // The tree drops a vanished file once it reads the level again; the
        // pipe stays, and its preview says why it shows no picture.
        if (c.vanishes)
            continue;
        asked.clear();
        QTest::keyClick(Tree(), Qt::Key_Space);
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(picture->pixmap().toImage(), app.GetDefaultPreviewBitmap().toImage());
        EXPECT_EQ(Asked(), QStringList({Str(c.why).arg(previewPath->text())}));
        preview->close();
    }
    EXPECT_TRUE(m_opened.isEmpty());
}

class FakeBulkLoad : public kestBulkSelectionTarget
{
public:
    void AddBulkSelection() override { ++calls; }
    int calls = 0;
};

TEST_F(LocalTreeTest, AddToBulkLoadReachesTheOpenDialog)
{
    FakeBulkLoad dialog;
    Tree()->OnCommand(32779);
    app.m_pBulkLoadDlg = &dialog;
    Tree()->OnCommand(32779);
    app.m_pBulkLoadDlg = nullptr;
    EXPECT_EQ(dialog.calls, 1);
}

TEST_F(LocalTreeTest, TheSelectedFileIsWhatThePreviewShows)
{
    MakeFile("default/a.txt");
    QTreeWidgetItem* file = Child(Folder(), "a.txt");
    Tree()->setCurrentItem(file);
    EXPECT_EQ(app.m_pPreviewLocalTree.data(), Tree());
    EXPECT_EQ(app.m_hPreviewItem, file);
    EXPECT_EQ(app.GetLocalItemPath(Tree(), file), Path("default/a.txt"));
}

// Space brings the preview up on the caret file, also from the tree of a
// modal dialog (the preview must take input there); while it is up it follows
// the caret, once closed it reads nothing more.
TEST_F(LocalTreeTest, SpaceShowsThePreviewOfTheCaretFileWhichFollowsTheCaret)
{
    RegisterPopupPreview();
    MakeFile("default/a.txt");
    MakeFile("default/b.txt");
    QTreeWidgetItem* folder = Folder();
    Tree();
    QDialog host;
    host.setWindowModality(Qt::ApplicationModal);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    Tree()->setCurrentItem(Child(folder, "a.txt"));
    QWidget* preview = app.GetPopupPreviewDialog();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isVisible()) << "nothing shows the preview before it is asked for";

    QTest::keyClick(Tree(), Qt::Key_Space);
    auto* path = preview->findChild<QLineEdit*>(QStringLiteral("1070"));
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(app.m_bPreviewShown);
    EXPECT_EQ(QDir::cleanPath(path->text()), Path("default/a.txt"));
    ASSERT_NE(preview->windowHandle(), nullptr);
    EXPECT_EQ(preview->windowHandle()->transientParent(), host.windowHandle());
    EXPECT_FALSE(SaveScreenshot(preview, QStringLiteral("local_tree_preview")).isEmpty());

    Tree()->setCurrentItem(Child(folder, "b.txt"));
    EXPECT_EQ(QDir::cleanPath(path->text()), Path("default/b.txt"));

    preview->close();
    EXPECT_FALSE(app.m_bPreviewShown);
    Tree()->setCurrentItem(Child(folder, "a.txt"));
    EXPECT_EQ(QDir::cleanPath(path->text()), Path("default/b.txt"));
}

TEST_F(LocalTreeTest, TakesThePlaceOfItsHostsPlaceholder)
{
    MakeFile("default/report.tvrprt");
    MakeFile("default/notes.txt");
    MakeFile("default/drawings/plan.tvrdrw");
    QDialog host;
    host.setWindowTitle(QStringLiteral("Bulk Load"));
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(new QLabel(QStringLiteral("Local files:")));
    auto* placeholder = new QWidget;
    placeholder->setObjectName(QStringLiteral("1291"));
    layout->addWidget(placeholder);
    layout->addWidget(new QPushButton(QStringLiteral("Close")));

    kestLocalCTreeCtrl* tree = kestLocalCTreeCtrl::ReplacePlaceholder(placeholder);
    ASSERT_TRUE(tree);
    EXPECT_EQ(host.findChildren<QWidget*>(QStringLiteral("1291")), QList<QWidget*>({tree}));
    EXPECT_EQ(layout->indexOf(tree), 1);
    tree->Initialize();
    host.resize(380, 420);
    host.show();
    Expand(tree->topLevelItem(1));
    Expand(Child(tree->topLevelItem(1), "drawings"));
    tree->setCurrentItem(Child(tree->topLevelItem(1), "notes.txt"));
    EXPECT_FALSE(SaveScreenshot(&host, QStringLiteral("local_tree_expanded")).isEmpty());
}

} // namespace
