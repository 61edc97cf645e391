// The program's start beside a volume that does not answer: the toolbox
// folders walked after the login, then a whole start (the login, every
// page's first read, the bulk load with one Add, the project page's archive
// folder) with every folder of the user's that the start may look at inside
// a folder whose looks never answer. Every look at it is made off the
// window's thread, behind a wait whose Cancel the start survives.

#include "AppFixture.h"
#include "Screenshot.h"

#include "app/kestAdminPages.h"
#include "app/kestLoginDialog.h"
#include "app/kestServerAdminPS.h"
#include "app/kestStatusDialog.h"
#include "explorer/qvFileExplorerShellTreeUtils_c.h"
#include "operations/kestBulkLoadDialog.h"
#include "operations/kestOperationsRegistration.h"
#include "pages/projects/kestProjectCommandOpeners.h"
#include "pages/projects/kestProjectPages.h"
#include "pages/projects/kestProjectSettingsPP.h"
#include "pages/server/kestServerPages.h"
#include "platform/ui/WidgetMessageBox.h"
#include "protocol/kestServerPathMap.h"

#include "support/CancelOnShow.h"
#include "support/EventLoopGap.h"
#include "support/StuckFolder.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <optional>
#include <unistd.h>

namespace {

QString resourceText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// Cancels the status window once a look of its wait is held at the stuck
// folder, and leaves every other wait (one a busy machine makes slow) to
// end on its own. Installed on the application while it lives.
class CancelWhenHeld : public QObject
{
public:
    CancelWhenHeld() : m_held(StuckFolder::HeldLooks())
    {
        qApp->installEventFilter(this);
        m_check.setInterval(10);
        QObject::connect(&m_check, &QTimer::timeout, this, [this] { cancelOnceHeld(); });
    }
    ~CancelWhenHeld() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<kestStatusDialog*>(watched);
        if (window && event->type() == QEvent::Show) {
            m_window = window;
            m_check.start();
        }
        return false;
    }

    // What each status window cancelled said, in turn.
    QStringList cancelled;

private:
    void cancelOnceHeld()
    {
        // A look given up stays held at the folder: a new wait's look adds
        // to those.
        if (!m_window || !m_window->isVisible() || StuckFolder::HeldLooks() <= m_held)
            return;
        m_held = StuckFolder::HeldLooks();
        cancelled << m_window->m_strText;
        if (auto* cancel = m_window->findChild<QAbstractButton*>(QStringLiteral("1350")))
            QMetaObject::invokeMethod(cancel, &QAbstractButton::click, Qt::QueuedConnection);
        m_window = nullptr;
        m_check.stop();
    }

    int m_held;
    QPointer<kestStatusDialog> m_window;
    QTimer m_check;
};

// The application with the English resource sets of the build.
class BuiltResourcesApp : public CKestServerAdminApp
{
public:
    QString StartupResourceFolder() const override { return EnglishResourceFolder(); }
};

} // namespace

// After the login the toolbox folders are walked for their toolbox data off
// the window's thread: beside a folder whose looks never answer, the start
// waits with the window running, and Cancel lets it go on, naming the
// folders that were not looked at. Once the volume answers, the data is
// found.
TEST_F(AppTest, TheToolboxFoldersAreWalkedOffTheWindowsThreadAndACancelledWalkStillStarts)
{
    ASSERT_TRUE(kestServerPathMap::SetMapping("D:", m_dir.path()));
    MakeToolboxDataFolder(m_dir.filePath("stuck"));
    app.m_globalSettings.m_ToolboxFolders = {"D:\\stuck\\Toolbox", "D:\\Elsewhere"};
    app.m_globalSettings.m_ToolboxProjects = {};
    {
        // The status window is made before the measure: its first making
        // (its template read and laid out) is the program's own work, the
        // same however the volume answers.
        ASSERT_NE(app.GetStatusDialog(), nullptr);
        const StuckFolder stuck(m_dir.filePath("stuck"));
        CancelOnShow canceller(resourceText(10124));
        qApp->installEventFilter(&canceller);
        testing::AssertionResult held = testing::AssertionSuccess();
        {
            EventLoopGap gap;
            app.CollectToolboxDataFolders();
            held = gap.HeldUnder(kWindowHeldMs);
        }
        qApp->removeEventFilter(&canceller);
        EXPECT_TRUE(held);
        EXPECT_EQ(canceller.shown, 1);
        EXPECT_GT(StuckFolder::HeldLooks(), 0) << "the walk waited for the volume";
        EXPECT_EQ(StuckFolder::WindowLooked(), QStringList());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, resourceText(10126).arg("D:\\stuck\\Toolbox\nD:\\Elsewhere"));
        {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
            // Shown once, so the box lays its text out as the user sees it.
            box->show();
            QCoreApplication::processEvents();
            EXPECT_FALSE(SaveScreenshot(box.get(), QStringLiteral("ToolboxDataNotSearched")).isEmpty());
        }
        EXPECT_TRUE(app.m_toolboxDataFolders.isEmpty());
    }
    asked.clear();
    app.CollectToolboxDataFolders();
    EXPECT_EQ(app.m_toolboxDataFolders, QStringList{"d:\\stuck\\toolbox"});
    EXPECT_TRUE(asked.isEmpty());
}

// The whole start with the working folder, the user's Documents and
// Desktop, a toolbox data folder, the last folder used and the archive
// folder all in one folder whose looks never answer.
class StuckVolumeStartTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        if (HasFatalFailure())
            return;
        pointSettingsAtVault();
        if (HasFatalFailure())
            return;
        m_stuck = m_dir.filePath("stuck");
        for (const char* folder : {"work", "Documents", "Desktop", "last", "drive/Archive"})
            ASSERT_TRUE(QDir().mkpath(m_stuck + QLatin1Char('/') + QLatin1String(folder)));
        MakeToolboxDataFolder(m_stuck + QStringLiteral("/drive"));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("data")));
        QFile added(m_dir.filePath("data/notes.txt"));
        ASSERT_TRUE(added.open(QIODevice::WriteOnly));
        added.close();

        // The user's Documents and Desktop, as the desktop's user folders name them.
        m_userDirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/user-dirs.dirs");
        ASSERT_FALSE(QFileInfo::exists(m_userDirs));
        QFile userDirs(m_userDirs);
        ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
        userDirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1/Documents\"\nXDG_DESKTOP_DIR=\"%1/Desktop\"\n")
                           .arg(m_stuck)
                           .toUtf8());
        userDirs.close();
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                  m_stuck + "/Documents");

        app.SetLastUserPath(m_stuck + QStringLiteral("/last"));
        m_workingFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_stuck + QStringLiteral("/work")));

        // The vault's server runs on this computer, its D: the stuck folder's drive.
        ASSERT_TRUE(kestServerPathMap::SetMapping("D:", m_stuck + QStringLiteral("/drive")));
        TestVaultState::ServerInfo info = m_server.State().Info();
        info.ServerComputerName = kestServerPathMap::LocalComputerName();
        m_server.State().SetInfo(info);
        TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
        settings.ToolboxFolders = {"D:\\Toolbox"};
        settings.ToolboxProjects = {};
        settings.ArchiveDirectory = "D:\\Archive";
        m_server.State().SetGlobalSettings(settings);
        m_server.State().AddProject(QStringLiteral("Pumps"));

        ClearAdminPages();
        RegisterServerPages();
        RegisterProjectPages();
        RegisterOperations();
    }
    void TearDown() override
    {
        ClearAdminPages();
        ProjectCommandOpeners() = {};
        QDir::setCurrent(m_workingFolder);
        QFile::remove(m_userDirs);
        SetKestApp(&app);
        VaultAppTest::TearDown();
    }

    // The looks the window's thread made at the stuck folder since the last
    // step, named by the step.
    void step(const QString& done)
    {
        const QStringList looked = StuckFolder::WindowLooked();
        for (qsizetype i = m_looksNamed; i < looked.size(); ++i)
            m_windowLooks << done + QStringLiteral(": ") + looked[i];
        m_looksNamed = looked.size();
    }
    void click(QWidget* window, int id) { window->findChild<QAbstractButton*>(QString::number(id))->click(); }

    QString m_stuck;
    QString m_userDirs;
    QString m_workingFolder;
    QStringList m_windowLooks;
    qsizetype m_looksNamed = 0;
};

TEST_F(StuckVolumeStartTest, NoFolderOfTheUsersIsLookedAtFromTheWindowsThread)
{
    const StuckFolder stuck(m_stuck);
    CancelWhenHeld canceller;
    BuiltResourcesApp start;
    int pagesRead = 0;
    int addedRows = -1;
    bool browsed = false;
    m_modal.answerNext<kestLoginDialog>([this](kestLoginDialog* login) {
        step(QStringLiteral("up to the login"));
        login->GetDlgItemAs<QLineEdit>(1101)->setText("ann");
        login->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
        login->GetDlgItemAs<QPushButton>(1)->click();
    });
    m_modal.answerNext<kestServerAdminPS>([&](kestServerAdminPS* sheet) {
        step(QStringLiteral("from the login to the sheet"));
        kestProjectSettingsPP* projects = nullptr;
        for (int index = 0; index < sheet->GetPageCount(); ++index) {
            ASSERT_TRUE(sheet->SetActivePage(index));
            CPropertyPage* page = sheet->GetPage(index);
            step(QStringLiteral("the first read of page %1").arg(page->GetTemplateId()));
            ++pagesRead;
            if (auto* projectPage = qobject_cast<kestProjectSettingsPP*>(page))
                projects = projectPage;
        }
        ASSERT_NE(projects, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(projects));

        m_modal.answerNext<kestBulkLoadDialog>([&](kestBulkLoadDialog* bulk) {
            step(QStringLiteral("the bulk load's opening"));
            bulk->SetSelectedPathProvider([this] { return m_dir.filePath("data/notes.txt"); });
            click(bulk, kestBulkLoadDialog::kAddButton);
            addedRows = bulk->FilesGrid()->RowCount();
            step(QStringLiteral("the bulk load's Add"));
        });
        click(projects, kestProjectSettingsPP::kBulkLoadButton);
        step(QStringLiteral("the bulk load's end"));

        // The folder browser opens wherever the archive folder's look was
        // given up; it is closed as it comes.
        m_modal.answerNext([&](QDialog*) { browsed = true; }, {}, true);
        click(projects, kestProjectSettingsPP::kBrowseButton);
        step(QStringLiteral("the archive folder's Browse"));
        projects->GetDlgItemAs<QLineEdit>(kestProjectSettingsPP::kDescriptionEdit)->setText("Pumps");
        projects->GetDlgItemAs<QLineEdit>(kestProjectSettingsPP::kFolderEdit)->setText("D:\\Archive\\New");
        click(projects, kestProjectSettingsPP::kSaveButton);
        step(QStringLiteral("the archive folder's Save"));
        sheet->reject();
    });
    EXPECT_FALSE(start.InitInstance());
    step(QStringLiteral("the sheet's end"));

    EXPECT_EQ(m_windowLooks, QStringList()) << m_windowLooks.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(start.m_bLoggedIn);
    EXPECT_GE(pagesRead, 10);
    // The Add waits for the library folder's local form, and its Cancel
    // ends the Add with nothing added.
    EXPECT_EQ(addedRows, 0);
    EXPECT_TRUE(browsed);
    // What waited for the stuck folder was given up by its Cancel, and said so.
    for (const QString& wait : {resourceText(10124), resourceText(10123).arg("D:\\Toolbox"),
                                qvFileExplorerShellTreeUtils_c::LookingAtText("D:\\Toolbox")})
        EXPECT_TRUE(canceller.cancelled.contains(wait))
            << wait.toStdString() << " not in " << canceller.cancelled.join('|').toStdString();
    EXPECT_GT(StuckFolder::HeldLooks(), 0);
    QStringList told;
    for (const MessageBoxRequest& box : asked)
        told << box.text;
    for (const QString& box : {resourceText(10126).arg("D:\\Toolbox"), resourceText(10125),
                               resourceText(10122).arg("D:\\Archive\\New")})
        EXPECT_TRUE(told.contains(box)) << box.toStdString() << " not in " << told.join('|').toStdString();
}
