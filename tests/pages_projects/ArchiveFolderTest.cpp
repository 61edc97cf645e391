/*
 * Tests for the archive folder field of the project settings page, run against the fixture's test
 * vault server with drive D: mapped onto a temporary folder. They check the folder text's form,
 * probing of mapped folders, the message for a refused folder, and how the page changes when the
 * server's place is remote or unknown or its description is refused. They also cover the Browse
 * button and what happens when a folder never answers. Each test opens the page through the base
 * fixture, acts through its controls, then checks the fixture's recorded texts, requests and
 * server state.
 */
#include "ProjectPageFixture.h"

#include "platform/ShellLook.h"
#include "platform/ui/WidgetMessageBox.h"
#include "support/CancelOnShow.h"
#include "support/EventLoopGap.h"
#include "support/FolderBrowserScript.h"
#include "support/StuckFolder.h"
#include "testvault/TestVaultSeed.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

#include <optional>

class ArchiveFolderTest : public ProjectPageTest
{
protected:
    // The base SetUp runs first so the server and application exist. D: is then mapped onto
    // m_disk, which is seeded with one folder, "Existing", and one empty file, "plain.txt";
    // MappedFoldersAreProbedAndLeftClean expects exactly these two entries, so seeding more here
    // changes that test.
    void SetUp() override
    {
        ProjectPageTest::SetUp();
        ASSERT_TRUE(m_disk.isValid());
        ASSERT_TRUE(kestServerPathMap::SetMapping("D:", m_disk.path()));
        QDir(m_disk.path()).mkdir("Existing");
        // Opening write-only creates the empty file, and it is closed when the QFile leaves scope;
        // the file lets a probe meet a file where a folder is expected.
        QFile file(m_disk.filePath("plain.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Only the computer name is changed; the other server info fields are read back and written
    // unchanged. Tests call this before opening a page so that the page reads the new name.
    void setComputerName(const QString& name)
    {
        TestVaultState::ServerInfo info = m_server.State().Info();
        info.ServerComputerName = name;
        m_server.State().SetInfo(info);
    }
    // Lists m_disk's top-level entries without "." and "..", so a probe that left anything behind
    // changes the result.
    QStringList diskEntries() const
    {
        return QDir(m_disk.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

    // Removed with its contents when the fixture is destroyed; SetUp asserts it was created.
    QTemporaryDir m_disk;
};

// With probing off (second argument false), only the text's form decides: empty text, a bare
// drive, a drive path, a UNC path and even a bare "\\\\" pass, while a missing colon, a digit
// drive, a Unix path, a rooted path without a drive and a non-ASCII drive letter fail.
TEST_F(ArchiveFolderTest, FolderTextsMustBeDriveOrNetworkPaths)
{
    struct Case
    {
        const char* folder;
        bool valid;
    } const cases[] = {
        {"", true},        {"D:", true},          {"d:\\Archive", true},  {"\\\\host\\share", true},
        {"\\\\", true},    {"D", false},          {"9:\\Archive", false}, {"/srv/archive", false},
        {"\\x\\y", false}, {"D\\Archive", false}, {"é:\\x", false},
    };
    // The text is converted from UTF-8 so that "é" reaches the check as a single character.
    for (const Case& c : cases)
        EXPECT_EQ(kestProjectSettingsPP::ValidateVaultFolder(QString::fromUtf8(c.folder), false), c.valid)
            << c.folder;
}

// With probing on, a folder under a mapped drive is checked on disk and anything made to check it
// is removed again. Drives with no mapping, and network paths, are accepted without being looked
// at.
TEST_F(ArchiveFolderTest, MappedFoldersAreProbedAndLeftClean)
{
    struct Case
    {
        const char* folder;
        bool valid;
    } const cases[] = {
        {"D:\\New", true},           // made and removed again
        {"D:\\Missing\\New", false}, // only the last component is made
        {"D:\\plain.txt", false},    // a file, not a folder
        {"D:\\Existing", true},
        {"E:\\Anywhere", true}, // unmapped: treated as remote, never looked at
        {"\\\\elsewhere\\share", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestProjectSettingsPP::ValidateVaultFolder(c.folder, true), c.valid) << c.folder;
        // Checked after every case, so a probe that leaves a folder behind fails at the case that
        // made it.
        EXPECT_EQ(diskEntries(), (QStringList{"Existing", "plain.txt"})) << c.folder;
    }
}

TEST_F(ArchiveFolderTest, ARefusedFolderReportsItsTextLocallyAndRemotely)
{
    // The first name is this machine's upper-cased, so the page must compare names ignoring case
    // to count the server as local; "elsewhere" makes it remote.
    for (const QString& computer : {QSysInfo::machineHostName().toUpper(), QStringLiteral("elsewhere")}) {
        setComputerName(computer);
        kestProjectSettingsPP& page = openPage();
        const bool local = computer != "elsewhere";
        // The server's name compares without regard to case.
        EXPECT_EQ(page.IsServerOnThisComputerFlag(), local);
        // Locally the missing parent is found; remotely only the syntax counts.
        const QString folder = local ? QStringLiteral("D:\\Missing\\New") : QStringLiteral("\\Single");
        edit(kestProjectSettingsPP::kFolderEdit)->setText(folder);
        EXPECT_FALSE(page.SaveProjectSettings());
        // One message with the refused text formatted in, one request sent, and the page stays
        // modified so that the edit is not lost.
        EXPECT_EQ(texts(), QStringList{FormatString(str(411), folder)});
        EXPECT_EQ(requests(), QList<int>{1034});
        EXPECT_TRUE(page.IsModified());
    }
}

TEST_F(ArchiveFolderTest, ARemoteServerHasNoBrowseButtonAndAWiderFolderEdit)
{
    // The local page is opened and shown first so its folder edit width gives the baseline for the
    // remote one.
    kestProjectSettingsPP& local = openPage();
    local.show();
    const int localWidth = edit(kestProjectSettingsPP::kFolderEdit)->width();
    EXPECT_TRUE(button(kestProjectSettingsPP::kBrowseButton)->isVisible());

    setComputerName("elsewhere");
    kestProjectSettingsPP& remote = openPage();
    remote.show();
    EXPECT_FALSE(button(kestProjectSettingsPP::kBrowseButton)->isVisible());
    EXPECT_GE(edit(kestProjectSettingsPP::kFolderEdit)->width(),
              localWidth + kestProjectSettingsPP::kFolderWidening);

    // Without the server's description the server counts as another
    // computer: only browsing for the folder is lost, the rest of the page
    // is the vault's and works, and Read again asks once more.
    kestProjectCommandOpeners& openers = ProjectCommandOpeners();
    // The command openers are replaced by stubs returning 0 before the next page is built.
    openers.CopyPermissions = [](const QString&, int, const kestProjects*, kestCopyPermissionsChoice&) { return 0; };
    openers.DeleteRev = openers.BulkLoad = openers.CopyProject = [](const QString&) { return 0; };
    // Request 1001 now fails with code 13, and the computer name is set back to this machine, so
    // that after the error is cleared, Read again finds the server local.
    m_server.State().InjectError(1001, 13);
    setComputerName(QSysInfo::machineHostName());
    asked.clear();
    // The page is built here rather than through openPage, with asked cleared first, so that
    // exactly the messages of this first activation are counted.
    m_page = std::make_unique<kestProjectSettingsPP>();
    ASSERT_TRUE(m_page->Create());
    m_page->resize(900, 600);
    m_page->OnSetActive();
    kestProjectSettingsPP& unknown = *m_page;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(9433));
    {
        // The recorded message is turned into a real box only to be shown and screenshotted; the
        // unique_ptr deletes it at the end of the block.
        std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
        box->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(SaveScreenshot(box.get(), QStringLiteral("ServerInfoUnreadMessage")).isEmpty());
    }
    selectProject("Alpha");
    EXPECT_FALSE(unknown.IsOffline());
    EXPECT_FALSE(unknown.IsServerOnThisComputerFlag());
    EXPECT_TRUE(button(kestProjectSettingsPP::kBrowseButton)->isHidden());
    // Only the browse button is listed as unavailable; the loop below checks that the vault's
    // controls stay enabled.
    EXPECT_EQ(unknown.UnavailableControls(), QList<int>{kestProjectSettingsPP::kBrowseButton});
    for (int id : {kestProjectSettingsPP::kCreateButton, kestProjectSettingsPP::kDeleteButton,
                   kestProjectSettingsPP::kBulkLoadButton, kestProjectSettingsPP::kCopyProjectButton,
                   kestProjectSettingsPP::kCopyPermissionsButton, kestProjectSettingsPP::kDeleteRevButton,
                   kestProjectSettingsPP::kAccessTable, kestProjectSettingsPP::kDescriptionEdit,
                   kestProjectSettingsPP::kFolderEdit})
        EXPECT_TRUE(unknown.GetDlgItem(id)->isEnabled()) << id;
    unknown.show();
    SaveScreenshot(&unknown, QStringLiteral("project_settings_page_server_place_unknown"));
    // A folder a local probe would refuse is judged by its form and saved.
    asked.clear();
    edit(kestProjectSettingsPP::kFolderEdit)->setText("D:\\Missing\\New");
    EXPECT_TRUE(unknown.SaveProjectSettings());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(m_server.State().GlobalSettings().ArchiveDirectory, "D:\\Missing\\New");

    // Once the injected error is cleared, Read again reads the description anew, finds the server
    // on this machine and brings Browse back.
    m_server.State().ClearInjectedErrors();
    unknown.OnCmdMsg(kestAdminPageBase::kReadAgainButtonId);
    EXPECT_FALSE(unknown.IsOffline());
    EXPECT_TRUE(unknown.IsServerOnThisComputerFlag());
    EXPECT_TRUE(button(kestProjectSettingsPP::kBrowseButton)->isVisible());
    EXPECT_TRUE(button(kestProjectSettingsPP::kBrowseButton)->isEnabled());
    EXPECT_TRUE(unknown.UnavailableControls().isEmpty());
}

// The server refuses its description: the page says so once, whatever
// reads the page again afterwards, and its banner names what the page
// cannot do, since the one control concerned is hidden rather than greyed.
// Read again asks anew, and so does another page.
TEST_F(ArchiveFolderTest, ARefusedServerDescriptionIsToldOncePerPage)
{
    // The injected error stays for the whole test, so every read of the description fails.
    m_server.State().InjectError(1001, 13);
    // Each call makes a fresh page, so the one-message-per-page rule starts over; it clears
    // requests and asked itself as well as in the loop.
    const auto build = [&] {
        clearRequests();
        asked.clear();
        m_page = std::make_unique<kestProjectSettingsPP>();
        ASSERT_TRUE(m_page->Create());
        m_page->resize(900, 600);
        m_page->OnSetActive();
    };
    const struct
    {
        const char* name;
        std::function<void()> act;
        // Expected count both of request 1001 sent and of messages shown during this step: one per
        // new page or Read again, none otherwise.
        int asks;
    } loads[] = {
        {"the first load", build, 1},
        {"a project clicked", [&] { selectProject("Beta"); }, 0},
        {"another project clicked", [&] { selectProject("Alpha"); }, 0},
        {"Save",
         [&] {
             edit(kestProjectSettingsPP::kDescriptionEdit)->setText("Alpha words");
             press(kestProjectSettingsPP::kSaveButton);
         },
         0},
        {"a return to the page", [&] { m_page->OnSetActive(); }, 0},
        {"Read again", [&] { press(kestAdminPageBase::kReadAgainButtonId); }, 1},
        {"another page", build, 1},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        clearRequests();
        asked.clear();
        load.act();
        kestProjectSettingsPP& page = *m_page;
        EXPECT_EQ(requests().count(1001), load.asks);
        EXPECT_EQ(texts(), QStringList(load.asks, str(9433)));
        EXPECT_FALSE(page.IsOffline());
        EXPECT_TRUE(button(kestProjectSettingsPP::kBrowseButton)->isHidden());
        // Checked after every step, so no later action may drop the hidden button from the
        // banner's reason.
        EXPECT_EQ(page.UnavailableControls(), QList<int>{kestProjectSettingsPP::kBrowseButton});
        auto* banner = page.findChild<QLabel*>(QString::number(kestAdminPageBase::kOfflineBannerId));
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->isVisibleTo(&page));
        EXPECT_EQ(banner->text(), str(9433));
    }
    // The save step wrote the description even though the description read kept failing.
    TestVaultState::Project alpha;
    ASSERT_TRUE(m_server.State().FindProject("Alpha", &alpha));
    EXPECT_EQ(alpha.Info.Description, "Alpha words");
}

// With the server's description and the groups both missing, the banner
// keeps why the browse button is gone beside what the greyed table means.
TEST_F(ArchiveFolderTest, TheBannerKeepsTheReasonOfEachMissingRead)
{
    m_server.State().InjectError(1001, 13);
    // Both reads fail: the banner holds both reasons, joined by a newline in the order checked
    // below.
    m_server.State().InjectError(1003, 13);
    kestProjectSettingsPP& page = openPage();
    EXPECT_FALSE(page.IsOffline());
    EXPECT_TRUE(button(kestProjectSettingsPP::kBrowseButton)->isHidden());
    EXPECT_FALSE(table()->isEnabled());
    auto* banner = page.findChild<QLabel*>(QString::number(kestAdminPageBase::kOfflineBannerId));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(&page));
    EXPECT_EQ(banner->text(), str(9433) + "\n" + str(9430));
    page.show();
    SaveScreenshot(&page, QStringLiteral("project_settings_page_two_reads_missing"));
}

TEST_F(ArchiveFolderTest, BrowseOffersMappedFoldersOnly)
{
    struct Case
    {
        const char* name;
        kestFolderChoice choice;
        QString folderAfter;
        QStringList shown;
    };
    // QTemporaryDir is made under the temp path by default, so this is m_disk's parent and lies
    // outside the D: mapping.
    const QString outside = QDir::tempPath();
    // A plain name that leads into a folder whose name holds a backslash:
    // the refusal names that folder, not the link.
    ASSERT_TRUE(QDir(m_disk.path()).mkpath("Odd\\name/inner"));
    // A symbolic link with a plain name that resolves into the folder whose name holds a
    // backslash.
    ASSERT_TRUE(QFile::link(m_disk.filePath("Odd\\name/inner"), m_disk.filePath("plainlink")));
    // The canonical path is used because the message names the folder the link resolves to, and
    // the temp path itself may lie behind links.
    const QString oddFolder = QFileInfo(m_disk.path()).canonicalFilePath() + "/Odd\\name";
    // Each case gives the picker's answer (accepted flag and path), the folder text expected
    // afterwards and the messages expected; a refused or cancelled choice leaves "D:\\".
    const Case cases[] = {
        {"inside the mapping", {true, m_disk.filePath("Existing")}, "D:\\Existing", {}},
        {"outside every mapping", {true, outside}, "D:\\", {FormatString(str(411), outside)}},
        {"a name holding a backslash", {true, m_disk.filePath("Lib\\..\\..\\x")}, "D:\\",
         {str(9741).arg(m_disk.filePath("Lib\\..\\..\\x"))}},
        {"a link into a folder whose name holds one", {true, m_disk.filePath("plainlink")}, "D:\\",
         {str(9741).arg(oddFolder)}},
        {"cancelled", {false, QString()}, "D:\\", {}},
    };
    // Each case gets a fresh page with the text "D:\\" and no modification, so any change seen
    // afterwards comes from Browse alone.
    for (const Case& c : cases) {
        kestProjectSettingsPP& page = openPage();
        edit(kestProjectSettingsPP::kFolderEdit)->setText("D:\\");
        page.SetPageModified(false);
        QString start;
        SetFolderPicker([&](QWidget*, const QString& from, const QString&, bool) {
            start = from;
            return c.choice;
        });
        press(kestProjectSettingsPP::kBrowseButton);
        EXPECT_EQ(QDir(start), QDir(m_disk.path())) << c.name;
        EXPECT_EQ(edit(kestProjectSettingsPP::kFolderEdit)->text(), c.folderAfter) << c.name;
        EXPECT_EQ(texts(), c.shown) << c.name;
        // The page is modified exactly when the folder text changed, so a refusal or a cancel
        // leaves it clean.
        EXPECT_EQ(page.IsModified(), c.folderAfter != "D:\\") << c.name;
    }
}

TEST_F(ArchiveFolderTest, TheDemoVaultSavesWithItsArchiveDriveMapped)
{
    // The demo seed replaces the vault's state; the connection is then re-initialised against the
    // seeded administrator and must return 1.
    TestVaultSeed::Demo(m_server.State());
    // The demo's administrator.
    ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "admin", "admin", 3), 1);
    // "Vault" is made so that only the last component, "Archive", is missing, which mapped probing
    // accepts.
    QDir(m_disk.path()).mkdir("Vault");
    // No project name is given, and the assertion checks that the page still selected one.
    kestProjectSettingsPP& page = openPage(QString());
    ASSERT_FALSE(page.GetProjectName().isEmpty());
    EXPECT_EQ(edit(kestProjectSettingsPP::kFolderEdit)->text(), "D:\\Vault\\Archive");
    edit(kestProjectSettingsPP::kDescriptionEdit)->setText("Demo words");
    EXPECT_TRUE(page.SaveProjectSettings());
    // On failure, the shown texts are joined into the failure output.
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
}

TEST_F(ArchiveFolderTest, BrowseBesideAFolderThatNeverAnswersKeepsThePageRunningAndItsWaitEndsWithCancel)
{
    // The archive folder's every look never returns: the browser's look at
    // it, the start folder, waits with the page running until Cancel, and
    // the browser then opens at the desktop.
    const TestShellLayout layout(m_disk.path());
    ASSERT_TRUE(QDir(m_disk.path()).mkpath("Stuck"));
    // Every look at "Stuck" now never returns until the hang is released after browsing.
    ShellLook::HangAt(QFile::encodeName(m_disk.filePath("Stuck")));
    kestProjectSettingsPP& page = openPage();
    edit(kestProjectSettingsPP::kFolderEdit)->setText("D:\\Stuck");
    page.SetPageModified(false);
    // The helper presses Browse and cancels each wait whose text names the stuck folder, recording
    // whether the page kept running, how many waits were cancelled and where the browser opened.
    const BrowsedCancellingEachWait browsed =
        BrowseCancellingEachWait(m_modal, str(9420).arg(m_disk.filePath("Stuck")),
                                 [this] { press(kestProjectSettingsPP::kBrowseButton); });
    ShellLook::HangAt(QByteArray());
    EXPECT_TRUE(browsed.held);
    EXPECT_EQ(browsed.cancelled, 1);
    EXPECT_EQ(browsed.selected, m_disk.filePath("Desktop"));
    EXPECT_EQ(edit(kestProjectSettingsPP::kFolderEdit)->text(), "D:\\Stuck");
    // The stuck folder text and the clean state survive the cancelled wait.
    EXPECT_FALSE(page.IsModified());
    EXPECT_TRUE(texts().isEmpty());
}

// Saved with an archive folder whose every look never returns, the page
// waits with the window running: Cancel, or the look's bound, saves nothing
// and says which, and the page keeps what was typed.
TEST_F(ArchiveFolderTest, SavingBesideAFolderThatNeverAnswersSavesNothingAndSaysWhy)
{
    // The server counts as local here, so saving probes the folder on disk; the assertion inside
    // the loop relies on this.
    setComputerName(QSysInfo::machineHostName());
    ASSERT_TRUE(QDir(m_disk.path()).mkpath("Stuck"));
    const QString stuck = m_disk.filePath("Stuck");
    // Kept so that each case can prove the archive folder on the server was not written.
    const QString folderBefore = m_server.State().GlobalSettings().ArchiveDirectory;
    const struct
    {
        const char* name;
        bool cancel;
        // The program's own looks never answer, rather than the looking
        // program's: the mapping's links are followed there.
        bool ownLooks;
        QString told;
    } cases[] = {
        {"cancelled", true, false, str(10122).arg("D:\\Stuck")},
        {"cancelled while its links are followed", true, true, str(10122).arg("D:\\Stuck")},
        {"silent past the look's bound", false, false, str(10121).arg("D:\\Stuck")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kestProjectSettingsPP& page = openPage();
        ASSERT_TRUE(page.IsServerOnThisComputerFlag());
        edit(kestProjectSettingsPP::kDescriptionEdit)->setText("Alpha words");
        edit(kestProjectSettingsPP::kFolderEdit)->setText("D:\\Stuck");
        // "ownLooks" cases make the stuck folder through a StuckFolder object, and the others
        // through the shell look hang; either way every look at it never returns.
        std::optional<StuckFolder> ownStuck;
        if (c.ownLooks)
            ownStuck.emplace(stuck);
        else
            ShellLook::HangAt(QFile::encodeName(stuck));
        // The canceller is installed only for cancel cases; in the remaining case the wait ends at
        // the look's bound, which gives a different message.
        CancelOnShow canceller(str(9420).arg("D:\\Stuck"));
        if (c.cancel)
            qApp->installEventFilter(&canceller);
        bool saved = true;
        testing::AssertionResult held = testing::AssertionSuccess();
        {
            // The gap spans the save so HeldUnder can check that the event loop was not held
            // longer than kWindowHeldMs.
            EventLoopGap gap;
            saved = page.SaveProjectSettings();
            held = gap.HeldUnder(kWindowHeldMs);
        }
        // The filter and the hang are released before the checks, and WindowLooks must be zero,
        // meaning that no look happened on the window's thread; the StuckFolder is then destroyed.
        qApp->removeEventFilter(&canceller);
        ShellLook::HangAt(QByteArray());
        EXPECT_EQ(StuckFolder::WindowLooks(), 0);
        ownStuck.reset();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(held);
        EXPECT_EQ(canceller.shown, c.cancel ? 1 : 0);
        EXPECT_EQ(texts(), QStringList{c.told});
        // Only the project list was read; nothing was written.
        EXPECT_EQ(requests(), QList<int>{1034});
        EXPECT_EQ(m_server.State().GlobalSettings().ArchiveDirectory, folderBefore);
        TestVaultState::Project alpha;
        ASSERT_TRUE(m_server.State().FindProject("Alpha", &alpha));
        // The seeded description is still there, so the description typed alongside was not saved
        // either.
        EXPECT_EQ(alpha.Info.Description, "Alpha description");
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(edit(kestProjectSettingsPP::kFolderEdit)->text(), "D:\\Stuck");
        EXPECT_EQ(edit(kestProjectSettingsPP::kDescriptionEdit)->text(), "Alpha words");
    }
}

// Browse turns the folder's text into a local folder, and the folder chosen
// into the server's form, following their links off the window's thread:
// beside a folder whose looks never answer, each waits with the page
// running, and Cancel starts the browser at its own place, or keeps the
// folder as it was.
TEST_F(ArchiveFolderTest, BrowseFollowsLinksOffTheWindowsThreadAndEachWaitEndsWithCancel)
{
    // Local server, so Browse converts between the folder text and local folders.
    setComputerName(QSysInfo::machineHostName());
    ASSERT_TRUE(QDir(m_disk.path()).mkpath("Stuck"));
    const QString stuck = m_disk.filePath("Stuck");
    // In the first case the folder's text is stuck: Cancel leaves no start folder, and the chosen
    // "Existing" is still applied. In the second the chosen folder is stuck: Cancel keeps "D:\\".
    const struct
    {
        const char* name;
        QString folder;
        QString chosen;
        QString waitText;
        QString start;
        QString folderAfter;
    } cases[] = {
        {"the folder's text", "D:\\Stuck", m_disk.filePath("Existing"), str(9420).arg("D:\\Stuck"), QString(),
         "D:\\Existing"},
        {"the folder chosen", "D:\\", stuck, str(9420).arg(stuck), m_disk.path(), "D:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kestProjectSettingsPP& page = openPage();
        edit(kestProjectSettingsPP::kFolderEdit)->setText(c.folder);
        page.SetPageModified(false);
        // The sentinel tells a picker that was never called apart from one called with an empty
        // start.
        QString start = QStringLiteral("unasked");
        SetFolderPicker([&](QWidget*, const QString& from, const QString&, bool) {
            start = from;
            return kestFolderChoice{true, c.chosen};
        });
        // The folder stays stuck for the whole case, including the picker's answer.
        const StuckFolder stuckFolder(stuck);
        CancelOnShow canceller(c.waitText);
        qApp->installEventFilter(&canceller);
        testing::AssertionResult held = testing::AssertionSuccess();
        {
            EventLoopGap gap;
            press(kestProjectSettingsPP::kBrowseButton);
            held = gap.HeldUnder(kWindowHeldMs);
        }
        qApp->removeEventFilter(&canceller);
        EXPECT_TRUE(held);
        EXPECT_EQ(canceller.shown, 1);
        EXPECT_EQ(StuckFolder::WindowLooks(), 0);
        // An empty start means the browser opens at its own place; otherwise it must open at the
        // mapped disk.
        if (c.start.isEmpty())
            EXPECT_TRUE(start.isEmpty()) << start.toStdString();
        else
            EXPECT_EQ(QDir(start), QDir(c.start));
        EXPECT_EQ(edit(kestProjectSettingsPP::kFolderEdit)->text(), c.folderAfter);
        // Modified only when Browse changed the folder text, which only the first case does.
        EXPECT_EQ(page.IsModified(), c.folderAfter != c.folder);
        EXPECT_TRUE(texts().isEmpty());
    }
}
