#include "AppFixture.h"
#include "RecordingHelpOpener.h"
#include "Screenshot.h"

#include "app/CKestServerAdminApp.h"
#include "platform/RegistryStore.h"
#include "protocol/kestServerPathMap.h"

#include "app/ServerReportMail.h"
#include "app/controls/kestIconStore.h"
#include "app/helpViewerLauncher_c.h"
#include "app/kestAboutDialog.h"
#include "app/kestContactingServerDialog.h"
#include "app/kestLoginDialog.h"
#include "app/kestServerAdminPS.h"
#include "app/kestServerStartingDialog.h"
#include "platform/CopyData.h"
#include "platform/KeptCopyRecord.h"
#include "platform/Socket.h"
#include "platform/ui/WidgetMessageBox.h"
#include "protocol/RegistrySettings.h"
#include "testvault/TestVaultServer.h"

#include "support/BrokenLook.h"
#include "support/FileSizeLimit.h"
#include "support/HungStatusLook.h"
#include "support/VolumesByDevice.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The application with its resource folder chosen by the test, and a
// client update that says whether the updater "started".
class FolderApp : public CKestServerAdminApp
{
public:
    explicit FolderApp(QString folder) : m_folder(std::move(folder)) {}
    QString StartupResourceFolder() const override { return m_folder; }
    int RunClientUpdate(int openForUpdate, const QString& server, int updateKind) override
    {
        if (useRealUpdate)
            return CKestServerAdminApp::RunClientUpdate(openForUpdate, server, updateKind);
        updates.append({openForUpdate, updateKind});
        m_nUpdateMode = updateKind;
        return updaterStarts ? 0 : 1;
    }

    // (open-for-update flag, kind) of each offer.
    QList<std::pair<int, int>> updates;
    bool updaterStarts = false;
    bool useRealUpdate = false;

private:
    QString m_folder;
};

} // namespace

TEST_F(AppTest, StartupWithoutTheMainResourceSetEndsAfterOneBoxAndTouchesNoSettings)
{
    QTemporaryDir empty;
    FolderApp start(empty.path());
    EXPECT_FALSE(start.InitInstance());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, "ERROR: Could not load application resources!");
    EXPECT_EQ(asked[0].type, unsigned(MB_OK));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("user.json")));
    EXPECT_NE(KestApp(), &start);
}

// The box of the start that names the copies an earlier run kept, as the
// look at their places found them.
TEST_F(AppTest, TheStartNamesACopyFoundWhereverItsVolumeCameBackAndSaysWhatBecameOfALook)
{
    const QString folder = QDir(m_dir.path()).canonicalPath() + "/files";
    const QString file = folder + "/a part.tvrprt";
    const QString copy = folder + "/.a part.tvrprt.0000000a.old";
    const auto text = [](unsigned int id) { return CKestServerAdminApp::LoadString(id); };
    const auto box = [&](const QString& line) { return text(9763).arg(line); };
    const auto notLookedAt = [&](unsigned int why) {
        return box(text(9770).arg(file, copy, text(9771), text(why)));
    };
    using Look = std::function<void()>;
    struct Case
    {
        const char* name;
        // Whether the copy was whole and the file then written.
        bool touched;
        // The folder found on another device, file system and volume than
        // noted (a volume attached again, or another in its stead).
        bool movedVolume;
        // What the look meets at the folder: a look that goes wrong.
        Look look;
        // Puts something else at the copy's place.
        bool folderAtCopy;
        QString told;
        unsigned int type;
    };
    const std::vector<Case> cases = {
        {"a copy whole, its volume back under another device",
         true,
         true,
         {},
         false,
         box(text(9764).arg(file, copy)),
         MB_OK | MB_ICONWARNING},
        {"a copy cut short, another volume at its folder",
         false,
         true,
         {},
         false,
         box(text(9792).arg(file, copy, text(9772))),
         MB_OK | MB_ICONWARNING},
        {"a folder at the copy's place",
         true,
         false,
         {},
         true,
         text(9769).arg(box(text(9791).arg(file, copy, text(9771)))),
         MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING},
        {"a look killed", true, false, brokenlook::Killed, false, notLookedAt(9788), MB_OK | MB_ICONWARNING},
        {"a look that wrote too much", true, false, brokenlook::WritesTooMuch, false, notLookedAt(9789),
         MB_OK | MB_ICONWARNING},
        // Three bytes, then the look's one record.
        {"a look whose answer holds bytes not its own",
         true,
         false,
         brokenlook::WritesStrayBytes,
         false,
         box(text(9770).arg(file, copy, text(9771), text(9790).arg(text(10020).arg(0).arg(23)))),
         MB_OK | MB_ICONWARNING},
    };
    // The looks here end on their own: the bound is for a volume that never
    // answers.
    KeptCopyRecord::SetLookBound(600 * 1000);
    for (const Case& c : cases) {
        QDir(folder).removeRecursively();
        for (const QString& name : m_state.Entries())
            QFile::remove(m_state.Path() + "/" + name);
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile kept(copy);
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
            kept.write("kept content");
            KeptCopyRecord record;
            ASSERT_TRUE(record.Begin(KeptCopyRecord::Kind::OldContent, file, copy));
            if (c.touched) {
                ASSERT_TRUE(record.Touching());
            }
            record.Keep();
        }
        if (c.folderAtCopy) {
            ASSERT_TRUE(QFile::remove(copy) && QDir().mkdir(copy));
        }
        KeptCopyRecord::SetStatusLook([folder = QFile::encodeName(folder), c](
                                          const QByteArray& path, struct stat& status,
                                          KeptCopyRecord::VolumeSeen& volume, bool follow) {
            if (c.look && (path == folder || path.startsWith(folder + '/')))
                c.look();
            const int result = KeptCopyRecord::SystemStatus(path, status, volume, follow);
            if (c.movedVolume && path == folder) {
                ++status.st_dev;
                ++volume.fileSystem;
                volume.marks = {};
                std::strcpy(volume.marks.uuid, "another volume");
            }
            return result;
        });
        asked.clear();
        app.ReportInterruptedWrites();
        KeptCopyRecord::SetStatusLook({});
        ASSERT_EQ(asked.size(), 1) << c.name;
        EXPECT_EQ(asked[0].text, c.told) << c.name;
        EXPECT_EQ(asked[0].type, c.type) << c.name;
        // Nothing the copy holds is lost.
        if (!c.folderAtCopy) {
            EXPECT_EQ(FileBytes(copy), "kept content") << c.name;
        }
    }
    KeptCopyRecord::SetLookBound(KeptCopyRecord::kLookBoundMs);
}

class StartupAgainstVaultTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        pointSettingsAtVault();
    }
    void TearDown() override
    {
        // A window step that found nothing to act on would otherwise fire in
        // the next test and close its dialog.
        QCoreApplication::processEvents();
        VaultAppTest::TearDown();
    }

    // Logs in through the dialog, then closes whatever modal window follows.
    // Given shownServer, the server the login showed goes there, and a login
    // that shows none is left to be cancelled.
    void loginThenClose(QString* shownServer = nullptr)
    {
        m_modal.answerNext<kestLoginDialog>([this, shownServer](kestLoginDialog* login) {
            if (shownServer) {
                *shownServer = login->GetDlgItemText(1103);
                if (shownServer->isEmpty())
                    return;
            }
            login->GetDlgItemAs<QLineEdit>(1101)->setText("ann");
            login->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
            login->GetDlgItemAs<QPushButton>(1)->click();
            m_modal.answerNext(
                [this](QDialog* next) {
                    sheetSeen = qobject_cast<kestServerAdminPS*>(next) != nullptr;
                    next->reject();
                },
                {}, true);
        });
    }

    bool sheetSeen = false;
};

TEST_F(StartupAgainstVaultTest, LogsInReadsTheServerAndRunsTheSheetUntilItCloses)
{
    FolderApp start(EnglishResourceFolder());
    loginThenClose();
    EXPECT_FALSE(start.InitInstance());
    EXPECT_TRUE(start.m_bLoggedIn);
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(start.m_pSheet, nullptr);
    EXPECT_EQ(start.m_strServer, "127.0.0.1");
    EXPECT_EQ(start.m_nAdminPort, int(m_server.AdminPort()));
    EXPECT_TRUE(asked.isEmpty());
    SetKestApp(&app);
}

// A server given on the command line is the run's even when the settings
// cannot keep it: the login shows it, and the run works with it.
TEST_F(StartupAgainstVaultTest, AServerTheSettingsCannotKeepIsStillTheRunsServer)
{
    QFile file(m_dir.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("KEST_REGISTRY_USER", QFile::encodeName(m_dir.filePath("a file/user.json")));
    FolderApp start(EnglishResourceFolder());
    start.SetDefaultAdminVault("127.0.0.1");
    QString shown;
    loginThenClose(&shown);
    EXPECT_FALSE(start.InitInstance());
    EXPECT_EQ(shown, "127.0.0.1");
    EXPECT_TRUE(start.m_bLoggedIn);
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(start.m_strServer, "127.0.0.1");
    SetKestApp(&app);
}

TEST_F(StartupAgainstVaultTest, ServerWithoutAComputerNameEndsAfterTheLogin)
{
    TestVaultState::ServerInfo info = m_server.State().Info();
    info.ServerComputerName.clear();
    m_server.State().SetInfo(info);
    FolderApp start(EnglishResourceFolder());
    loginThenClose();
    EXPECT_FALSE(start.InitInstance());
    EXPECT_FALSE(sheetSeen);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(179));
    SetKestApp(&app);
}

TEST_F(StartupAgainstVaultTest, EveryCopyKeptForTheUserIsToldUntilTheBoxClosedAndTheCopiesStay)
{
    // Copies an earlier run left: the old content of a write in place, the
    // bulk check-in's original, a new copy put in place or not; one whose
    // copy is gone (removed after its write ended), and one whose folder is
    // missing (a volume not mounted). The folders are known to be on the
    // volumes noted, whatever marks this disk gives.
    const VolumesByDevice volumes;
    const QString folder = m_dir.filePath(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    using Kind = KeptCopyRecord::Kind;
    struct Left
    {
        Kind kind;
        QString file;
        QString copy;
        unsigned int line;
    };
    const QString unmounted = m_dir.filePath(QStringLiteral("not mounted")) + "/c part.tvrprt";
    const QList<Left> left = {
        {Kind::OldContent, folder + "/a part.tvrprt", folder + "/.a part.tvrprt.0000000a.old", 9764},
        {Kind::OldContent, folder + "/b drawing.tvrdrw", m_state.Path() + "/b drawing.tvrdrw.0000000b.old",
         9764},
        {Kind::Original, folder + "/d asm.tvrasm", folder + "/d asm (original).tvrasm", 9765},
        {Kind::NewCopy, folder + "/e part.tvrprt", folder + "/.e part.tvrprt.0000000e", 9767},
    };
    for (const Left& leftover : left) {
        QFile copy(leftover.copy);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("kept content");
    }
    const QString gone = folder + "/gone.tvrprt";
    for (const Left& leftover :
         left + QList<Left>{{Kind::OldContent, gone, gone + ".0000000c.old", 0},
                            {Kind::OldContent, unmounted, unmounted + ".0000000d.old", 9768}}) {
        KeptCopyRecord record;
        ASSERT_TRUE(record.Begin(leftover.kind, leftover.file, leftover.copy));
        ASSERT_TRUE(record.Touching());
        record.Keep();
    }
    // A copy that cannot be found is told with what its note says it holds.
    const QString missingLine = CKestServerAdminApp::LoadString(9768).arg(
        unmounted, unmounted + ".0000000d.old", CKestServerAdminApp::LoadString(9771));
    QStringList lines = {missingLine};
    for (const Left& leftover : left)
        lines << CKestServerAdminApp::LoadString(leftover.line).arg(leftover.file, leftover.copy);
    lines.sort();
    const QString expected = CKestServerAdminApp::LoadString(9769).arg(
        CKestServerAdminApp::LoadString(9763).arg(lines.join(QLatin1Char('\n'))));

    // A program ended while the box is up tells it again; so does a No to
    // forgetting the copy that cannot be found, and only that one; a Yes
    // lets it go.
    for (const int answer : {-1, int(IDNO), int(IDYES), 0}) {
        asked.clear();
        answers.clear();
        if (answer > 0)
            answers << answer;
        if (answer < 0) {
            // The box never closes: the program ends with the notes still
            // its own.
            const KeptCopyRecord::Found held = KeptCopyRecord::TakeLeftovers();
            EXPECT_EQ(held.Leftovers().size(), left.size() + 1);
            continue;
        }
        FolderApp start(EnglishResourceFolder());
        loginThenClose();
        EXPECT_FALSE(start.InitInstance());
        EXPECT_TRUE(sheetSeen);
        SetKestApp(&app);
        if (answer == 0) {
            EXPECT_TRUE(asked.isEmpty()) << "told again";
            continue;
        }
        ASSERT_EQ(asked.size(), 1);
        if (answer == IDYES) {
            EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(9769).arg(
                                         CKestServerAdminApp::LoadString(9763).arg(missingLine)));
            continue;
        }
        EXPECT_EQ(asked[0].text, expected);
        EXPECT_TRUE(asked[0].text.contains("The copy was to be: " + unmounted +
                                           ".0000000d.old, holding the file's old content, whole"));
        // Taken before the check-in wrote anything, the original is not
        // said to be from before a write that may not have come.
        EXPECT_FALSE(asked[0].text.contains("before a bulk check-in wrote"));
        EXPECT_EQ(asked[0].type, unsigned(MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING));
        EXPECT_FALSE(asked[0].text.contains(gone));
        std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
        // Shown once, so the box lays its text out as the user sees it; no
        // loop of its own runs, so no script need answer it.
        box->setWindowModality(Qt::NonModal);
        box->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(SaveScreenshot(box.get(), QStringLiteral("startup_kept_copies")).isEmpty());
    }
    // The copies are the user's to remove.
    for (const Left& leftover : left)
        EXPECT_TRUE(QFileInfo::exists(leftover.copy)) << leftover.copy.toStdString();
    EXPECT_EQ(m_state.Entries(), QStringList{QFileInfo(left[1].copy).fileName()});
}

TEST_F(StartupAgainstVaultTest, ACopyNotLookedAtIsToldWithWhyAndAgainAtTheNextStart)
{
    const QString share = m_dir.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(share));
    const QString file = share + "/a part.tvrprt";
    const QString copy = share + "/.a part.tvrprt.0000000a.old";
    {
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("kept content");
        KeptCopyRecord record;
        ASSERT_TRUE(record.Begin(KeptCopyRecord::Kind::OldContent, file, copy));
        ASSERT_TRUE(record.Touching());
        record.Keep();
    }
    // A start, logged in and ended at the sheet: the box it showed.
    const auto startAndTell = [this] {
        asked.clear();
        sheetSeen = false;
        FolderApp start(EnglishResourceFolder());
        loginThenClose();
        EXPECT_FALSE(start.InitInstance());
        EXPECT_TRUE(sheetSeen);
        SetKestApp(&app);
        return asked;
    };
    const auto notLookedAt = [&](const QString& why) {
        return CKestServerAdminApp::LoadString(9763).arg(CKestServerAdminApp::LoadString(9770).arg(
            file, copy, CKestServerAdminApp::LoadString(9771), why));
    };
    // The share's folder never answers: the start returns while the look
    // hangs, and the note is told as not looked at, with the bound, and
    // stays.
    {
        const HungStatusLook hung(share);
        const auto first = startAndTell();
        ASSERT_EQ(first.size(), 1);
        EXPECT_EQ(first[0].text, notLookedAt(CKestServerAdminApp::LoadString(9777).arg(0.001)));
        EXPECT_EQ(first[0].type, unsigned(MB_OK | MB_ICONWARNING));
    }
    // The copy cannot be read (a folder made unreadable): told with the
    // system's reason and the copy's name.
    KeptCopyRecord::SetStatusLook([hidden = QFile::encodeName(copy)](const QByteArray& path,
                                                                     struct stat& status,
                                                                     KeptCopyRecord::VolumeSeen& volume,
                                                                     bool follow) {
        if (path == hidden) {
            errno = EACCES;
            return -1;
        }
        return KeptCopyRecord::SystemStatus(path, status, volume, follow);
    });
    const auto refused = startAndTell();
    KeptCopyRecord::SetStatusLook({});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].text,
              notLookedAt(CKestServerAdminApp::LoadString(9778).arg(copy, "Permission denied")));
    // The share answers at the next start: the copy is found and told.
    const auto second = startAndTell();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].text, CKestServerAdminApp::LoadString(9763).arg(
                                  CKestServerAdminApp::LoadString(9764).arg(file, copy)));
    EXPECT_TRUE(m_state.Entries().isEmpty());
}

// The start-up from its first request to the sheet, told by the requests the
// test vault saw.
class StartupOrderTest : public StartupAgainstVaultTest
{
protected:
    void SetUp() override
    {
        StartupAgainstVaultTest::SetUp();
        start = std::make_unique<FolderApp>(EnglishResourceFolder());
        start->m_nServerStartPollMs = 5;
    }
    void TearDown() override
    {
        SetKestApp(&app);
        StartupAgainstVaultTest::TearDown();
    }

    // The user and password remembered for the default server.
    void remember(const QString& user, const QString& password)
    {
        app.m_strServer = "127.0.0.1";
        app.SetAdminUserName(user);
        app.SetAdminUserPassword(password);
    }

    // Answers the login dialog when it shows (an empty server keeps the
    // given one), then runs afterLogin; closes the sheet when it runs.
    void answerLogin(const QString& server = QString(), std::function<void()> afterLogin = {})
    {
        // Either may not come: the test says what it expects.
        m_modal.answerNext<kestLoginDialog>(
            [this, server, afterLogin](kestLoginDialog* login) {
                loginShown = true;
                settingsBeforeLogin = settingsRequests();
                login->GetDlgItemAs<QLineEdit>(1101)->setText("ann");
                login->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
                if (!server.isEmpty())
                    login->GetDlgItemAs<QLineEdit>(1103)->setText(server);
                if (onLogin)
                    onLogin(login);
                login->GetDlgItemAs<QPushButton>(1)->click();
                if (afterLogin)
                    afterLogin();
            },
            true);
        m_modal.answerNext<kestServerAdminPS>(
            [this](kestServerAdminPS* sheet) {
                sheetSeen = true;
                if (onSheet)
                    onSheet(sheet);
                sheet->reject();
            },
            true);
    }

    // Request-port requests, and admin requests, in the order they ran.
    QList<int> requests(TestVaultServer::Port port)
    {
        m_server.WaitForConnections(port, m_server.Accepted(port));
        QList<int> codes;
        for (const TestVaultRecord& record : m_server.Connections(port))
            codes.append(record.Header.Request);
        return codes;
    }
    // Request 29 so far: the connection tests and the login dialog's refresh.
    int settingsRequests() { return int(requests(TestVaultServer::Port::Request).count(29)); }
    // Requests of the port in any order: a connection is recorded when it
    // ends, and the server may notice one's end after the next one's.
    QList<int> sortedRequests(TestVaultServer::Port port)
    {
        QList<int> codes = requests(port);
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    void connect(QTimer* timer, std::function<void()> tick)
    {
        QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
    }

    std::unique_ptr<FolderApp> start;
    bool loginShown = false;
    int settingsBeforeLogin = 0;
    std::function<void(kestLoginDialog*)> onLogin;
    std::function<void(kestServerAdminPS*)> onSheet;

private:
};

TEST_F(StartupOrderTest, HowOftenTheConnectionIsTestedFollowsTheRememberedLogin)
{
    struct Case
    {
        const char* name;
        bool rememberUser;
        QString typedServer;
        int before; // connection tests (request 29) before the login dialog
        int after;  // and after it
    } cases[] = {
        {"no remembered user: one test after the dialog", false, QString(), 0, 1},
        {"remembered user, same server: one test before", true, QString(), 1, 0},
        {"remembered user, server changed: a second test", true, QStringLiteral("localhost"), 1, 1},
    };
    for (const Case& c : cases) {
        const int earlier = settingsRequests();
        app.SetDefaultAdminVault("127.0.0.1");
        remember(c.rememberUser ? QStringLiteral("ann") : QString(), QString());
        start = std::make_unique<FolderApp>(EnglishResourceFolder());
        sheetSeen = loginShown = false;
        answerLogin(c.typedServer);
        EXPECT_FALSE(start->InitInstance()) << c.name;
        EXPECT_TRUE(loginShown) << c.name;
        EXPECT_TRUE(sheetSeen) << c.name;
        // The dialog itself refreshes the settings once when OK is pressed.
        EXPECT_EQ(settingsBeforeLogin - earlier, c.before) << c.name;
        EXPECT_EQ(settingsRequests() - settingsBeforeLogin - 1, c.after) << c.name;
        EXPECT_TRUE(start->updates.isEmpty()) << c.name;
        for (const MessageBoxRequest& box : asked)
            ADD_FAILURE() << c.name << ": " << box.text.toStdString();
        asked.clear();
    }
}

TEST_F(StartupOrderTest, AfterTheLoginTheServerIsReadAndTheSheetsResourcesAreBuilt)
{
    remember("ann", "pw");
    // A toolbox folder without its project: the bulk load must know it while the sheet runs.
    ASSERT_TRUE(kestServerPathMap::SetMapping("D:", m_dir.path()));
    MakeToolboxDataFolder(m_dir.path());
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.ToolboxFolders = {"D:\\Toolbox"};
    settings.ToolboxProjects = {};
    m_server.State().SetGlobalSettings(settings);
    QStringList toolboxWhileRunning;
    onSheet = [&](kestServerAdminPS*) { toolboxWhileRunning = start->m_toolboxDataFolders; };
    answerLogin();
    EXPECT_FALSE(start->InitInstance());
    ASSERT_TRUE(sheetSeen);
    EXPECT_EQ(toolboxWhileRunning, QStringList{"d:\\toolbox"});
    EXPECT_EQ(sortedRequests(TestVaultServer::Port::Admin), QList<int>({1001, 1027, 1035, 1063}));

    // The file images with their free slots, and the fixed CAD images.
    EXPECT_GT(start->m_nFirstFileImage, 54);
    EXPECT_EQ(start->m_nLastSlotImage, start->m_nFirstFileImage + 54);
    ASSERT_NE(start->m_pIconStore, nullptr);
    EXPECT_EQ(start->m_pIconStore->GetIndex(".TVRPRT"), 25);
    EXPECT_EQ(start->m_pIconStore->GetIndex(".exe"), 29);
    EXPECT_EQ(start->m_pIconStore->GetIndex(".dxf"), 40);

    // Menu 107 without 40017; in menu 110 the later items took over the
    // commands of the dropped ones and kept their texts.
    EXPECT_EQ(start->m_menus[0].FindCommand(40017), nullptr);
    EXPECT_NE(start->m_menus[0].FindCommand(40046), nullptr);
    const CMenu& menu110 = start->m_menus[5];
    for (unsigned int gone : {40020u, 40092u, 40093u})
        EXPECT_EQ(menu110.FindCommand(gone), nullptr) << gone;
    ASSERT_NE(menu110.FindCommand(40050), nullptr);
    EXPECT_EQ(menu110.FindCommand(40050)->text(), "Compare with Vault Copy");
    EXPECT_EQ(menu110.FindCommand(40058)->text(), "Refresh Vault States");
    EXPECT_NE(start->HeaderMenu().FindCommand(40051), nullptr);
    // The sheet's own menus go with it.
    EXPECT_FALSE(start->m_menu131.IsLoaded());
    EXPECT_FALSE(start->m_imageList2.IsCreated());

    EXPECT_FALSE(start->m_bitmap118.isNull());
    EXPECT_FALSE(start->m_bitmap168.isNull());
    EXPECT_EQ(start->m_vaultRootItem.Kind(), CKestServerAdminApp::kVaultRootId);
    EXPECT_EQ(start->m_vaultRootItem.State1(), 1);
    EXPECT_EQ(start->m_secondRootItem.Kind(), CKestServerAdminApp::kSecondRootId);
    EXPECT_EQ(start->m_secondRootItem.Name(), CKestServerAdminApp::LoadString(356));
    EXPECT_TRUE(start->m_secondRootItem.LocalText().isEmpty());
}

TEST_F(StartupOrderTest, ShortCadExtensionsCountOnlyWhenTheVaultSaysSo)
{
    remember("ann", "pw");
    for (int recognize : {0, 1}) {
        TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
        settings.RecognizeShortExtensionsAsQV = recognize;
        m_server.State().SetGlobalSettings(settings);
        start = std::make_unique<FolderApp>(EnglishResourceFolder());
        answerLogin();
        EXPECT_FALSE(start->InitInstance());
        ASSERT_NE(start->m_pIconStore, nullptr);
        for (const auto& [extension, image] : {std::pair{".asm", 24}, {".prt", 25}, {".drw", 26}, {".lfp", 27},
                                               {".drt", 28}})
            EXPECT_EQ(start->m_pIconStore->GetIndex(extension), recognize ? image : -1) << extension;
        EXPECT_EQ(start->m_pIconStore->GetIndex(".asmdot"), 24);
    }
}

TEST_F(StartupOrderTest, AStartingServerIsAskedUntilItIsReady)
{
    remember("ann", "pw");
    // The connection test finds the server starting; by the time the login
    // is through it still is, for three more questions.
    m_server.State().InjectError(29, 900, 1);
    answerLogin(QString(), [this] { m_server.State().SetStarting(true, 3); });
    EXPECT_FALSE(start->InitInstance());
    EXPECT_TRUE(sheetSeen);
    const QList<int> codes = requests(TestVaultServer::Port::Request);
    EXPECT_EQ(codes.count(118), 3);
    EXPECT_TRUE(requests(TestVaultServer::Port::Admin).contains(1001));
}

TEST_F(StartupOrderTest, CancellingTheWaitGoesOnToTheServerInformation)
{
    remember("ann", "pw");
    m_server.State().InjectError(29, 900, 1);
    // The status question fails, so the server is never reported ready.
    m_server.State().InjectError(118, 5);
    int polls = 0;
    QTimer cancel;
    connect(&cancel, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* starting = qobject_cast<kestServerStartingDialog*>(w); starting && starting->isVisible())
                if (++polls == 3)
                    starting->GetDlgItemAs<QPushButton>(2)->click();
    });
    cancel.start(5);
    answerLogin();
    EXPECT_FALSE(start->InitInstance());
    cancel.stop();
    EXPECT_GE(polls, 3);
    EXPECT_TRUE(sheetSeen);
    EXPECT_GE(requests(TestVaultServer::Port::Request).count(118), 1);
    EXPECT_TRUE(requests(TestVaultServer::Port::Admin).contains(1001));
}

TEST_F(StartupOrderTest, ClientUpdateRepliesReachTheUpdate)
{
    struct Case
    {
        int reply;
        bool updaterStarts;
        bool loginShown;
        QList<std::pair<int, int>> updates;
    } cases[] = {
        // The updater started: the program ends before the login.
        {42, true, false, {{1, 1}}},
        {43, true, false, {{1, 2}}},
        // Not started: the login goes on, the server refuses it the same way,
        // and the dialog's offer ends the program.
        {43, false, true, {{1, 2}, {0, 2}}},
    };
    remember("ann", "pw");
    for (const Case& c : cases) {
        m_server.State().SetRequiredUpdate(c.reply);
        start = std::make_unique<FolderApp>(EnglishResourceFolder());
        start->updaterStarts = c.updaterStarts;
        loginShown = sheetSeen = false;
        // A login the update leaves open is given up.
        answerLogin();
        EXPECT_FALSE(start->InitInstance()) << c.reply;
        EXPECT_EQ(loginShown, c.loginShown) << c.reply;
        EXPECT_FALSE(sheetSeen) << c.reply;
        EXPECT_EQ(start->updates, c.updates) << c.reply;
        QCoreApplication::processEvents();
    }
}

// The start-up with the real client update: the about dialog makes the offer
// for reply 42 and makes none for reply 43.
TEST_F(StartupAgainstVaultTest, UpdateRepliesOpenTheAboutDialogThatOffersOrNot)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray previousTemp = qgetenv("TEMP");
    qputenv("TEMP", temp.path().toUtf8());
    m_server.State().Files().SetUpdater("updater");
    // Saved in a folder of this user's own below the temp folder.
    const QString updater = temp.filePath(QStringLiteral("kestBrenlow-%1/kestUpdater.exe").arg(::geteuid()));
    app.m_strServer = "127.0.0.1";
    app.SetAdminUserName("ann");
    app.SetAdminUserPassword("pw");
    const QString offered = CKestServerAdminApp::LoadString(482);
    const QString blocked = CKestServerAdminApp::LoadString(484);
    const QString caption = CKestServerAdminApp::LoadString(483);
    struct Case
    {
        int reply;
        // Status text and whether the update caption shows, per about dialog.
        QList<std::pair<QString, bool>> abouts;
        bool loginShown;
        bool saved;
    } cases[] = {
        {42, {{offered, true}}, false, true},
        // Nothing offered: the login goes on, the server refuses it the same
        // way, the about dialog comes once more and the program ends.
        {43, {{blocked, true}, {blocked, false}}, true, false},
    };
    for (const Case& c : cases) {
        m_server.State().SetRequiredUpdate(c.reply);
        QFile::remove(updater);
        asked.clear();
        FolderApp start(EnglishResourceFolder());
        start.useRealUpdate = true;
        QList<std::pair<QString, bool>> abouts;
        bool loginShown = false;
        bool busy = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (busy)
                return;
            busy = true;
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* about = qobject_cast<kestAboutDialog*>(modal)) {
                abouts.append({about->GetDlgItemText(1425), about->windowTitle() == caption});
                auto* update = about->GetDlgItemAs<QPushButton>(1068);
                if (update->isEnabled())
                    update->click();
                else
                    about->reject();
            } else if (auto* login = qobject_cast<kestLoginDialog*>(modal)) {
                // Once only: a login that stays open is given up.
                if (loginShown)
                    login->reject();
                else
                    login->GetDlgItemAs<QPushButton>(1)->click();
                loginShown = true;
            }
            busy = false;
        });
        watch.start(5);
        EXPECT_FALSE(start.InitInstance()) << c.reply;
        watch.stop();
        EXPECT_EQ(abouts, c.abouts) << c.reply;
        EXPECT_EQ(loginShown, c.loginShown) << c.reply;
        EXPECT_EQ(QFileInfo::exists(updater), c.saved) << c.reply;
        if (c.saved) {
            EXPECT_EQ(QFileInfo(QFileInfo(updater).path()).permissions() & 0x0077, 0) << "private folder";
        }
        EXPECT_EQ(asked.size(), c.saved ? 1 : 0) << c.reply;
        SetKestApp(&app);
    }
    if (previousTemp.isNull())
        qunsetenv("TEMP");
    else
        qputenv("TEMP", previousTemp);
}

// The help viewer answers the program through its reply channel, whichever
// window asked: help asked before the sheet runs is answered too.
TEST_F(StartupOrderTest, TheViewersRepliesToHelpAskedBeforeTheSheetReachTheApplication)
{
    remember("ann", "pw");
    // The About box of the login as the program opens it.
    start->useRealUpdate = true;
    RecordingHelpOpener opener;
    start->SetHelpOpener(&opener);
    constexpr quint32 kViewerWindow = 0x4711;
    QList<bool> delivered;
    // A viewer that answers each request at once: show the request's topic
    // locally, web help staying on.
    start->SetWebHelpViewer([&](unsigned int, int context, const QString&, int, const QString&) {
        QByteArray reply(helpViewerLauncher_c::kRecordSize, '\0');
        qToLittleEndian<qint32>(context - 0x10000, reply.data() + 1092);
        qToLittleEndian<quint32>(kViewerWindow, reply.data() + 1096);
        qToLittleEndian<qint32>(0, reply.data() + 1100);
        delivered.append(SendCopyData(helpViewerLauncher_c::ReplySocketPath(),
                                      {helpViewerLauncher_c::kRecordKind, kViewerWindow, reply}));
        return true;
    });
    // Presses F1 in the window and waits until the reply has opened help,
    // unless nobody took the reply.
    const auto askHelp = [&](QWidget* window) {
        const qsizetype before = opener.run.size();
        QTest::keyClick(window, Qt::Key_F1);
        QElapsedTimer waited;
        waited.start();
        while (opener.run.size() == before && !delivered.isEmpty() && delivered.last() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    onLogin = [&](kestLoginDialog* login) {
        askHelp(login);
        // The About box opened from the login.
        m_modal.answerNext<kestAboutDialog>([&](kestAboutDialog* about) {
            askHelp(about);
            about->reject();
        });
        login->GetDlgItemAs<QPushButton>(1070)->click();
    };
    answerLogin();
    EXPECT_FALSE(start->InitInstance());
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(delivered, QList<bool>({true, true}));
    ASSERT_EQ(opener.run.size(), 2);
    EXPECT_EQ(opener.run[0], kestHelpOpener::CommandFor(start->m_strHelpFilePath, 0x10000 + kestLoginDialog::IDD));
    EXPECT_EQ(opener.run[1], kestHelpOpener::CommandFor(start->m_strHelpFilePath, 0x10000 + kestAboutDialog::kHelpId));
    EXPECT_EQ(start->m_bUseWebHelp, 1);
}

TEST_F(StartupOrderTest, APendingReportIsFetchedAndHandedToTheMailer)
{
    QList<std::pair<QString, QString>> sent;
    const ServerReportSender before = SetServerReportSender([&](const QString& to, const QString& text) {
        sent.append({to, text});
        return true;
    });
    ASSERT_EQ(start->m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
    // Windows-1252 bytes: "Caf\xe9 \x80" is "Café €".
    m_server.State().SetEmailReport(QByteArray("Caf\xe9 \x80", 6));
    start->SendPendingServerReport();
    m_server.State().SetEmailReport(QByteArray());
    start->SendPendingServerReport();
    SetServerReportSender(before);

    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, GetServerReportRecipient());
    EXPECT_EQ(sent[0].second, QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"));
}

TEST_F(StartupOrderTest, PicturesOfTheLoginAndTheSheetAreKept)
{
    remember("ann", "pw");
    QString loginPicture, sheetPicture;
    onLogin = [&](kestLoginDialog* login) { loginPicture = SaveScreenshot(login, "login"); };
    onSheet = [&](kestServerAdminPS* sheet) { sheetPicture = SaveScreenshot(sheet, "sheet"); };
    answerLogin();
    EXPECT_FALSE(start->InitInstance());
    for (const QString& picture : {loginPicture, sheetPicture}) {
        ASSERT_FALSE(picture.isEmpty());
        const QPixmap saved(picture);
        EXPECT_GT(saved.width(), 100) << picture.toStdString();
        EXPECT_GT(saved.height(), 50) << picture.toStdString();
    }
}

TEST_F(StartupOrderTest, ASilentServerIsContactedBehindAWindowShownAtOnceWhoseCancelGoesOnToTheLogin)
{
    remember("ann", "pw");
    const int timeout = Socket::ExchangeTimeout();
    Socket::SetExchangeTimeout(60000);
    TestVaultFault silent = TestVaultFault::stall();
    silent.connections = 1;
    m_server.SetFault(TestVaultServer::Port::Request, silent);
    start = std::make_unique<FolderApp>(EnglishResourceFolder());
    bool contacting = false;
    QTimer tick;
    connect(&tick, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* window = qobject_cast<kestContactingServerDialog*>(modal)) {
            // Nothing but this window is up while the server keeps silent.
            if (!contacting)
                SaveScreenshot(window, "startup_contacting");
            contacting = true;
            window->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        } else if (auto* login = qobject_cast<kestLoginDialog*>(modal)) {
            loginShown = true;
            login->reject();
        }
    });
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(start->InitInstance());
    // Cancel ended it, not the server's silence (a minute).
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(contacting);
    EXPECT_TRUE(loginShown);
    EXPECT_TRUE(asked.isEmpty());
    Socket::SetExchangeTimeout(timeout);
}
