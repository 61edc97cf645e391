// The folder browser the pages pick folders in: the desktop's folders as the
// local tree shows them, files left out, the start folder opened level by
// level and selected, an edit box and a new-folder button; and the answers
// its callers act on.

#include "LocalTreeFixture.h"
#include "app/RecordingHelpOpener.h"
#include "app/Screenshot.h"
#include "explorer/BrowseForFolder.h"
#include "platform/MountTable.h"
#include "platform/ShellLook.h"
#include "support/ActOnShow.h"
#include "support/CancelOnShow.h"
#include "support/EventLoopGap.h"
#include "support/FolderBrowserScript.h"

#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FolderBrowserTest : public LocalTreeFixture
{
protected:
    void SetUp() override
    {
        LocalTreeFixture::SetUp();
        SetFolderPicker({});
        for (const char* folder : {"data/plans/2026", "data/other", "data/locked"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
        MakeFile("data/plans/notes.txt");
    }
    void TearDown() override
    {
        ::chmod(QFile::encodeName(Path("data/locked")).constData(), 0755);
        ShellLook::HangAt(QByteArray());
        MountTable::SetTablePath(QString());
        LocalTreeFixture::TearDown();
    }

    struct Answer
    {
        HRESULT result = S_FALSE;
        QString text;
    };
    // Browses from `start` as a page does; `script` acts in the browser
    // once it is up, and one it leaves open is cancelled.
    Answer Browse(const QString& start, std::function<void(kestFolderBrowserDlg*)> script, bool newFolder = true)
    {
        AnswerFolderBrowser(m_modal, [script](kestFolderBrowserDlg* dialog) {
            ASSERT_TRUE(dialog);
            script(dialog);
        });
        Answer answer{S_FALSE, QStringLiteral("old")};
        answer.result = BrowseForFolder(nullptr, &start, &answer.text, nullptr, newFolder);
        return answer;
    }
    static QTreeWidgetItem* Selected(kestFolderBrowserDlg* dialog) { return dialog->Tree()->currentItem(); }
    static QString SelectedPath(kestFolderBrowserDlg* dialog) { return dialog->ItemPath(Selected(dialog)); }
    static QLineEdit* FolderEdit(kestFolderBrowserDlg* dialog)
    {
        return dialog->GetDlgItemAs<QLineEdit>(kestFolderBrowserDlg::kFolderEdit);
    }
    static void Press(kestFolderBrowserDlg* dialog, int id) { dialog->GetDlgItemAs<QPushButton>(id)->click(); }
    static QTreeWidgetItem* ChildOfKind(kestFolderBrowserDlg* dialog, QTreeWidgetItem* item, int kind)
    {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (dialog->Tree()->GetCommands()->GetItemKind(item->child(i)) == kind)
                return item->child(i);
        return nullptr;
    }
};

TEST_F(FolderBrowserTest, TheStartFolderIsOpenedToAndSelectedAndOKAnswersItsPath)
{
    const QString start = Path("data/plans");
    QString shownText;
    QStringList plansChildren;
    bool titleShown = true;
    bool newFolderShown = false;
    const Answer answer = Browse(start, [&](kestFolderBrowserDlg* dialog) {
        EXPECT_EQ(SelectedPath(dialog), start);
        shownText = FolderEdit(dialog)->text();
        titleShown = dialog->GetDlgItem(kestFolderBrowserDlg::kTitleLine)->isVisible();
        newFolderShown = dialog->GetDlgItem(kestFolderBrowserDlg::kNewFolder)->isVisible();
        // Folders only: the file beside the folder is left out.
        Expand(Selected(dialog));
        plansChildren = Labels(Selected(dialog));
        dialog->resize(380, 440);
        EXPECT_FALSE(SaveScreenshot(dialog, QStringLiteral("folder_browser")).isEmpty());
        Press(dialog, IDOK);
    });
    EXPECT_EQ(answer.result, S_OK);
    EXPECT_EQ(answer.text, start);
    EXPECT_EQ(shownText, start);
    EXPECT_EQ(plansChildren, QStringList({"2026"}));
    EXPECT_FALSE(titleShown);
    EXPECT_TRUE(newFolderShown);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(FolderBrowserTest, AStartFolderIsSelectedAsFarAsTheTreeShowsIt)
{
    ASSERT_TRUE(QDir(m_root.path()).mkpath("data/.hidden/inner"));
    ASSERT_TRUE(QFile::link(Path("data/plans"), Path("data/link")));
    const struct
    {
        const char* name;
        QString start;
        QString selected;
    } cases[] = {
        {"a folder", Path("data/plans/2026"), Path("data/plans/2026")},
        // Neither a link nor a hidden folder is shown: what holds it is.
        {"a folder reached through a link", Path("data/link/2026"), Path("data")},
        {"a folder within a hidden one", Path("data/.hidden/inner"), Path("data")},
        {"no folder", Path("data/gone"), Path("Desktop")},
        {"a file", Path("data/plans/notes.txt"), Path("Desktop")},
    };
    for (const auto& c : cases) {
        QString selected;
        Browse(c.start, [&selected](kestFolderBrowserDlg* dialog) { selected = SelectedPath(dialog); });
        EXPECT_EQ(selected, c.selected) << c.name;
    }
}

// Files left out, a volume or a special folder no look has opened yet may
// still hold folders: it keeps its button, as the local tree's does.
TEST_F(FolderBrowserTest, AVolumeOrSpecialFolderNotYetOpenedKeepsItsButton)
{
    for (const char* folder : {"volumes/work/plans", "volumes/other/inner", "Documents/projects"})
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
    MakeFile("mountinfo", QStringLiteral("21 1 8:1 / %1/volumes/work rw - ext4 /dev/kest-none rw\n"
                                         "22 1 8:2 / %1/volumes/other rw - ext4 /dev/kest-none2 rw\n")
                              .arg(m_root.path())
                              .toUtf8());
    MountTable::SetTablePath(Path("mountinfo"));
    ShellNamespace::ResetLayout();
    QMap<QString, bool> buttons;
    Browse(Path("volumes/work/plans"), [&buttons, this](kestFolderBrowserDlg* dialog) {
        for (QTreeWidgetItemIterator it(dialog->Tree()); *it; ++it) {
            const QString path = dialog->ItemPath(*it);
            if (path == Path("volumes/other") || path == Path("Documents"))
                buttons[path] = (*it)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
        }
    });
    EXPECT_EQ(buttons, (QMap<QString, bool>{{Path("volumes/other"), true}, {Path("Documents"), true}}));
}

TEST_F(FolderBrowserTest, EachWayOutAnswersAsTheCallersExpect)
{
    struct Case
    {
        const char* name;
        std::function<void(kestFolderBrowserDlg*)> act;
        HRESULT result;
        QString text;
        QStringList told;
    };
    const auto typeAndOK = [](const QString& typed) {
        return [typed](kestFolderBrowserDlg* dialog) {
            FolderEdit(dialog)->setText(typed);
            Press(dialog, IDOK);
        };
    };
    const Case cases[] = {
        {"Enter in the tree", [](kestFolderBrowserDlg* dialog) { QTest::keyClick(dialog->Tree(), Qt::Key_Return); },
         S_OK, Path("data/plans"), {}},
        {"Cancel", [](kestFolderBrowserDlg* dialog) { Press(dialog, IDCANCEL); }, E_ABORT, "old", {}},
        {"Escape", [](kestFolderBrowserDlg* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }, E_ABORT, "old", {}},
        {"Computer, which has no path",
         [](kestFolderBrowserDlg* dialog) {
             QTreeWidgetItem* desktop = dialog->Tree()->topLevelItem(0);
             dialog->Tree()->setCurrentItem(ChildOfKind(dialog, desktop, kKindMyComputer));
             Press(dialog, IDOK);
         },
         E_FAIL, "old", {}},
        {"a whole path typed", typeAndOK(Path("data/other")), S_OK, Path("data/other"), {}},
        {"a name within the folder selected", typeAndOK("2026"), S_OK, Path("data/plans/2026"), {}},
        {"a folder that is not there, then Cancel", typeAndOK(Path("data/gone")), E_ABORT, "old",
         {Str(10060).arg(Path("data/gone"))}},
        {"a file, then Cancel", typeAndOK(Path("data/plans/notes.txt")), E_ABORT, "old",
         {Str(10060).arg(Path("data/plans/notes.txt"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const Answer answer = Browse(Path("data/plans"), c.act);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(Asked(), c.told);
    }
}

TEST_F(FolderBrowserTest, ANewFolderIsMadeInTheFolderSelectedAndSelectedOrTheUserHearsWhyNot)
{
    // Made twice in the same folder: the second takes the next free name.
    QStringList selected;
    Browse(Path("data/plans"), [&](kestFolderBrowserDlg* dialog) {
        for (int i = 0; i < 2; ++i) {
            dialog->SelectPath(Path("data/plans"));
            Press(dialog, kestFolderBrowserDlg::kNewFolder);
            selected << SelectedPath(dialog) << FolderEdit(dialog)->text();
        }
    });
    EXPECT_EQ(selected, QStringList({Path("data/plans/New folder"), Path("data/plans/New folder"),
                                     Path("data/plans/New folder (2)"), Path("data/plans/New folder (2)")}));
    EXPECT_TRUE(QFileInfo(Path("data/plans/New folder (2)")).isDir());
    EXPECT_TRUE(asked.isEmpty());

    // A folder no new folder can be made in.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(Path("data/locked")).constData(), 0555), 0);
        Browse(Path("data/locked"), [](kestFolderBrowserDlg* dialog) { Press(dialog, kestFolderBrowserDlg::kNewFolder); });
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].text.startsWith(Str(10064).arg(Path("data/locked"), QString()))) << asked[0].text.toStdString();
        EXPECT_GT(asked[0].text.size(), Str(10064).arg(Path("data/locked"), QString()).size());
        EXPECT_TRUE(QDir(Path("data/locked")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // Without the caller's leave, there is no button.
    bool shown = true;
    Browse(Path("data/plans"), [&](kestFolderBrowserDlg* dialog) {
        shown = dialog->GetDlgItem(kestFolderBrowserDlg::kNewFolder)->isVisible();
    }, false);
    EXPECT_FALSE(shown);
}

TEST_F(FolderBrowserTest, F1OpensTheBrowsersHelpPage)
{
    RecordingHelpOpener opener;
    app.SetHelpOpener(&opener);
    app.m_bUseWebHelp = 0;
    app.m_strHelpFilePath = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    // Pressed where the user is: in the tree, which passes the key on.
    Browse(Path("data/plans"), [](kestFolderBrowserDlg* dialog) { QTest::keyClick(dialog->Tree(), Qt::Key_F1); });
    app.SetHelpOpener(nullptr);
    ASSERT_EQ(opener.run.size(), 1);
    EXPECT_EQ(QFileInfo(opener.run[0].url.toLocalFile()).fileName(), QStringLiteral("HIDD_BROWSE_FOLDER.htm"));
    EXPECT_TRUE(QFileInfo(opener.run[0].url.toLocalFile()).isFile());
}

TEST_F(FolderBrowserTest, ParsingLooksAtTheFolderAndItsListLeadsBackToIt)
{
    Pidl pidl;
    ASSERT_EQ(ParseFolderPath(nullptr, Path("data/plans"), &pidl), S_OK);
    EXPECT_EQ(ShellNamespace::PathFromIDList(pidl), Path("data/plans"));
    for (const QString& none :
         {Path("data/gone"), Path("data/plans/notes.txt"), QStringLiteral("relative"), QStringLiteral(":/kestBrenlowRes")}) {
        EXPECT_EQ(ParseFolderPath(nullptr, none, &pidl), E_FAIL) << none.toStdString();
        EXPECT_TRUE(pidl.isNull());
    }
    EXPECT_EQ(ParseFolderPath(nullptr, Path("data/plans"), nullptr), E_FAIL);
}

TEST_F(FolderBrowserTest, AnOwnerThatGoesWhileTheStartFolderIsLookedAtGetsNoBrowser)
{
    ShellLook::HangAt(QFile::encodeName(Path("data/plans")));
    auto* owner = new QWidget;
    owner->show();
    // Gone through the events the look's wait runs.
    QMetaObject::invokeMethod(qApp, [owner] { delete owner; }, Qt::QueuedConnection);
    CancelOnShow canceller;
    qApp->installEventFilter(&canceller);
    const QString start = Path("data/plans");
    QString text = QStringLiteral("old");
    const HRESULT result = BrowseForFolder(owner, &start, &text, nullptr, true);
    qApp->removeEventFilter(&canceller);
    EXPECT_EQ(result, E_ABORT);
    EXPECT_EQ(text, QStringLiteral("old"));
}

// The tree's own arrow opens a level from a queued call, never inside the
// view's expansion: the dialog deleted while that level's look waits (from
// the events the wait runs) takes nothing down with it.
TEST_F(FolderBrowserTest, ADialogDeletedWhileTheArrowsLevelIsLookedAtTakesNothingDown)
{
    // Deletes the dialog, later, once a wait's status window comes up.
    class DeleteOnShow : public QObject
    {
    public:
        explicit DeleteOnShow(QObject* doomed) : m_doomed(doomed) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (m_doomed && event->type() == QEvent::Show && qobject_cast<kestStatusDialog*>(watched)) {
                m_doomed->deleteLater();
                m_doomed = nullptr;
            }
            return false;
        }

    private:
        QPointer<QObject> m_doomed;
    };
    auto* dialog = new kestFolderBrowserDlg(nullptr, QString(), QString(), false);
    const QPointer<kestFolderBrowserDlg> alive(dialog);
    ASSERT_TRUE(dialog->Create());
    dialog->resize(380, 440);
    dialog->show();
    kestLocalCTreeCtrl* tree = dialog->Tree();
    ASSERT_TRUE(tree);
    QTreeWidgetItem* desktop = tree->topLevelItem(0);
    ASSERT_TRUE(desktop);
    ASSERT_FALSE(desktop->isExpanded());
    ShellLook::HangAt(QFile::encodeName(Path("Desktop")));
    DeleteOnShow deleter(dialog);
    qApp->installEventFilter(&deleter);
    QEventLoop gone;
    QObject::connect(dialog, &QObject::destroyed, &gone, &QEventLoop::quit);
    // A press on the item's arrow, as the user opens it.
    const QRect row = tree->visualItemRect(desktop);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(row.left() - tree->indentation() / 2, row.center().y()));
    if (alive)
        gone.exec();
    qApp->removeEventFilter(&deleter);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(app.GetStatusDialog()->isVisible());
}

// Beside an entry whose every look never returns, the browser waits for each
// of its looks with the window running, and each wait ends with Cancel or
// at the look's bound.
TEST_F(FolderBrowserTest, EveryLookWaitsWithTheWindowRunningAndEndsWithCancel)
{
    for (const char* folder : {"data/stuck/inner", "volumes/work/plans", "volumes/stuck"})
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(folder)));
    // A fixed volume and a FUSE one that never answers.
    MakeFile("mountinfo", QStringLiteral("21 1 8:1 / %1/volumes/work rw - ext4 /dev/kest-none rw\n"
                                         "22 1 0:50 / %1/volumes/stuck rw - fuse.slowfs slowfs rw\n")
                              .arg(m_root.path())
                              .toUtf8());
    struct Case
    {
        const char* name;
        QString hang;
        bool volumes;
        QString start;
        // The wait whose Cancel is pressed; none where empty.
        QString cancel;
        // What is selected once the browser is up (unasked where empty),
        // and a label the tree shows.
        QString selected;
        QString shown;
    };
    const Case cases[] = {
        // The start folder's own look: given up, the browser opens at the desktop.
        {"the start folder", Path("data/stuck"), false, Path("data/stuck"), Str(9420).arg(Path("data/stuck")),
         Path("Desktop"), QString()},
        // Its level's look, which looks at stuck too: given up, the level stays closed.
        {"a folder beside the start", Path("data/stuck"), false, Path("data/plans"), Str(9420).arg(Path("data")),
         Path("data"), QString()},
        // Not given up: stuck is marked at the bound, and the start reached.
        {"a folder beside the start, waited for", Path("data/stuck"), false, Path("data/plans"), QString(),
         Path("data/plans"), Str(9422).arg("stuck")},
        // The first look at the volumes and Computer's: each given up.
        {"a volume", Path("volumes/stuck"), true, Path("volumes/work/plans"), Str(9421), QString(), QString()},
        // Not given up: the volume is marked at the bound.
        {"a volume, waited for", Path("volumes/stuck"), true, Path("volumes/work/plans"), QString(),
         Path("volumes/work/plans"), Str(9422).arg(Path("volumes/stuck"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellLook::HangAt(QFile::encodeName(c.hang));
        if (c.volumes) {
            MountTable::SetTablePath(Path("mountinfo"));
            ShellNamespace::ResetLayout();
        }
        CancelOnShow canceller(c.cancel);
        if (!c.cancel.isEmpty())
            qApp->installEventFilter(&canceller);
        EventLoopGap gap;
        QString selected;
        QStringList labels;
        // Saved once the gap is read: writing the file is the test's own
        // look at the disk, not the window's.
        QPixmap picture;
        const Answer answer = Browse(c.start, [&](kestFolderBrowserDlg* dialog) {
            selected = SelectedPath(dialog);
            for (QTreeWidgetItemIterator it(dialog->Tree()); *it; ++it)
                labels << (*it)->text(0);
            if (c.cancel.isEmpty()) {
                dialog->resize(380, 440);
                picture = dialog->grab();
            }
        });
        qApp->removeEventFilter(&canceller);
        EXPECT_TRUE(gap.HeldUnder(kWindowHeldMs));
        SaveScreenshot(picture, QStringLiteral("folder_browser_not_answering"));
        EXPECT_EQ(answer.result, E_ABORT);
        EXPECT_EQ(answer.text, QStringLiteral("old"));
        if (!c.selected.isEmpty()) {
            EXPECT_EQ(selected, c.selected);
        }
        EXPECT_EQ(canceller.shown > 0, !c.cancel.isEmpty());
        if (!c.shown.isEmpty()) {
            EXPECT_TRUE(labels.contains(c.shown)) << labels.join('|').toStdString();
        }
        EXPECT_FALSE(app.GetStatusDialog()->isVisible());
        MountTable::SetTablePath(QString());
    }
}

// The start folder is opened to level by level, each behind its look's
// wait, before the browser shows: ended from the events one of those waits
// runs (with Cancel, or OK on a folder typed), it opens no level more and
// starts no look after that, and answers as it was ended.
TEST_F(FolderBrowserTest, ABrowserEndedWhileItOpensToItsStartFolderOpensNoMore)
{
    ASSERT_TRUE(QDir(m_root.path()).mkpath("data/stuck"));
    // Listing data looks at stuck, which never answers: data's wait comes up.
    ShellLook::HangAt(QFile::encodeName(Path("data/stuck")));
    const struct
    {
        const char* name;
        QString typed;
        int pressed;
        QString chosen;
    } cases[] = {
        {"Cancel", QString(), IDCANCEL, QString()},
        {"OK on a folder typed", Path("data/other"), IDOK, Path("data/other")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kestFolderBrowserDlg dialog(nullptr, Path("data/plans/2026"), QString(), false);
        const ActOnShow press(Str(9420).arg(Path("data")), [&dialog, &c] {
            if (!c.typed.isEmpty())
                FolderEdit(&dialog)->setText(c.typed);
            Press(&dialog, c.pressed);
        });
        // The looks that ended, and how many had once the dialog ended.
        std::atomic<int> looksEnded{0};
        int endedAtTheEnd = -1;
        ShellLook::SetLookEndedHook([&looksEnded](int) { ++looksEnded; });
        QObject::connect(&dialog, &QDialog::finished, [&looksEnded, &endedAtTheEnd] { endedAtTheEnd = looksEnded; });
        const int result = dialog.DoModal();
        ShellLook::SetLookEndedHook({});
        EXPECT_TRUE(press.acted);
        EXPECT_EQ(result, c.pressed);
        EXPECT_EQ(dialog.GetChosenPath(), c.chosen);
        EXPECT_EQ(looksEnded, endedAtTheEnd);
        // data's level was listed once its silent entry was marked; the
        // level below it was never opened.
        bool plansListed = false;
        for (QTreeWidgetItemIterator it(dialog.Tree()); *it; ++it)
            if (dialog.ItemPath(*it) == Path("data/plans")) {
                plansListed = true;
                EXPECT_FALSE((*it)->isExpanded());
            }
        EXPECT_TRUE(plansListed);
        EXPECT_FALSE(app.GetStatusDialog()->isVisible());
    }
}

} // namespace
