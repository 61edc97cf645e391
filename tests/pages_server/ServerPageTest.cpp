/*
 * Drives the server settings page against the test vault and checks what it stores there and which
 * requests it sends. The areas covered are its check box rules, the administrator rights list, the
 * access mode changes, reads that fail, saving and clearing the server log, and its place in the
 * sheet. The fixture adds a second user and two groups. The saveLogAs helper sets up the file
 * picker, the message box answers and an optional other user before a log save. Each test reads
 * the vault through m_server.State() and answers message boxes through asked and answers. It
 * counts requests with adminCount before an action and adminRequests after it. Tests that set the
 * file picker must reset it, because it stays set after the test ends.
 */
#include "ServerPagesFixture.h"
#include "support/FileSizeLimit.h"
#include "support/ReachableTempDir.h"
#include "support/UserFileConditions.h"

#include "app/controls/kestCListCtrl.h"
#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "pages/server/kestQVAddInPP.h"
#include "pages/server/kestServerPP.h"
#include "pages/server/kestServerPages.h"
#include "pages/server/kestToolboxSettingsPP.h"
#include "pages/server/kestTriggerSettingsPP.h"
#include "platform/UserFileReplacement.h"
#include "platform/ui/CFileDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <iostream>
#include <optional>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Check boxes whose load or save rule is not the plain one, and a plain one.
struct BoxCase
{
    // Used only to label a failing expectation.
    const char* name;
    int id;
    // Pointer to the stored setting. Each test writes it with settings.*field before the page
    // opens and reads it back after the save.
    qint32 TestVaultGlobalSettings::*field;
    // The value stored before the page loads. A non-plain rule shows up where this and
    // shownChecked disagree. For example, "short extensions inverted" loads 0 and still shows
    // checked.
    qint32 loaded;
    bool shownChecked;
    // The stored value after one click flips the box. "document properties as two" loads 0, shows
    // unchecked, and saves 2 once checked. "check-in properties" loads 5, shows checked, and saves
    // 0 once cleared.
    qint32 savedWhenToggled;
};

// Each row gets one click in the load and save test, so every box is saved in the state opposite
// to how it loaded.
const BoxCase kBoxCases[] = {
    {"hide no access", 1050, &TestVaultGlobalSettings::HideNoAccess, 1, true, 0},
    {"latest folder", 1051, &TestVaultGlobalSettings::LatestFolder, 0, false, 1},
    {"sub-projects", 1052, &TestVaultGlobalSettings::UserCreatedSubProjects, 1, true, 0},
    {"check-in properties", 1074, &TestVaultGlobalSettings::RevCheckInProperties, 5, true, 0},
    {"document properties as two", 1092, &TestVaultGlobalSettings::SetDocProperties, 0, false, 2},
    {"bump revisions", 1075, &TestVaultGlobalSettings::AllowBumpRev, 0, false, 1},
    {"force login", 1091, &TestVaultGlobalSettings::ForceUserLogin, 1, true, 0},
    {"short extensions inverted", 1264, &TestVaultGlobalSettings::RecognizeShortExtensionsAsQV, 0, true, 1},
    {"references to others", 1265, &TestVaultGlobalSettings::AllowReferencesToDocsOwnedByOthers, 0, false, 1},
    {"read-only when owned", 1535, &TestVaultGlobalSettings::ForceDocsToReadOnlyWhenOwnedByOthers, 1, true,
     0},
    {"bind ownership", 1266, &TestVaultGlobalSettings::BindOwnershipToQVAccess, 0, false, 1},
    {"rename", 1094, &TestVaultGlobalSettings::RenameEnabled, 1, true, 0},
    {"skip drawings", 1054, &TestVaultGlobalSettings::AllowSkipDrawings, 1, true, 0},
    {"read-only users inverted", 1053, &TestVaultGlobalSettings::ReadOnlyUserOpenDocs, 1, false, 0},
    {"markup", 1553, &TestVaultGlobalSettings::AllowViewMarkup, 0, false, 1},
    {"measure", 1554, &TestVaultGlobalSettings::AllowViewMeasure, 1, true, 0},
    {"view save", 1555, &TestVaultGlobalSettings::AllowViewSave, 0, false, 1},
    {"pdf check-in", 1581, &TestVaultGlobalSettings::ForcePDFCheckin, 1, true, 0},
};

} // namespace

// Server page tests. Each starts logged in as "ann" with the vault set up by SetUp, and saves the
// log through saveLogAs.
class ServerPageTest : public ServerPagesTest
{
protected:
    // Engineers holds ann and Others holds only bob. The rights test depends on this split: one
    // checked group keeps the administrator and the other does not.
    void SetUp() override
    {
        ServerPagesTest::SetUp();
        TestVaultState& state = m_server.State();
        state.AddUser("bob", "pw");
        state.AddGroup("Engineers");
        state.SetGroupMembers("Engineers", {"ann"}, {});
        state.AddGroup("Others");
        state.SetGroupMembers("Others", {"bob"}, {});
    }

    // Saves the log in path, Yes to replacing a file there, as the user
    // writer (0: as the test runs); false when the test cannot act as that user.
    bool saveLogAs(kestServerPP& page, const QString& path, uid_t writer)
    {
        // The picker ignores the request and always returns the given path, so no dialog is shown.
        SetFilePicker([path](const kestFileDialogRequest&) { return path; });
        asked.clear();
        // The first message box, the replace question, gets Yes. The asked list is cleared so that
        // callers see only this save's boxes.
        answers = {IDYES};
        // The optional stays empty for writer 0. Otherwise the ActingAs object lives until the
        // function returns, so the save below runs as that user.
        std::optional<userfileconditions::ActingAs> as;
        if (writer != 0) {
            as.emplace(writer);
            // Reports false before saving, so the caller can fail the case rather than check a
            // save made as the wrong user.
            if (!as->IsActive())
                return false;
        }
        page.OnSaveServerLog();
        return true;
    }
};

TEST_F(ServerPageTest, LoadAndSaveFollowEachBoxRuleAndPassOtherSettingsThrough)
{
    // Starts from the vault's current settings, so fields the table does not name keep their
    // values through the round trip.
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    for (const BoxCase& c : kBoxCases)
        settings.*c.field = c.loaded;
    // These two fields have no control on the page. After the save they must come back exactly as
    // set here.
    settings.AllowSync = 0; // not shown by the page
    settings.ArchiveDirectory = QStringLiteral("D:\\Vault");
    m_server.State().SetGlobalSettings(settings);

    auto page = open<kestServerPP>();
    // Checks the shown state first, then clicks the box. Once the loop ends, every box differs
    // from its loaded value and the page is modified.
    for (const BoxCase& c : kBoxCases) {
        EXPECT_EQ(checked(*page, c.id), c.shownChecked) << c.name;
        click(*page, c.id);
    }
    SaveScreenshot(page.get(), QStringLiteral("server_page"));
    ASSERT_TRUE(page->SaveSettings());
    const TestVaultGlobalSettings saved = m_server.State().GlobalSettings();
    for (const BoxCase& c : kBoxCases)
        EXPECT_EQ(saved.*c.field, c.savedWhenToggled) << c.name;
    EXPECT_EQ(saved.AllowSync, 0);
    EXPECT_EQ(saved.ArchiveDirectory, QStringLiteral("D:\\Vault"));
}

TEST_F(ServerPageTest, UserDeleteTwoKeepsDeleteUnusedOffAndSavesItAsZero)
{
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    // The combination tested: UserDeleteDoc at 2 together with the delete-unused flags stored as
    // 1.
    settings.UserDeleteDoc = 2;
    settings.AllowDeleteUnusedNonRevisionManaged = 1;
    settings.EnableAllowDeleteUnusedNonRevisionManaged = 1;
    m_server.State().SetGlobalSettings(settings);

    auto page = open<kestServerPP>();
    // With UserDeleteDoc at 2, box 1071 shows checked. Box 1582 is cleared and disabled even
    // though both of its stored flags are 1.
    EXPECT_TRUE(checked(*page, 1071));
    EXPECT_FALSE(checked(*page, 1582));
    EXPECT_FALSE(enabled(*page, 1582));
    // Marks the page modified without touching a control, so the save writes the value the page
    // derived at load: 0, not the stored 1.
    page->SetPageModified(true);
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(m_server.State().GlobalSettings().AllowDeleteUnusedNonRevisionManaged, 0);
    EXPECT_EQ(m_server.State().GlobalSettings().UserDeleteDoc, 2);

    // Clicking 1072 makes 1582 available again.
    click(*page, 1072);
    EXPECT_TRUE(enabled(*page, 1582));
}

TEST_F(ServerPageTest, RightsWalkKeepsTheAdministratorThroughAGroupOrRefuses)
{
    // A group image and a user image, told apart by colour.
    CImageList& images = KestApp()->m_imageList1;
    // Index 0 is red and index 1 is blue. The test then reads group rows as red and user rows as
    // blue.
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0));
    // Deletes the shared image list when the test ends, so later tests do not see these two
    // images.
    const auto removeImages = qScopeGuard([&images] { images.DeleteImageList(); });
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        QPixmap image(16, 16);
        image.fill(colour);
        images.Add(QIcon(image));
    }
    auto page = open<kestServerPP>();
    kestCListCtrl* list = page->AdminList();
    const int me = list->FindItemByText("ann");
    const int group = list->FindItemByText("Engineers");
    ASSERT_GE(me, 0);
    ASSERT_TRUE(list->GetCheck(me));
    EXPECT_LT(group, me) << "groups come first";
    // Every row shows its kind's icon.
    auto icon = [list](int row) {
        // Renders the row's column 0 decoration at 16 pixels. Sampling the centre pixel (8, 8)
        // tells red from blue.
        return list->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    };
    EXPECT_EQ(icon(group).pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(icon(list->FindItemByText("Others")).pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(icon(me).pixelColor(8, 8), QColor(Qt::blue));

    // Unchecked, with a checked group that does not hold the administrator:
    // refused after the membership query, nothing more sent.
    list->SetCheck(me, false);
    list->SetCheck(list->FindItemByText("Others"), true);
    EXPECT_TRUE(page->IsModified());
    const int before = adminCount();
    // Refused with message 186 after exactly one request, 1004. The page stays modified so the
    // edits are not lost.
    EXPECT_FALSE(page->SaveSettings());
    EXPECT_TRUE(wasAsked(186));
    EXPECT_EQ(adminRequests(before), QList<int>{1004});
    EXPECT_TRUE(page->IsModified());

    // A checked group that holds the administrator keeps the rights.
    list->SetCheck(group, true);
    const int walk = adminCount();
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(adminRequests(walk).mid(0, 3), (QList<int>{1004, 1004, 1014}));
    EXPECT_EQ(m_server.State().AdminUsers(), (QStringList{"Engineers", "Others"}));
}

TEST_F(ServerPageTest, DoubleClickOnNoRowChangesNoRight)
{
    auto page = open<kestServerPP>();
    kestCListCtrl* list = page->AdminList();
    const int checkedRows = list->GetCheckedCount();
    // Row -1 is what a double click on empty space gives. Neither the checked count nor the
    // modified flag may change.
    page->ToggleItemCheck(list, -1);
    EXPECT_EQ(list->GetCheckedCount(), checkedRows);
    EXPECT_FALSE(page->IsModified());
}

TEST_F(ServerPageTest, AccessModeSequences)
{
    struct Case
    {
        const char* name;
        bool locked;
        QString singleUser;
        int chosen;
        QString comboUser;
        // Only the requests 1021, 1022, 1067 and 1068 count, in the order sent. An empty list
        // means the save leaves the mode alone.
        QList<int> expected; // the mode requests of the save, in order
    };
    // For example, a single-user vault switched to locked sends 1068 and then 1021. Choosing the
    // same single user again sends none of them.
    const Case cases[] = {
        {"single user while locked", true, "", 1534, "bob", {1022, 1067}},
        {"locked while single user", false, "bob", 1013, "", {1068, 1021}},
        {"normal from both", false, "bob", 1531, "", {1068}},
        {"same single user sends nothing", false, "bob", 1534, "bob", {}},
    };
    // The vault state carries over between cases. Each case first clears single-user mode and the
    // lock, then sets up only its own starting state.
    for (const Case& c : cases) {
        TestVaultState& state = m_server.State();
        if (state.IsSingleUserMode())
            state.ClearSingleUserMode(state.SingleUserName());
        if (state.IsVaultLocked())
            state.UnlockVault(state.LockHolder());
        if (c.locked)
            state.LockVault("ann");
        if (!c.singleUser.isEmpty())
            state.SetSingleUserMode("ann", c.singleUser);

        auto page = open<kestServerPP>();
        click(*page, c.chosen);
        // Combo 1461 names the single user. Cases that do not pick a user leave it as the page
        // loaded it.
        if (!c.comboUser.isEmpty())
            page->GetDlgItemAs<QComboBox>(1461)->setCurrentText(c.comboUser);
        const int from = adminCount();
        ASSERT_TRUE(page->SaveSettings()) << c.name;
        QList<int> modeRequests;
        // Other requests sent by the save are dropped, leaving only the mode codes in order.
        for (int code : adminRequests(from))
            if (code == 1067 || code == 1068 || code == 1021 || code == 1022)
                modeRequests.append(code);
        EXPECT_EQ(modeRequests, c.expected) << c.name;
        // A case that starts in single-user mode also sends request 1070.
        if (!c.singleUser.isEmpty()) {
            EXPECT_TRUE(adminRequests(from).contains(1070)) << c.name;
        }
        // The page records the vault as locked only when the locked choice, 1013, was made.
        EXPECT_EQ(page->IsVaultRecordedLocked(), c.chosen == 1013) << c.name;
    }
}

// Settings or a start-up choice that did not arrive must not go back as the
// template's: the page is offline and Save, its leave question and its
// commands write nothing until the page is read again.
TEST_F(ServerPageTest, AnUnreadPageWritesNothing)
{
    // Stored values that a write from the page's template would overwrite. The checks after the
    // loop show that none changed.
    TestVaultStartupInfo startup;
    startup.Enabled = 1;
    startup.FirstChoice = 0;
    startup.SecondChoice = 1;
    ASSERT_EQ(m_server.State().SetStartupInfo(startup), 0);
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.HideNoAccess = 1;
    settings.ForceUserLogin = 1;
    m_server.State().SetGlobalSettings(settings);
    const QStringList admins = m_server.State().AdminUsers();
    // Each of the three reads fails once in turn, and each failure must leave the page offline.
    for (const int failing : {1035, 1003, 1002}) {
        SCOPED_TRACE(failing);
        m_server.State().InjectError(failing, 13, 1);
        auto page = open<kestServerPP>();
        ASSERT_TRUE(page->IsOffline());
        const int connections = adminCount();
        // Forces a modified page, answers Yes to up to two questions and fires four commands. None
        // of this may open a connection, because the request count must not move.
        page->SetPageModified(true);
        answers = {IDYES, IDYES};
        for (unsigned int command : {1044u, 1050u, 1067u, 1014u})
            page->OnCmdMsg(command);
        EXPECT_TRUE(page->OnKillActive());
        EXPECT_EQ(adminCount(), connections);
        // Repairing a vault that does not answer stays possible.
        EXPECT_TRUE(enabled(*page, 1590));
        EXPECT_FALSE(enabled(*page, 1086));
        if (failing == 1003)
            SaveScreenshot(page.get(), "server_page_offline");
    }
    EXPECT_EQ(m_server.State().StartupInfo().Enabled, 1);
    EXPECT_EQ(m_server.State().StartupInfo().FirstChoice, 0);
    EXPECT_EQ(m_server.State().GlobalSettings().HideNoAccess, 1);
    EXPECT_EQ(m_server.State().GlobalSettings().ForceUserLogin, 1);
    EXPECT_EQ(m_server.State().AdminUsers(), admins);
}

// A read the page goes on without leaves only what it fills unavailable; a
// save sends the rest and leaves that part of the vault as it is.
TEST_F(ServerPageTest, ARefusedReadLeavesOnlyItsPartUnsaved)
{
    // For each failing read, the controls the page leaves unavailable and the requests its save
    // must leave out.
    struct Case
    {
        int failing;
        QList<int> unavailable; // control ids
        QList<int> notSent;     // requests the save leaves out
    };
    // For example, a failed 1031 or 1069 read disables all four access mode controls, and the save
    // then sends no mode request at all.
    const QList<Case> cases = {
        {1001, {1018, 1020}, {}},
        {1028, {1049}, {1004, 1014}},
        {1040, {1067, 1556, 1557}, {1041}},
        {1031, {1013, 1461, 1531, 1534}, {1031, 1069, 1021, 1022, 1067, 1068}},
        {1069, {1013, 1461, 1531, 1534}, {1031, 1069, 1021, 1022, 1067, 1068}},
        {1055, {1014}, {1056, 1057}},
    };
    TestVaultStartupInfo startup;
    startup.Enabled = 1;
    startup.FirstChoice = 0;
    startup.SecondChoice = 1;
    ASSERT_EQ(m_server.State().SetStartupInfo(startup), 0);
    m_server.State().LockVault("ann");
    const QStringList admins = m_server.State().AdminUsers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        m_server.State().InjectError(c.failing, 13, 1);
        asked.clear();
        auto page = open<kestServerPP>();
        // A partial read keeps the page online. It shows exactly one message box and the offline
        // banner.
        ASSERT_FALSE(page->IsOffline());
        EXPECT_EQ(asked.size(), 1);
        QList<int> unavailable = page->UnavailableControls();
        std::sort(unavailable.begin(), unavailable.end());
        EXPECT_EQ(unavailable, c.unavailable);
        for (int id : c.unavailable)
            EXPECT_FALSE(enabled(*page, id)) << id;
        EXPECT_TRUE(page->GetDlgItem(kestAdminPageBase::kOfflineBannerId)->isVisibleTo(page.get()));
        if (c.failing == 1040)
            SaveScreenshot(page.get(), "server_page_partly_read");

        // Toggling box 1050 gives the save a change that must reach the vault whichever read
        // failed.
        const bool hidden = m_server.State().GlobalSettings().HideNoAccess != 0;
        click(*page, 1050);
        const int connections = adminCount();
        // Command 1044 saves and then reloads the page.
        click(*page, 1044);
        QList<int> sent = adminRequests(connections);
        // The save's own requests: the reload begins with the server's information.
        sent = sent.mid(0, sent.indexOf(1001));
        for (int request : c.notSent)
            EXPECT_FALSE(sent.contains(request)) << request;
        EXPECT_TRUE(sent.contains(1036));
        EXPECT_NE(m_server.State().GlobalSettings().HideNoAccess != 0, hidden);
        // The start-up choice, administrators and lock stay as they were. The save wrote only the
        // toggled box and the parts that were read.
        EXPECT_EQ(m_server.State().StartupInfo().Enabled, 1);
        EXPECT_EQ(m_server.State().StartupInfo().FirstChoice, 0);
        EXPECT_EQ(m_server.State().AdminUsers(), admins);
        EXPECT_TRUE(m_server.State().IsVaultLocked());
        // The load after the save read the page whole.
        EXPECT_TRUE(page->UnavailableControls().isEmpty());
        EXPECT_TRUE(enabled(*page, 1049));
    }
}

TEST_F(ServerPageTest, ClosingOnALockedVaultWarns)
{
    m_server.State().LockVault("ann");
    {
        // The page is destroyed at the end of this block. Closing it with the vault locked asks
        // message 193.
        auto page = open<kestServerPP>();
        EXPECT_TRUE(page->IsVaultRecordedLocked());
    }
    EXPECT_TRUE(wasAsked(193));
}

TEST_F(ServerPageTest, LeaveQuestionCancelStaysAndNoDrops)
{
    auto page = open<kestServerPP>();
    click(*page, 1050);
    ASSERT_TRUE(page->IsModified());
    // Cancel keeps the page active and its edits. No lets the page go, drops the edits and sends
    // nothing.
    answers = {IDCANCEL};
    EXPECT_FALSE(page->OnKillActive());
    EXPECT_TRUE(page->IsModified());
    EXPECT_TRUE(wasAsked(147));
    answers = {IDNO};
    const int before = adminCount();
    EXPECT_TRUE(page->OnKillActive());
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(adminCount(), before) << "No sends nothing";

    // Escape asks the same question; Cancel keeps the page and its edits.
    click(*page, 1050);
    asked.clear();
    answers = {IDCANCEL};
    // The Escape key reaches the same leave question, message 147.
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_TRUE(wasAsked(147));
    EXPECT_TRUE(page->IsModified());
}

TEST_F(ServerPageTest, LogFileNameComesFromTheLocalTime)
{
    // Every field is zero-padded: 2012-03-28 14:05:09 becomes ".2012.03.28.14.05.09.log".
    EXPECT_EQ(kestServerPP::LogFileName(QDateTime(QDate(2012, 3, 28), QTime(14, 5, 9))),
              QStringLiteral("TavrinMorvaneVaultServer.2012.03.28.14.05.09.log"));
}

TEST_F(ServerPageTest, SavedLogReplacesAFileOnlyWhenTheWholeLogArrived)
{
    m_server.State().AppendServerLog("First line of the log.");
    // A file already sits at the chosen path, so every save first asks whether to replace it.
    const QString path = m_dir.filePath("server.log");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    QString proposed;
    SetFilePicker([&](const kestFileDialogRequest& request) {
        proposed = request.FileName;
        return path;
    });
    auto page = open<kestServerPP>();
    // Fixes the page's clock so that the proposed file name can be compared exactly.
    page->m_localTime = [] { return QDateTime(QDate(2012, 3, 28), QTime(14, 5, 9)); };

    // A failed transfer leaves the old file whole.
    m_server.State().InjectError(1042, 240, 1);
    answers = {IDYES};
    page->OnSaveServerLog();
    EXPECT_TRUE(wasAsked(254));
    EXPECT_TRUE(wasAsked(255));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old content"));
    kept.close();
    EXPECT_EQ(proposed, QStringLiteral("TavrinMorvaneVaultServer.2012.03.28.14.05.09.log"));

    // So does a disk too full for the log, however little of it waits in a buffer.
    {
        // A limit of 5 bytes stops the write, however the data is buffered. Leaving the block
        // removes the limit before the next save.
        FileSizeLimit full(5);
        ASSERT_TRUE(full.IsActive());
        asked.clear();
        answers = {IDYES};
        page->OnSaveServerLog();
    }
    EXPECT_TRUE(wasAsked(255));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old content"));
    kept.close();

    // No to the replace question writes nothing; Yes writes the log.
    answers = {IDNO};
    page->OnSaveServerLog();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old content"));
    kept.close();
    answers = {IDYES};
    page->OnSaveServerLog();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("First line of the log."));
    // The picker stays set after the test ends, so it is reset here.
    SetFilePicker(nullptr);
}

TEST_F(ServerPageTest, SavedLogReplacesOnlyTheFileChosenAndKeepsItsOwner)
{
    m_server.State().AppendServerLog("First line of the log.");
    // Canonical paths keep the link targets and the entry list comparable when the temporary
    // folder itself sits behind a link.
    const QString real = QDir(m_dir.path()).canonicalPath();
    const QString chosen = real + "/chosen.log";
    const QString other = real + "/other.log";
    const QString link = real + "/server.log";
    for (const QString& file : {chosen, other}) {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content of " + QFileInfo(file).fileName().toUtf8());
    }
    // Removes the link and makes it again, pointing at the given target. A failed symlink call
    // fails the test.
    const auto pointLink = [&link](const QString& target) {
        QFile::remove(link);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    };
    pointLink(chosen);
    SetFilePicker([&](const kestFileDialogRequest&) { return link; });
    auto page = open<kestServerPP>();
    SaveScreenshot(page.get(), QStringLiteral("server_page_log_saved_through_a_link"));
    // Resets the hook and the picker on every exit, including the early return for non-root runs
    // and a failed assertion.
    const auto guard = qScopeGuard([] {
        UserFileReplacement::SetBeforeReplaceHook({});
        SetFilePicker(nullptr);
    });

    // The link is pointed at another file while the log arrives: neither
    // file is written, and the box says why.
    UserFileReplacement::SetBeforeReplaceHook([&] { pointLink(other); });
    answers = {IDYES};
    page->OnSaveServerLog();
    UserFileReplacement::SetBeforeReplaceHook({});
    EXPECT_TRUE(wasAsked(255));
    // The save read nothing: the box says what happened while it wrote.
    const QString said = askedTexts().join('\n');
    EXPECT_TRUE(said.contains("while it was being written")) << said.toStdString();
    EXPECT_FALSE(said.contains("was read")) << said.toStdString();
    EXPECT_EQ(FileBytes(chosen), QByteArray("old content of chosen.log"));
    EXPECT_EQ(FileBytes(other), QByteArray("old content of other.log"));
    // Hidden and system entries are listed too, so a leftover copy would show. Only the two files
    // and the link may remain.
    EXPECT_EQ(QDir(real).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"chosen.log", "other.log", "server.log"}));

    // Written, the file keeps its owner, group and mode.
    if (::geteuid() != 0)
        return;
    // The link now points at other.log, so this save writes that file. Its owner, group and 0640
    // mode must survive.
    ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 1000, 1000), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0640), 0);
    asked.clear();
    answers = {IDYES};
    page->OnSaveServerLog();
    EXPECT_FALSE(wasAsked(255));
    EXPECT_TRUE(FileBytes(other).contains("First line of the log."));
    struct stat after = {};
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &after), 0);
    EXPECT_EQ(after.st_uid, 1000u);
    EXPECT_EQ(after.st_gid, 1000u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(ServerPageTest, SavedLogNeverTakesThePlaceOfAPipeOrADevice)
{
    m_server.State().AppendServerLog("First line of the log.");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = QDir(dir.path()).canonicalPath();
    // Returns the paths it managed to make. It is empty when this system can make neither.
    QStringList chosen = userfileconditions::MakePipeAndDevice(real + "/pipe.log", real + "/null.log");
    ASSERT_FALSE(chosen.isEmpty());
    // Loops over a copy, because the loop appends a link for each special file to chosen.
    for (const QString& special : QStringList(chosen)) {
        const QString link = special + ".link";
        ASSERT_EQ(::symlink(QFile::encodeName(special).constData(), QFile::encodeName(link).constData()), 0);
        chosen << link;
    }
    auto page = open<kestServerPP>();
    const auto guard = qScopeGuard([] { SetFilePicker(nullptr); });
    for (const QString& path : chosen) {
        const std::string label = QFileInfo(path).fileName().toStdString();
        // A link is resolved to its target, so stat and lstat look at the special file itself.
        const QString special = QFileInfo(path).isSymLink() ? QFileInfo(path).symLinkTarget() : path;
        struct stat before = {};
        ASSERT_EQ(::stat(QFile::encodeName(special).constData(), &before), 0);
        SetFilePicker([&](const kestFileDialogRequest&) { return path; });
        asked.clear();
        answers = {IDYES};
        page->OnSaveServerLog();
        EXPECT_TRUE(wasAsked(254)) << label;
        EXPECT_TRUE(wasAsked(255)) << label;
        const QString said = askedTexts().join('\n');
        EXPECT_TRUE(said.contains("not a regular file")) << label << ": " << said.toStdString();
        struct stat after = {};
        // lstat on the special path catches a regular file put in its place: the inode or the file
        // type would differ.
        ASSERT_EQ(::lstat(QFile::encodeName(special).constData(), &after), 0) << label;
        EXPECT_EQ(after.st_ino, before.st_ino) << label;
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << label;
    }
    QStringList names = chosen;
    for (QString& name : names)
        name = QFileInfo(name).fileName();
    names.sort();
    // The folder holds only the special files and their links, so the save left no copy behind.
    EXPECT_EQ(userfileconditions::entries(real), names);
}

TEST_F(ServerPageTest, SavedLogKeepsTheFileAsItWasButForItsContent)
{
    using namespace userfileconditions;
    m_server.State().AppendServerLog("First line of the log.");
    const ReachableTempDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = QDir(dir.path()).canonicalPath();
    auto page = open<kestServerPP>();
    const auto guard = qScopeGuard([] { SetFilePicker(nullptr); });
    int cases = 0;
    // Each condition makes one property of the file and can snapshot it. Snapshots taken before
    // and after the save must match.
    for (const Condition& condition : Conditions()) {
        const std::string label = condition.name;
        // Conditions that write as another user need root. Without it they are reported and
        // skipped, not failed.
        if (condition.writer != 0 && ::geteuid() != 0) {
            std::cout << "skipped (only a privileged test writes as another user): " << label << '\n';
            continue;
        }
        const QString folder = real + QStringLiteral("/case%1").arg(++cases);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/server.log";
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        // A condition the file system cannot make is skipped with a note, so one system's limits
        // do not fail the test.
        if (!condition.make(path)) {
            std::cout << "skipped (this file system cannot have it): " << label << '\n';
            continue;
        }
        const QByteArray made = condition.state(path);
        const QStringList names = entries(folder);
        ASSERT_TRUE(saveLogAs(*page, path, condition.writer)) << label;
        // No 255 message, and the printed message boxes explain any failure.
        EXPECT_FALSE(wasAsked(255)) << label << ": " << askedTexts().join('\n').toStdString();
        EXPECT_TRUE(FileBytes(path).contains("First line of the log.")) << label;
        EXPECT_EQ(condition.state(path), made) << label;
        // The same folder entries afterwards means the save replaced the file without leaving a
        // copy.
        EXPECT_EQ(entries(folder), names) << label;
    }
}

namespace {

// A folder of the test's file system shown again, read-only, at another
// folder, for as long as it lives; inactive where the test may not mount.
class ReadOnlyView
{
public:
    // A bind mount shows the folder at view, and a second mount makes that view read-only.
    // IsActive is true only if both mounts succeed.
    ReadOnlyView(const QString& folder, const QString& view) : m_view(QFile::encodeName(view))
    {
        const QByteArray source = QFile::encodeName(folder);
        m_mounted = ::mount(source.constData(), m_view.constData(), nullptr, MS_BIND, nullptr) == 0;
        m_active = m_mounted && ::mount(nullptr, m_view.constData(), nullptr,
                                        MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyView()
    {
        // Unmounts only if the bind took. A detached unmount lets the view go even while a file
        // under it is still open.
        if (m_mounted)
            ::umount2(m_view.constData(), MNT_DETACH);
    }
    ReadOnlyView(const ReadOnlyView&) = delete;
    ReadOnlyView& operator=(const ReadOnlyView&) = delete;

    bool IsActive() const { return m_active; }

private:
    QByteArray m_view;
    bool m_mounted = false;
    bool m_active = false;
};

} // namespace

// A save the system refuses says why after string 255, whichever step the
// system refused: making the new copy, writing the log into it, or putting
// it in the file's place.
TEST_F(ServerPageTest, ARefusedSaveOfTheLogSaysTheSystemsReason)
{
    using namespace userfileconditions;
    // Every case needs root, either to write as another user or to mount, so the whole test is
    // skipped without it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged test writes as another user or mounts a folder read-only";
    m_server.State().AppendServerLog("First line of the log.");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = QDir(dir.path()).canonicalPath();
    // Another user who saves the log reaches the test's folders.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0755), 0);
    const auto makeFile = [](const QString& path) {
        QFile old(path);
        return old.open(QIODevice::WriteOnly) && old.write("old content") == 11;
    };
    const auto mode = [](const QString& path, uid_t owner, mode_t bits) {
        const QByteArray name = QFile::encodeName(path);
        return ::chown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), bits) == 0;
    };
    // The limit and the mount have to outlive the make call of the case that sets them up. They
    // are reset after that case's save, or when it is skipped.
    std::optional<FileSizeLimit> limit;
    std::optional<ReadOnlyView> readOnly;
    const struct
    {
        const char* name;
        uid_t writer;
        // The errno whose system text must follow message 255.
        int error;
        // Makes the case in its own folder: the path chosen, empty when this
        // system cannot have it (the test says so and goes on).
        std::function<QString(const QString& folder)> make;
    } cases[] = {
        {"a full disk", 0, EFBIG,
         [&](const QString& folder) {
             const QString path = folder + "/server.log";
             if (!makeFile(path))
                 return QString();
             // Room for the writer's notes of its copies, not for the log.
             m_server.State().AppendServerLog(QString(64 * 1024, u'x'));
             limit.emplace(8 * 1024);
             return limit->IsActive() ? path : QString();
         }},
        {"a read-only file system", 0, EROFS,
         [&](const QString& folder) {
             const QString view = folder + "/view";
             // The file is written through the plain folder before the mount. Through the view the
             // same file can be read but not replaced, which gives EROFS.
             if (!makeFile(folder + "/server.log") || !QDir().mkpath(view))
                 return QString();
             readOnly.emplace(folder, view);
             return readOnly->IsActive() ? view + "/server.log" : QString();
         }},
        {"a folder the user may not write", kWriter, EACCES,
         [&](const QString& folder) { return mode(folder, 0, 0755) ? folder + "/server.log" : QString(); }},
        {"a file the user may not write", kWriter, EACCES,
         [&](const QString& folder) {
             const QString path = folder + "/server.log";
             // The folder is writable by all, but the file is owned by root with mode 0644.
             // Refusing this file also gives EACCES.
             return mode(folder, 0, 0777) && makeFile(path) && mode(path, 0, 0644) ? path : QString();
         }},
    };
    auto page = open<kestServerPP>();
    const auto guard = qScopeGuard([] { SetFilePicker(nullptr); });
    int count = 0;
    for (const auto& c : cases) {
        const std::string label = c.name;
        const QString folder = real + QStringLiteral("/case%1").arg(++count);
        ASSERT_TRUE(QDir().mkpath(folder)) << label;
        const QString path = c.make(folder);
        if (path.isEmpty()) {
            // A skipped case may have set up a limit or a mount already, so both are dropped
            // before the next case.
            limit.reset();
            readOnly.reset();
            std::cout << "skipped (this system cannot have it): " << label << '\n';
            continue;
        }
        const QByteArray before = FileBytes(path);
        const QStringList names = entries(QFileInfo(path).absolutePath());
        ASSERT_TRUE(saveLogAs(*page, path, c.writer)) << label;
        // The limit goes right after the save, so the test's own reads below are not cut short by
        // it.
        limit.reset();
        const QString said = askedTexts().join('\n');
        // String 255 filled with the path, then a blank line, then the system's text for the
        // expected errno.
        EXPECT_TRUE(said.contains(str(255).arg(path) + "\n\n" + qt_error_string(c.error)))
            << label << ": " << said.toStdString();
        EXPECT_EQ(FileBytes(path), before) << label;
        EXPECT_EQ(entries(QFileInfo(path).absolutePath()), names) << label;
        // The mount is released only after the checks, because the path read there lies under the
        // view.
        readOnly.reset();
    }
}

TEST_F(ServerPageTest, ClearingTheLogNeedsYes)
{
    m_server.State().AppendServerLog("Something happened.");
    auto page = open<kestServerPP>();
    // Neither No nor Cancel sends the clear request, 1043.
    for (int answer : {IDNO, IDCANCEL}) {
        const int before = adminCount();
        answers = {answer};
        page->OnClearServerLog();
        EXPECT_FALSE(adminRequests(before).contains(1043));
    }
    answers = {IDYES};
    page->OnClearServerLog();
    QByteArray log;
    // After Yes, the stored server log is empty.
    m_server.State().ServerFile("server", &log);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ServerPageTest, SheetShowsThePagesAtTheirTabsAndBuildsTheAddInWithoutOne)
{
    // Clears the registry before and after, so pages from another test cannot change the counts
    // and none are left behind.
    ClearAdminPages();
    RegisterServerPages();
    kestServerAdminPS sheet(QStringLiteral("Vault Administration"));
    // Server, users and groups, workflow, toolbox and triggers have tabs.
    EXPECT_EQ(sheet.GetBuiltPageCount(), 6);
    ASSERT_EQ(sheet.GetPageCount(), 5);
    EXPECT_TRUE(dynamic_cast<kestServerPP*>(sheet.GetPage(0)));
    EXPECT_TRUE(dynamic_cast<kestToolboxSettingsPP*>(sheet.GetPage(3)));
    EXPECT_TRUE(dynamic_cast<kestTriggerSettingsPP*>(sheet.GetPage(4)));
    bool addInBuilt = false;
    for (int i = 0; i < sheet.GetBuiltPageCount(); ++i)
        if (auto* addIn = dynamic_cast<kestQVAddInPP*>(sheet.GetBuiltPage(i))) {
            addInBuilt = true;
            // A negative index means the built add-in page has no tab in the sheet.
            EXPECT_LT(sheet.GetPageIndex(addIn), 0);
        }
    EXPECT_TRUE(addInBuilt);
    ClearAdminPages();
}
