// The bulk load dialog against a running test vault, driven by control id:
// the messages of its set-up, the Add from the tree by button and by the
// tree's command, the controls an Add or a run locks, an Add's waits for a
// volume that does not answer, the mapping button, and a run to its
// finished window; with screenshots of each window.

#include "BulkLoadFixture.h"
#include "app/Screenshot.h"
#include "app/kestRequestWait.h"
#include "platform/ShellLook.h"
#include "operations/kestBulkLoadDialog.h"
#include "operations/kestOperationsRegistration.h"
#include "pages/projects/kestMapPropertiesOpener.h"
#include "pages/projects/kestProjectCommandOpeners.h"
#include "model/kestFileData.h"
#include "platform/DocumentManager.h"
#include "testvault/TestVaultDocuments.h"
#include "support/CancelOnShow.h"
#include "support/StuckFolderStep.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <system_error>

class BulkLoadDialogTest : public BulkLoadTestBase
{
protected:
    void SetUp() override
    {
        BulkLoadTestBase::SetUp();
        if (HasFatalFailure())
            return;
        // Reports go below the user's data folder: the test's own.
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        for (const char* name : {"notes.txt", "sub/list.txt", "sub/deep/plan.txt"}) {
            const QString path = data(QLatin1String(name));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        m_server.State().AddProject(QStringLiteral("Gears"));
        m_server.State().AddProject(QStringLiteral("Pumps"));
    }
    void TearDown() override
    {
        SetMapPropertiesOpener({});
        qputenv("XDG_DATA_HOME", m_oldData);
        PageTestBase::TearDown();
    }

    // A dialog on the project whose report goes to the test's folder.
    std::unique_ptr<kestBulkLoadDialog> dialog(const QString& project = QStringLiteral("Pumps"))
    {
        auto made = std::make_unique<kestBulkLoadDialog>();
        made->SetProjectName(project);
        made->Report().m_strHomeFolder = m_dir.path();
        made->SetSelectedPathProvider([this] { return m_selected; });
        return made;
    }
    void click(kestBulkLoadDialog& d, int id) { d.GetDlgItemAs<QAbstractButton>(id)->click(); }
    // Adds the sub folder's two files and checks them in with the given
    // answers; before the second document, with the progress window up,
    // secondDocument runs once.
    void checkInSub(kestBulkLoadDialog& d, QList<int> given, const std::function<void()>& secondDocument)
    {
        runModal(d, [&] {
            m_selected = m_data + QStringLiteral("/sub");
            click(d, kestBulkLoadDialog::kAddButton);
            ASSERT_EQ(d.FilesGrid()->RowCount(), 2);
            const std::function<void()> pump = d.m_beforeStep;
            bool reached = false;
            d.m_beforeStep = [&] {
                if (!reached && d.RunProgress()) {
                    reached = true;
                    secondDocument();
                }
                pump();
            };
            answers = given;
            click(d, kestBulkLoadDialog::kCheckInButton);
        });
    }

    QByteArray m_oldData;
    QString m_selected;
};

TEST_F(BulkLoadDialogTest, SetUpWarnsOfWhatItCannotHave)
{
    const struct
    {
        const char* name;
        std::function<void(kestBulkLoadDialog&)> prepare;
        std::function<QStringList()> expected;
        int result;
    } cases[] = {
        {"all there", [](kestBulkLoadDialog&) {}, [] { return QStringList(); }, IDCANCEL},
        {"no component", [](kestBulkLoadDialog& d) { d.m_docManagerFactory = [] { return nullptr; }; },
         [] { return QStringList{str(572)}; }, IDCANCEL},
        {"vault locked", [this](kestBulkLoadDialog&) { m_server.State().LockVault("bob"); },
         [] { return QStringList{str(467)}; }, IDCANCEL},
        {"project list refused", [this](kestBulkLoadDialog&) { m_server.State().InjectError(1034, 40, 1); },
         [] { return QStringList{serverError(40, str(141))}; }, IDCANCEL},
        {"project refused", [this](kestBulkLoadDialog&) { m_server.State().InjectError(1007, 40, 1); },
         [] { return QStringList{serverError(40, str(144))}; }, IDCANCEL},
        {"settings refused", [this](kestBulkLoadDialog&) { m_server.State().InjectError(1035, 40, 1); },
         [] { return QStringList{serverError(40, str(185))}; }, IDOK},
        // Without the vault's property names every document would go in
        // without its own properties.
        {"property names refused", [this](kestBulkLoadDialog&) { m_server.State().InjectError(1037, 40, 1); },
         [] { return QStringList{serverError(40, str(185))}; }, IDOK},
    };
    for (const auto& c : cases) {
        asked.clear();
        m_server.State().UnlockVault("bob");
        auto d = dialog();
        c.prepare(*d);
        const int result = runModal(*d, [] {});
        EXPECT_EQ(askedTexts(), c.expected()) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        m_server.State().ClearInjectedErrors();
    }
}

TEST_F(BulkLoadDialogTest, AnEmptyVaultOrAProjectWithoutRevisionsIsSaidAtOnce)
{
    TestVaultProjectInfo info;
    ASSERT_EQ(m_server.State().GetProjectInfo(QStringLiteral("Gears"), &info), 0);
    info.RevisionManaged = 0;
    ASSERT_EQ(m_server.State().SetProjectInfo(QStringLiteral("Gears"), info), 0);
    auto d = dialog(QStringLiteral("gears"));
    runModal(*d, [&] {
        EXPECT_EQ(d->GetDlgItemAs<QComboBox>(kestBulkLoadDialog::kProjectList)->currentText(),
                  QStringLiteral("Gears"));
    });
    EXPECT_EQ(askedTexts(), QStringList{str(454)});

    asked.clear();
    for (const char* project : {"Gears", "Pumps"}) {
        kestFileData blockers;
        ASSERT_EQ(app.m_adminConnection.DeleteProject(QString::fromLatin1(project), blockers), 0);
    }
    auto empty = dialog();
    runModal(*empty, [] {});
    EXPECT_EQ(askedTexts(), QStringList{str(466)});
}

TEST_F(BulkLoadDialogTest, AddByButtonAndByTheTreesCommandThenCheckIn)
{
    auto d = dialog();
    int result = 0;
    bool lockedDuringAdd = false;
    QString finishedShot;
    QString progressShot;
    d->m_onFinishedShown = [&](kestBulkLoadFinishedDialog& finished) {
        finishedShot = SaveScreenshot(&finished, QStringLiteral("BulkLoadRunFinished"));
        finished.EndDialog(IDOK);
    };
    result = runModal(*d, [&] {
        EXPECT_EQ(app.m_pBulkLoadDlg, d.get());
        const std::function<void()> pump = d->m_beforeStep;
        d->m_beforeStep = [&] {
            lockedDuringAdd = !d->GetDlgItem(kestBulkLoadDialog::kCheckInButton)->isEnabled() &&
                              !d->GetDlgItem(kestBulkLoadDialog::kCloseButton)->isEnabled() &&
                              !d->GetDlgItem(kestBulkLoadDialog::kProjectList)->isEnabled();
            pump();
        };
        m_selected = m_data + QStringLiteral("/sub");
        click(*d, kestBulkLoadDialog::kAddButton);
        EXPECT_TRUE(lockedDuringAdd);
        EXPECT_TRUE(d->GetDlgItem(kestBulkLoadDialog::kCheckInButton)->isEnabled());
        EXPECT_EQ(gridColumn(d->FilesGrid(), d->FilesGrid()->Column(kestBulkLoadFilesGrid::kNameColumn)),
                  (QStringList{"plan.txt", "list.txt"}));
        ASSERT_TRUE(d->AddLog());
        EXPECT_EQ(d->AddLog()->AddedCount(), 2);
        SaveScreenshot(d->AddLog(), QStringLiteral("BulkLoadAddLog"));

        // The tree's command reaches the open dialog through the application.
        m_selected = m_data + QStringLiteral("/notes.txt");
        app.m_pBulkLoadDlg->AddBulkSelection();
        EXPECT_EQ(gridColumn(d->FilesGrid(), d->FilesGrid()->Column(kestBulkLoadFilesGrid::kProjectColumn)),
                  (QStringList{"Pumps", "Pumps", "Pumps"}));
        // Sub-projects follow the folders below each Add's root; a file
        // added alone names one after itself.
        click(*d, kestBulkLoadDialog::kSubProjectsOption);
        EXPECT_EQ(gridColumn(d->FilesGrid(), d->FilesGrid()->Column(kestBulkLoadFilesGrid::kProjectColumn)),
                  (QStringList{"Pumps\\deep", "Pumps", "Pumps\\notes.txt"}));
        SaveScreenshot(d.get(), QStringLiteral("BulkLoadDialog"));
        // The tree's column widens by its handle; the files move along.
        d->resize(d->width() + 200, d->height());
        pump();
        QWidget* tree = d->GetDlgItem(kestBulkLoadDialog::kLocalTree);
        const int narrow = tree->width();
        EXPECT_EQ(d->MovePaneSplitter(150), 150);
        pump();
        EXPECT_EQ(tree->width(), narrow + 150);
        EXPECT_GT(d->FilesGrid()->x(), tree->geometry().right());
        EXPECT_GE(d->FilesGrid()->width(), 400);
        SaveScreenshot(d.get(), QStringLiteral("BulkLoadDialogWideTree"));

        answers = {IDYES, IDNO};
        d->m_beforeStep = [&] {
            if (progressShot.isEmpty() && d->RunProgress())
                progressShot = SaveScreenshot(d->RunProgress(), QStringLiteral("BulkLoadRunProgress"));
            pump();
        };
        click(*d, kestBulkLoadDialog::kCheckInButton);
    });
    EXPECT_EQ(result, IDOK) << "the project page shows what the run made";
    EXPECT_FALSE(finishedShot.isEmpty());
    EXPECT_FALSE(progressShot.isEmpty());
    EXPECT_EQ(app.m_pBulkLoadDlg, d.get()) << "until the dialog goes";
    d.reset();
    EXPECT_EQ(app.m_pBulkLoadDlg, nullptr);
    // The run made the missing sub-projects below the project.
    for (const auto& [name, project] : {std::pair{"plan.txt", "deep"}, std::pair{"list.txt", "Pumps"},
                                        std::pair{"notes.txt", "notes.txt"}}) {
        TestVaultDocument document;
        EXPECT_TRUE(m_server.State().Documents().FindDocument(QString::fromLatin1(name), &document)) << name;
        EXPECT_EQ(document.Project, QString::fromLatin1(project)) << name;
    }
    TestVaultProjectInfo deep;
    ASSERT_EQ(m_server.State().GetProjectInfo(QStringLiteral("deep"), &deep), 0);
    EXPECT_EQ(deep.Parent, QStringLiteral("Pumps"));
}

TEST_F(BulkLoadDialogTest, TheAddLogOpensOnlyForAPathTheAddAccepts)
{
    // A refused path shows its error and nothing else: no log without a
    // Close, behind the box, waiting for a Cancel.
    const QString readOnly = data("stiff");
    const QString hidden = data(".quiet");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QDir().mkpath(hidden));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const struct
    {
        const char* name;
        QString path;
        QString message;
    } refused[] = {
        {"a folder the user may not write", readOnly, str(666).arg(readOnly)},
        {"a hidden folder", hidden, str(402).arg(hidden)},
        {"a path that is gone", data("gone"), str(296).arg(data("gone"))},
    };
    auto d = dialog();
    runModal(*d, [&] {
        for (const auto& c : refused) {
            asked.clear();
            m_selected = c.path;
            click(*d, kestBulkLoadDialog::kAddButton);
            EXPECT_EQ(askedTexts(), QStringList{c.message}) << c.name;
            EXPECT_TRUE(!d->AddLog() || !d->AddLog()->isVisible()) << c.name << ": the Add's log is shown";
            EXPECT_TRUE(d->GetDlgItem(kestBulkLoadDialog::kCloseButton)->isEnabled()) << c.name;
        }
        EXPECT_FALSE(SaveScreenshot(d.get(), QStringLiteral("BulkLoadAddRefused")).isEmpty());
        // An accepted one still opens it, and the Add ends with its Close.
        m_selected = m_data + QStringLiteral("/sub");
        click(*d, kestBulkLoadDialog::kAddButton);
        ASSERT_TRUE(d->AddLog());
        EXPECT_TRUE(d->AddLog()->isVisible());
        EXPECT_EQ(d->AddLog()->AddedCount(), 2);
        EXPECT_TRUE(d->AddLog()->GetDlgItem(kestBulkAddProgressDialog::kCloseButton)->isEnabled());
        EXPECT_FALSE(SaveScreenshot(d->AddLog(), QStringLiteral("BulkLoadAddLogAfterRefusals")).isEmpty());
    });
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The Add looks at the chosen path, and walks a chosen folder, off the
// window's thread: where a volume does not answer, the dialog runs its
// events and Cancel ends the Add while the volume is still silent, with
// nothing added and nothing said. The chosen path's wait is the status
// window's; the walk's, the log's, as the Add's requests wait.
TEST_F(BulkLoadDialogTest, AnAddOnAVolumeThatDoesNotAnswerWaitsWithCancel)
{
    const QString stopped = data("sub/stopped");
    ASSERT_TRUE(QDir().mkpath(stopped));
    QFile inner(stopped + QStringLiteral("/inner.txt"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();
    const struct
    {
        const char* name;
        QString chosen;
        bool walked;
    } cases[] = {
        {"a file on it", inner.fileName(), false},
        {"a folder holding it", data("sub"), true},
    };
    auto d = dialog();
    runModal(*d, [&] {
        const std::function<void()> pump = d->m_duringAdd;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            asked.clear();
            m_selected = c.chosen;
            CancelOnShow canceller(str(9423).arg(c.chosen));
            qApp->installEventFilter(&canceller);
            // The log's Cancel, once the walk waits at the silent volume.
            bool logCancelled = false;
            d->m_duringAdd = [&] {
                kestBulkAddProgressDialog* log = d->AddLog();
                if (!logCancelled && StuckFolder::HeldLooks() > 0 && log && log->IsOpen()) {
                    logCancelled = true;
                    QMetaObject::invokeMethod(
                        log->GetDlgItemAs<QAbstractButton>(kestBulkAddProgressDialog::kCancelButton),
                        &QAbstractButton::click, Qt::QueuedConnection);
                }
                pump();
            };
            const StuckFolderStep step =
                StuckFolderStep::Take(stopped, [&] { click(*d, kestBulkLoadDialog::kAddButton); });
            qApp->removeEventFilter(&canceller);
            d->m_duringAdd = pump;
            EXPECT_EQ(step.windowLooks, 0);
            EXPECT_TRUE(step.held);
            EXPECT_GT(step.stillSilent, 0) << "the Add waited for the volume";
            EXPECT_EQ(canceller.shown, c.walked ? 0 : 1);
            EXPECT_EQ(logCancelled, c.walked);
            EXPECT_EQ(d->FilesGrid()->RowCount(), 0);
            EXPECT_TRUE(asked.isEmpty()) << askedTexts().join('|').toStdString();
            EXPECT_TRUE(d->GetDlgItem(kestBulkLoadDialog::kAddButton)->isEnabled());
        }
        // The volume answers again: the same Add takes the whole folder.
        m_selected = data("sub");
        click(*d, kestBulkLoadDialog::kAddButton);
        EXPECT_EQ(gridColumn(d->FilesGrid(), d->FilesGrid()->Column(kestBulkLoadFilesGrid::kNameColumn)),
                  (QStringList{"plan.txt", "list.txt", "inner.txt"}));
    });
}

// Where no save-in folder is set, the folder a hidden or read-only choice
// may still be added from is the program's working folder, which may lie on
// a volume that does not answer: the Add looks at it off the window's thread
// for such a choice alone. A file elsewhere is added without a look at it; a
// read-only one waits with Cancel, which ends the Add with nothing added and
// nothing said.
TEST_F(BulkLoadDialogTest, AnAddLooksAtTheWorkingFolderOffTheWindowsThreadAndOnlyWhenItMatters)
{
    ASSERT_TRUE(QDir().mkpath(data("stopped/work")));
    const QString stopped = QFileInfo(data("stopped")).canonicalFilePath();
    const QString frozen = data("frozen.txt");
    {
        QFile file(frozen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(frozen, QFileDevice::ReadOwner));
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(before);
        QFile::setPermissions(frozen, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    const struct
    {
        const char* name;
        QString chosen;
        bool added;
    } cases[] = {
        {"a file elsewhere", data("notes.txt"), true},
        {"a read-only file elsewhere", frozen, false},
    };
    auto d = dialog();
    runModal(*d, [&] {
        ASSERT_TRUE(QDir::setCurrent(stopped + QStringLiteral("/work")));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            asked.clear();
            m_selected = c.chosen;
            // On a busy machine the look at a file that answers may last
            // long enough to show the wait: that one ends on its own.
            CancelOnShow canceller(c.added ? QStringLiteral("(none)") : str(9423).arg(c.chosen));
            qApp->installEventFilter(&canceller);
            const int rows = d->FilesGrid()->RowCount();
            const StuckFolderStep step =
                StuckFolderStep::Take(stopped, [&] { click(*d, kestBulkLoadDialog::kAddButton); });
            qApp->removeEventFilter(&canceller);
            step.ExpectWindowAnswered();
            EXPECT_EQ(step.stillSilent > 0, !c.added) << "the look waited at the working folder";
            EXPECT_EQ(canceller.shown, c.added ? 0 : 1);
            EXPECT_EQ(d->FilesGrid()->RowCount() - rows, c.added ? 1 : 0);
            EXPECT_TRUE(asked.isEmpty()) << askedTexts().join('|').toStdString();
            EXPECT_TRUE(d->GetDlgItem(kestBulkLoadDialog::kAddButton)->isEnabled());
        }
    });
}

// A file of a listed name is told apart from the listed one by where each
// Add's look found it really is, with no look at the listed one: its volume
// may no longer answer. Another file of the name is skipped and said; the
// listed file again, by a link, is no news.
TEST_F(BulkLoadDialogTest, AFileOfAListedNameIsToldApartWithoutALookAtTheListedOne)
{
    const QString stopped = data("stopped");
    for (const char* name : {"stopped/keep.txt", "other/keep.txt"}) {
        QDir().mkpath(QFileInfo(data(QLatin1String(name))).absolutePath());
        QFile file(data(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    ASSERT_TRUE(QDir().mkpath(data("again")));
    ASSERT_TRUE(QFile::link(data("stopped/keep.txt"), data("again/keep.txt")));
    auto d = dialog();
    runModal(*d, [&] {
        m_selected = data("stopped/keep.txt");
        click(*d, kestBulkLoadDialog::kAddButton);
        ASSERT_EQ(d->FilesGrid()->RowCount(), 1);
        ASSERT_TRUE(d->AddLog());

        m_selected = data("other");
        const StuckFolderStep step =
            StuckFolderStep::Take(stopped, [&] { click(*d, kestBulkLoadDialog::kAddButton); });
        step.ExpectWindowAnswered();
        EXPECT_EQ(step.stillSilent, 0);
        EXPECT_EQ(d->AddLog()->SkippedFilesCount(), 1) << "another file of the listed name";

        m_selected = data("again");
        click(*d, kestBulkLoadDialog::kAddButton);
        EXPECT_EQ(d->AddLog()->SkippedFilesCount(), 0) << "the listed file again";
        EXPECT_EQ(d->FilesGrid()->RowCount(), 1);
    });
}

// Where the system makes no thread for the Add's look or its walk, the Add
// says so, with the system's reason, and adds nothing.
TEST_F(BulkLoadDialogTest, AnAddWithoutAThreadForItsLookSaysWhy)
{
    const QString reason =
        QString::fromStdString(std::make_error_code(std::errc::resource_unavailable_try_again).message());
    const struct
    {
        const char* name;
        QString chosen;
        int threads;
        QString said;
    } cases[] = {
        {"a file, none for its look", data("notes.txt"), 0, str(9424).arg(data("notes.txt"), reason)},
        {"a folder, none for its look", data("sub"), 0, str(9424).arg(data("sub"), reason)},
        {"a folder, none for its walk", data("sub"), 1, str(9425).arg(data("sub"), reason)},
    };
    const auto restore = qScopeGuard([] { ShellLook::RefuseThreadsAfter(-1); });
    auto d = dialog();
    runModal(*d, [&] {
        for (const auto& c : cases) {
            asked.clear();
            m_selected = c.chosen;
            ShellLook::RefuseThreadsAfter(c.threads);
            click(*d, kestBulkLoadDialog::kAddButton);
            ShellLook::RefuseThreadsAfter(-1);
            EXPECT_EQ(askedTexts(), QStringList{c.said}) << c.name;
            EXPECT_EQ(d->FilesGrid()->RowCount(), 0) << c.name;
            EXPECT_TRUE(d->GetDlgItem(kestBulkLoadDialog::kAddButton)->isEnabled()) << c.name;
        }
    });
}

// Dragged by the mouse, the tree's handle moves width between the tree and
// the files inside the dialog as it stands: right, without room, nothing
// moves; left, the tree gives width to the files; right again, it takes it
// back. The dialog keeps its width and its buttons stay in it.
TEST_F(BulkLoadDialogTest, TheTreesHandleSharesTheDialogsWidthAndNeverWidensIt)
{
    auto d = dialog();
    runModal(*d, [&] {
        QWidget* tree = d->GetDlgItem(kestBulkLoadDialog::kLocalTree);
        QWidget* handle = d->GetDlgItem(CResizingDialog::kPaneSplitterId);
        ASSERT_TRUE(tree && handle);
        const int width = d->width();
        const int narrow = tree->width();
        const struct
        {
            const char* name;
            int drag;
            int tree;
        } steps[] = {
            {"right, without room", 300, narrow},
            {"left", -100, narrow - 100},
            {"right again, past what it gave", 300, narrow},
        };
        for (const auto& step : steps) {
            const QPoint from(3, 20);
            QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(handle, from + QPoint(step.drag, 0));
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(step.drag, 0));
            QCoreApplication::processEvents();
            EXPECT_EQ(tree->width(), step.tree) << step.name;
            EXPECT_EQ(d->width(), width) << step.name;
            EXPECT_GT(d->FilesGrid()->x(), tree->geometry().right()) << step.name;
            for (int id : {kestBulkLoadDialog::kCheckInButton, kestBulkLoadDialog::kCloseButton,
                           kestBulkLoadDialog::kHelpButton}) {
                const QWidget* button = d->GetDlgItem(id);
                EXPECT_TRUE(d->rect().contains(QRect(button->mapTo(d.get(), QPoint(0, 0)), button->size())))
                    << step.name << " " << id;
            }
            if (step.drag < 0)
                SaveScreenshot(d.get(), QStringLiteral("BulkLoadDialogNarrowTree"));
        }
    });
}

TEST_F(BulkLoadDialogTest, TheMappingRebuildsTheReadersOnlyAfterOk)
{
    int result = IDCANCEL;
    int opened = 0;
    SetMapPropertiesOpener([&](QWidget*) {
        ++opened;
        return result;
    });
    auto d = dialog();
    runModal(*d, [&] {
        for (const int answer : {IDCANCEL, IDOK}) {
            result = answer;
            m_server.ClearConnections();
            const int before = m_server.Accepted(TestVaultServer::Port::Request);
            click(*d, kestBulkLoadDialog::kMappingButton);
            m_server.WaitForConnections(TestVaultServer::Port::Request,
                                        m_server.Accepted(TestVaultServer::Port::Request) - before);
            QList<int> sent;
            for (const TestVaultRecord& record : m_server.Connections(TestVaultServer::Port::Request))
                sent.append(record.Header.Request);
            if (answer == IDOK)
                EXPECT_TRUE(sent.contains(77) && sent.contains(78) && sent.contains(71));
            else
                EXPECT_TRUE(sent.isEmpty());
        }
    });
    EXPECT_EQ(opened, 2);
}

TEST_F(BulkLoadDialogTest, TheProjectPageOpensTheDialog)
{
    RegisterOperations();
    ASSERT_TRUE(ProjectCommandOpeners().BulkLoad);
    // The dialog reads the vault before it shows: answered once it is up.
    m_modal.answerNext<kestBulkLoadDialog>([](kestBulkLoadDialog* open) {
        EXPECT_EQ(open->GetDlgItemAs<QComboBox>(kestBulkLoadDialog::kProjectList)->currentText(),
                  QStringLiteral("Gears"));
        open->OnCmdMsg(kestBulkLoadDialog::kCloseButton);
    });
    EXPECT_EQ(ProjectCommandOpeners().BulkLoad(QStringLiteral("Gears")), IDCANCEL);
}

TEST_F(BulkLoadDialogTest, TheOptionControlsDriveTheRules)
{
    auto d = dialog();
    runModal(*d, [&] {
        m_selected = m_data + QStringLiteral("/notes.txt");
        click(*d, kestBulkLoadDialog::kAddButton);
        const auto revisions = [&] {
            return gridColumn(d->FilesGrid(), d->FilesGrid()->Column(kestBulkLoadFilesGrid::kRevisionColumn));
        };
        EXPECT_EQ(revisions(), QStringList{"A"});

        // A typed revision: focus on the edit chooses its rule, leaving it applies it.
        auto* typed = d->GetDlgItemAs<QLineEdit>(kestBulkLoadDialog::kTypedRevision);
        typed->setText(QStringLiteral("C"));
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(typed, &in);
        EXPECT_EQ(d->IsDlgButtonChecked(kestBulkLoad::RevisionTyped), 1u);
        EXPECT_EQ(d->IsDlgButtonChecked(kestBulkLoad::RevisionFromVault), 0u);
        EXPECT_EQ(revisions(), QStringList{"C"});
        click(*d, kestBulkLoad::RevisionFromVault);
        EXPECT_EQ(revisions(), QStringList{"A"});
        EXPECT_EQ(d->IsDlgButtonChecked(kestBulkLoad::RevisionTyped), 0u);

        // Only the custom filter takes a pattern.
        auto* filters = d->GetDlgItemAs<QComboBox>(kestBulkLoadDialog::kFilterList);
        EXPECT_EQ(filters->count(), 11);
        EXPECT_FALSE(d->GetDlgItem(kestBulkLoadDialog::kCustomFilter)->isEnabled());
        filters->setCurrentIndex(kestBulkLoad::kCustomFilter);
        EXPECT_TRUE(d->GetDlgItem(kestBulkLoadDialog::kCustomFilter)->isEnabled());
        filters->setCurrentIndex(3);
        EXPECT_FALSE(d->GetDlgItem(kestBulkLoadDialog::kCustomFilter)->isEnabled());

        // Without a workflow that offers statuses the status rule cannot be chosen.
        EXPECT_FALSE(d->GetDlgItem(kestBulkLoad::StatusChosen)->isEnabled());
    });
}

TEST_F(BulkLoadDialogTest, AnotherProjectRetargetsTheRowsAndTheSameOneDoesNothing)
{
    auto d = dialog(QStringLiteral("Gone"));
    runModal(*d, [&] {
        auto* projects = d->GetDlgItemAs<QComboBox>(kestBulkLoadDialog::kProjectList);
        EXPECT_EQ(projects->currentIndex(), 0) << "a project the vault no longer lists";
        EXPECT_EQ(projects->currentText(), QStringLiteral("Gears"));
        m_selected = m_data + QStringLiteral("/notes.txt");
        click(*d, kestBulkLoadDialog::kAddButton);
        const auto targets = [&] {
            return gridColumn(d->FilesGrid(), d->FilesGrid()->Column(kestBulkLoadFilesGrid::kProjectColumn));
        };
        EXPECT_EQ(targets(), QStringList{"Gears"});
        m_server.ClearConnections();
        projects->setCurrentIndex(0);
        EXPECT_TRUE(m_server.Connections(TestVaultServer::Port::Request).isEmpty());
        projects->setCurrentIndex(1);
        EXPECT_EQ(targets(), QStringList{"Pumps"});
        EXPECT_EQ(d->m_strProjectName, QStringLiteral("Pumps"));
    });
}

TEST_F(BulkLoadDialogTest, TheRunsCancelStaysInReachWhileTheVaultIsSilent)
{
    auto d = dialog();
    bool contactingWindow = true;
    bool cancelReachable = false;
    bool stopNowOffered = false;
    QString summary;
    d->m_onFinishedShown = [&](kestBulkLoadFinishedDialog& finished) {
        summary = finished.GetDlgItemAs<QLabel>(kestBulkLoadFinishedDialog::kSummaryText)->text();
        finished.EndDialog(IDOK);
    };
    // The vault stops answering before the second document; well after the
    // contacting window would have come up, the user presses the progress
    // window's Cancel, then its Stop Now.
    checkInSub(*d, {IDYES, IDNO}, [&] {
        m_server.SetFault(TestVaultServer::Port::Request, TestVaultFault::stall());
        QTimer::singleShot(kestRequestWait::kWindowDelayMs * 2, d.get(), [&] {
            contactingWindow = app.GetRequestWait()->Window() != nullptr;
            auto* cancel =
                d->RunProgress()->GetDlgItemAs<QAbstractButton>(kestBulkLoadProgressDialog::kCancelButton);
            // No modal window but the bulk load's own stands over it.
            cancelReachable = cancel && cancel->isVisible() && cancel->isEnabled() &&
                              QApplication::activeModalWidget() == d.get();
            if (!cancel)
                return;
            // The first Cancel would let the document in hand wait for the
            // silent vault; it says so, and the button then stops at once.
            cancel->click();
            stopNowOffered = cancel->isVisible() && cancel->text() == str(9540);
            cancel->click();
        });
    });
    EXPECT_FALSE(contactingWindow);
    EXPECT_TRUE(cancelReachable);
    EXPECT_TRUE(stopNowOffered);
    EXPECT_TRUE(summary.contains(str(9324).arg("list.txt", "0"))) << summary.toStdString();
    m_server.ClearFaults();
}

// After Retry the run waits for the server between two documents; the
// progress window's time goes on while it waits, so the run is seen alive.
TEST_F(BulkLoadDialogTest, TheElapsedTimeGoesOnWhileTheRunWaitsForTheServer)
{
    auto d = dialog();
    qint64 ahead = 0;
    QElapsedTimer waiting;
    // The time the text shows, in seconds; -1 for a text that shows none.
    const auto seconds = [](const QString& shown) {
        static const QRegularExpression time(QStringLiteral("(\\d+):(\\d+):(\\d+)"));
        const QRegularExpressionMatch match = time.match(shown);
        if (!match.hasMatch())
            return -1;
        return (match.captured(1).toInt() * 60 + match.captured(2).toInt()) * 60 + match.captured(3).toInt();
    };
    int shownBefore = -1;
    int shownWhileWaiting = -1;
    d->m_onFinishedShown = [&](kestBulkLoadFinishedDialog& finished) { finished.EndDialog(IDOK); };
    checkInSub(*d, {IDYES, IDNO, IDRETRY}, [&] {
        // The run's own clock, 75 s ahead once the run waits.
        d->RunProgress()->SetClock([&ahead] { return QDateTime::currentSecsSinceEpoch() + ahead; });
        m_server.Stop();
        // Once the run waits (the user has answered Retry), 75 s pass; when
        // the window shows them on top of what it showed before, the user
        // cancels. However long the run took before, the time shown grows by
        // the time passed while it waits.
        auto* watch = new QTimer(d.get());
        QObject::connect(watch, &QTimer::timeout, d.get(), [&, watch] {
            kestBulkLoadProgressDialog* progress = d->RunProgress();
            if (!progress)
                return;
            const QString document = progress->GetDlgItemText(kestBulkLoadProgressDialog::kDocumentText);
            if (!document.startsWith(str(9327).section(QLatin1Char('%'), 0, 0)))
                return;
            const int shown = seconds(progress->GetDlgItemText(kestBulkLoadProgressDialog::kElapsedText));
            if (ahead == 0) {
                shownBefore = shown;
                ahead = 75;
                waiting.start();
            }
            // A window that never shows the time fails the test rather than
            // leave the run waiting for ever.
            if (shown < shownBefore + 75 && waiting.elapsed() < 60'000)
                return;
            watch->stop();
            shownWhileWaiting = shown;
            progress->GetDlgItemAs<QAbstractButton>(kestBulkLoadProgressDialog::kCancelButton)->click();
        });
        watch->start(10);
    });
    ASSERT_GE(shownBefore, 0);
    EXPECT_GE(shownWhileWaiting, shownBefore + 75) << shownBefore;
}
