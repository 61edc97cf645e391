/*
 * Drives the project settings page against the test vault through the ProjectPageTest fixture.
 * Each test first shapes the vault with m_server.State(), then opens or reloads the page. It then
 * checks three things: the widgets, the sequence of request codes in requests(), and what the
 * vault holds afterwards. clearRequests() empties that record, so a test counts only the requests
 * of the step it checks. The page's questions take their replies in order from answers, and asked
 * records the questions that were shown. Failures come from InjectError, which makes a given
 * request code fail, so one page can be taken through failed, offline and recovered loads.
 */
#include "ProjectPageFixture.h"

#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "pages/projects/kestProjectList.h"
#include "pages/projects/kestProjectPages.h"

#include <QTest>

TEST_F(ProjectPageTest, LoadsInOrderAndNeverOffersTheToolboxProject)
{
    // The page opens with no project named. The refill flag below then makes the next load start
    // from scratch, with Sub as the current project.
    kestProjectSettingsPP& page = openPage(QString());
    // A fresh load with a project chosen.
    page.m_bRefill = true;
    selectProject("Sub");
    // Only the requests of the load below are compared, not those of openPage.
    clearRequests();
    page.LoadProjectSettings();

    // Global settings, projects, groups with one member request each,
    // administrators, users, then the project, its two lists and the folder.
    EXPECT_EQ(requests(), (QList<int>{1035, 1034, 1003, 1004, 1004, 1028, 1002, 1007, 1008, 1009, 1035}));
    // Each level of nesting adds four spaces: Sub sits under Alpha, and Deep sits under Sub.
    EXPECT_EQ(listEntries(), (QStringList{"Alpha", "    Sub", "        Deep", "Beta"}));
    // The combo lists the same entries as the project list, after a leading str(157) entry. The
    // last test in this file uses that entry as "no parent".
    EXPECT_EQ(comboEntries(), (QStringList{str(157), "Alpha", "    Sub", "        Deep", "Beta"}));
    EXPECT_EQ(page.GetProjectName(), "Sub");
    // The parent combo shows Sub's parent by its own entry text. Alpha is top level, so the text
    // has no indent.
    EXPECT_EQ(parentCombo()->currentText(), "Alpha");
    EXPECT_EQ(edit(kestProjectSettingsPP::kDescriptionEdit)->text(), "Sub description");
    EXPECT_EQ(m_page->GetDlgItemText(kestProjectSettingsPP::kUserNameText), "ann");
    // Groups first, then users, each sorted.
    kestProjectAccessTable* rows = page.GetAccessRows();
    // The table has six rows, two groups followed by four users. Row 0 is therefore the first
    // group, and row 2 is the first user.
    ASSERT_EQ(rows->GetRowCount(), 6);
    EXPECT_EQ(rows->GetGroupCount(), 2);
    EXPECT_EQ(rows->GetName(0), "build");
    EXPECT_EQ(rows->GetName(2), "ann");
    // A user's member-of column joins every group holding them with ", ".
    EXPECT_EQ(table()->GetItemText(rowOf("bob"), kestProjectAccessTable::kMemberOfColumn), "build, design");
    // A load that nobody has edited leaves Save off.
    EXPECT_FALSE(button(kestProjectSettingsPP::kSaveButton)->isEnabled());
    SaveScreenshot(m_page.get(), "project_settings_page");
}

// A level is an indent: one far deeper than the list could hold (or past
// the int range once multiplied) is cut to the deepest the list allows.
TEST_F(ProjectPageTest, AnImpossibleLevelFromTheServerIsCutToTheListsDepth)
{
    // Levels above the list's depth, including one large enough to overflow an int once multiplied
    // by the indent, as well as a negative level.
    m_server.State().SetSentProjectLevel("Beta", 5000000);
    m_server.State().SetSentProjectLevel("Deep", 0x7FFFFFFF);
    m_server.State().SetSentProjectLevel("Sub", -3);
    openPage(QString());
    // The deepest indent is four levels of four spaces, sixteen spaces in all. Beta and Deep are
    // both cut to it, and Sub's -3 shows as no indent at all.
    const QString deepest(4 * 4, QLatin1Char(' '));
    EXPECT_EQ(listEntries(), (QStringList{"Alpha", "Sub", deepest + "Deep", deepest + "Beta"}));
    // The combo, without its leading "no parent" entry, matches the list line for line, so both
    // are cut the same way.
    EXPECT_EQ(comboEntries().mid(1), listEntries());
    // kestProjectList reads the projects on its own over the admin connection (Read returns 0 on
    // success). The cut therefore happens while the list is read, not only in the page.
    kestProjectList projects;
    ASSERT_EQ(projects.Read(app.m_adminConnection), 0);
    EXPECT_EQ(kestProjectList::Entries(projects.Root()), listEntries());
}

TEST_F(ProjectPageTest, AnEmptyVaultIsNoErrorAndCannotBeSaved)
{
    emptyVault();
    kestProjectSettingsPP& page = openPage(QString());
    // An empty vault loads without any message.
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(projectList()->count(), 0);
    EXPECT_TRUE(page.GetProjectName().isEmpty());
    // Groups and users are listed, without grants.
    EXPECT_EQ(page.GetAccessRows()->GetRowCount(), 6);
    EXPECT_EQ(table()->GetItemText(0, kestProjectAccessTable::kReadColumn), "");
    // Saving with no project fails with the str(135) message and sends nothing to the vault.
    EXPECT_FALSE(page.SaveProjectSettings());
    EXPECT_EQ(texts(), QStringList{str(135)});
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(ProjectPageTest, AFailedReadIsReportedAndEndsTheLoadOffline)
{
    // The request code made to fail, and the string id the error message must end with. Also the
    // requests expected up to the point where the load stops, and whether the page ends offline.
    struct Case
    {
        int request;
        unsigned int context;
        QList<int> sent;
        bool offline;
    };
    // The full load sequence. A failure that does not stop the load still leaves every request
    // sent.
    const QList<int> whole = {1035, 1034, 1003, 1004, 1004, 1028, 1002, 1007, 1008, 1009, 1035};
    // The settings, the projects and the project's record are what the page
    // saves; a list of the access table leaves only the table unavailable.
    // Member lists only show who inherits: the first failure stops the
    // others and the load goes on.
    const Case cases[] = {
        {1035, 185, {1035}, true},
        {1034, 141, {1035, 1034}, true},
        {1003, 142, {1035, 1034, 1003, 1028, 1002, 1007, 1008, 1009, 1035}, false},
        {1004, 208, {1035, 1034, 1003, 1004, 1028, 1002, 1007, 1008, 1009, 1035}, false},
        {1028, 183, whole, false},
        {1002, 143, whole, false},
        {1007, 144, {1035, 1034, 1003, 1004, 1004, 1028, 1002, 1007}, true},
        {1008, 145, whole, false},
        {1009, 146, whole, false},
    };
    // One page is reloaded for every case. Each case therefore also shows that a load after a
    // failed one starts over.
    kestProjectSettingsPP& page = openPage();
    for (const Case& c : cases) {
        clearRequests();
        asked.clear();
        // Each case makes only its own request code fail.
        m_server.State().InjectError(c.request, 13, 1);
        page.LoadProjectSettings();
        EXPECT_EQ(requests(), c.sent) << c.request;
        ASSERT_EQ(asked.size(), 1) << c.request;
        // The message ends with the context string of the read that failed, so the user can tell
        // which list was missing.
        EXPECT_TRUE(asked[0].text.endsWith(str(c.context))) << c.request;
        // The loading flag is cleared even when the load stops early.
        EXPECT_FALSE(page.m_bLoading) << c.request;
        EXPECT_EQ(page.IsOffline(), c.offline) << c.request;
        // Only a failed member list leaves the access table usable, because those lists only show
        // who inherits. Every other failure disables the table.
        EXPECT_EQ(table()->isEnabled(), c.request == 1004) << c.request;
    }
    // Without member lists nothing is inherited and no one is a member.
    m_server.State().SetProjectAccess("Alpha", true, {"build"});
    m_server.State().InjectError(1004, 13, 1);
    page.LoadProjectSettings();
    EXPECT_EQ(grantOf("cy"), Grant::None);
    EXPECT_EQ(table()->GetItemText(rowOf("cy"), kestProjectAccessTable::kMemberOfColumn), "");
}

// A list that could not be read must never go back as the rows the table
// happened to show: an offline page refuses Save, the option's Yes, the
// leave question's Yes and the commands, until a load succeeds.
TEST_F(ProjectPageTest, AnOfflinePageWritesNothingUntilItIsReadAgain)
{
    // A snapshot of the vault's lists, project record and global option. The loop below must leave
    // all of them exactly as they are.
    m_server.State().SetProjectAccess("Alpha", false, {"design", "bob"});
    m_server.State().SetProjectAccess("Alpha", true, {"build"});
    TestVaultProjectInfo infoBefore;
    ASSERT_EQ(m_server.State().GetProjectInfo("Alpha", &infoBefore), 0);
    const TestVaultGlobalSettings settingsBefore = m_server.State().GlobalSettings();
    // These are the three codes whose failure leaves the page offline in the table of the previous
    // test.
    for (const int failing : {1035, 1034, 1007}) {
        SCOPED_TRACE(failing);
        kestProjectSettingsPP& page = openPage();
        m_server.State().InjectError(failing, 13, 1);
        page.LoadProjectSettings();
        ASSERT_TRUE(page.IsOffline());
        asked.clear();
        clearRequests();

        EXPECT_FALSE(button(kestProjectSettingsPP::kSaveButton)->isEnabled());
        EXPECT_FALSE(edit(kestProjectSettingsPP::kDescriptionEdit)->isEnabled());
        EXPECT_FALSE(adminsOption()->isEnabled());
        EXPECT_FALSE(table()->isEnabled());
        EXPECT_TRUE(m_page->GetDlgItem(kestAdminPageBase::kOfflineBannerId)->isVisibleTo(m_page.get()));
        EXPECT_TRUE(m_page->GetDlgItem(kestProjectSettingsPP::kCloseButton)->isEnabled());
        // An offline page ignores attempts to mark it modified, so no leave question can come up.
        page.SetPageModified(true);
        EXPECT_FALSE(page.IsPageModified());
        // Three Yes replies are ready, so if any question were asked it would be answered Yes and
        // could write. An empty asked list proves that no question came up at all.
        answers = {IDYES, IDYES, IDYES};
        press(kestProjectSettingsPP::kSaveButton);
        press(kestProjectSettingsPP::kAdminsOption);
        press(kestProjectSettingsPP::kCreateButton);
        press(kestProjectSettingsPP::kDeleteButton);
        EXPECT_FALSE(page.Save());
        // Leaving an offline page is allowed at once, without asking.
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_TRUE(requests().isEmpty());
    }
    EXPECT_EQ(access("Alpha", false), (QStringList{"design", "bob"}));
    EXPECT_EQ(access("Alpha", true), QStringList{"build"});
    TestVaultProjectInfo infoAfter;
    ASSERT_EQ(m_server.State().GetProjectInfo("Alpha", &infoAfter), 0);
    EXPECT_EQ(infoAfter.Description, infoBefore.Description);
    EXPECT_EQ(m_server.State().GlobalSettings().AdminsHaveRWAccessAllProjects,
              settingsBefore.AdminsHaveRWAccessAllProjects);
    SaveScreenshot(m_page.get(), "project_settings_page_offline");

    // The next activation reads the page whole, and it saves again.
    m_page->OnSetActive();
    EXPECT_FALSE(m_page->IsOffline());
    EXPECT_FALSE(m_page->GetDlgItem(kestAdminPageBase::kOfflineBannerId)->isVisibleTo(m_page.get()));
    EXPECT_TRUE(table()->isEnabled());
    EXPECT_EQ(grantOf("bob"), Grant::Read);
    edit(kestProjectSettingsPP::kDescriptionEdit)->setText("Changed");
    press(kestProjectSettingsPP::kSaveButton);
    ASSERT_EQ(m_server.State().GetProjectInfo("Alpha", &infoAfter), 0);
    EXPECT_EQ(infoAfter.Description, "Changed");
    // The read list was loaded whole, so an edit to the description sends it back unchanged.
    EXPECT_EQ(access("Alpha", false), (QStringList{"design", "bob"}));
}

// A list of the access table that did not arrive leaves the table
// unavailable: the save writes the project's record and settings and leaves
// its read and write lists in the vault as they are.
TEST_F(ProjectPageTest, APartlyReadPageSavesAllButTheAccessLists)
{
    m_server.State().SetProjectAccess("Alpha", false, {"design", "bob"});
    m_server.State().SetProjectAccess("Alpha", true, {"build"});
    // These failures disable the access table but do not put the page offline.
    for (const int failing : {1003, 1028, 1002, 1008, 1009}) {
        SCOPED_TRACE(failing);
        kestProjectSettingsPP& page = openPage();
        m_server.State().InjectError(failing, 13, 1);
        page.LoadProjectSettings();
        ASSERT_FALSE(page.IsOffline());
        EXPECT_FALSE(table()->isEnabled());
        EXPECT_TRUE(edit(kestProjectSettingsPP::kDescriptionEdit)->isEnabled());
        if (failing == 1008)
            SaveScreenshot(m_page.get(), "project_settings_page_access_unavailable");
        const QString words = QStringLiteral("Saved without lists %1").arg(failing);
        edit(kestProjectSettingsPP::kDescriptionEdit)->setText(words);
        clearRequests();
        press(kestProjectSettingsPP::kSaveButton);
        const QList<int> sent = requests();
        // The save must not send 1019 or 1020. It must send 1018, and the vault keeps the lists
        // set above.
        EXPECT_FALSE(sent.contains(1019));
        EXPECT_FALSE(sent.contains(1020));
        EXPECT_TRUE(sent.contains(1018));
        TestVaultProjectInfo info;
        ASSERT_EQ(m_server.State().GetProjectInfo("Alpha", &info), 0);
        EXPECT_EQ(info.Description, words);
        EXPECT_EQ(access("Alpha", false), (QStringList{"design", "bob"}));
        EXPECT_EQ(access("Alpha", true), QStringList{"build"});
        // The load after the save read the table whole again.
        EXPECT_TRUE(table()->isEnabled());
    }
}

TEST_F(ProjectPageTest, SaveChecksEverythingBeforeItsFirstWrite)
{
    kestProjectSettingsPP& page = openPage("Sub");
    // The spaces around the description are trimmed on save, giving "New words" in the vault.
    edit(kestProjectSettingsPP::kDescriptionEdit)->setText("  New words ");
    chooseParent("Beta");
    edit(kestProjectSettingsPP::kFolderEdit)->setText("D:\\Archive");
    EXPECT_TRUE(page.SaveProjectSettings());

    // The order is compared exactly, so a write that slipped ahead of the checks' reads would fail
    // this line. The reads at the end come from the reload that follows the save.
    EXPECT_EQ(requests(), (QList<int>{1034, 1035, 1036, 1019, 1020, 1018, 1035, 1036}));
    TestVaultState::Project sub;
    ASSERT_TRUE(m_server.State().FindProject("Sub", &sub));
    EXPECT_EQ(sub.Info.Description, "New words");
    EXPECT_EQ(sub.Info.Parent, "Beta");
    EXPECT_EQ(sub.Info.ArchiveFolder, "D:\\Archive");
    // A new folder for the project also sets the vault-wide archive directory.
    EXPECT_EQ(m_server.State().GlobalSettings().ArchiveDirectory, "D:\\Archive");
    // A successful save sets the refill flag, and the page is no longer modified.
    EXPECT_TRUE(page.m_bRefill);
    EXPECT_FALSE(page.IsModified());
}

TEST_F(ProjectPageTest, RefusedEntriesWriteNothing)
{
    // The case name, the project to open, the edit that makes Save refuse, and the one message
    // expected.
    struct Case
    {
        const char* name;
        QString project;
        std::function<void()> edit;
        QString shown;
    } const cases[] = {
        {"empty description", "Alpha",
         [this] { edit(kestProjectSettingsPP::kDescriptionEdit)->setText("   "); }, str(116)},
        {"no parent chosen", "Alpha", [this] { parentCombo()->setCurrentIndex(-1); }, str(117)},
        {"own parent", "Sub", [this] { chooseParent("    Sub"); }, str(136)},
        {"descendant parent", "Alpha", [this] { chooseParent("        Deep"); }, str(137)},
        {"folder syntax", "Alpha", [this] { edit(kestProjectSettingsPP::kFolderEdit)->setText("9:\\x"); },
         FormatString(str(411), "9:\\x")},
    };
    for (const Case& c : cases) {
        kestProjectSettingsPP& page = openPage(c.project);
        c.edit();
        EXPECT_FALSE(page.SaveProjectSettings()) << c.name;
        EXPECT_EQ(texts(), QStringList{c.shown}) << c.name;
        // Saves that are refused may read, through request 1034, but every other request code
        // would be a write.
        for (int request : requests())
            EXPECT_TRUE(request == 1034) << c.name << " sent " << request;
        // A refused save keeps the edits, so the user can correct them.
        EXPECT_TRUE(page.IsModified()) << c.name;
    }
    // A parent listed before the project is never inside its subtree.
    kestProjectSettingsPP& page = openPage("Beta");
    // In the list order Alpha, Sub, Deep, Beta, Sub comes before Beta, so Beta can take Sub as its
    // parent.
    chooseParent("    Sub");
    EXPECT_TRUE(page.SaveProjectSettings());
    // A top-level project named like the "no parent" entry makes a project top level.
    addProject(str(157), "");
    page.m_bRefill = true;
    page.LoadProjectSettings();
    // Choosing that text still makes Beta top level rather than a child of the new project.
    chooseParent(str(157));
    EXPECT_TRUE(page.SaveProjectSettings());
    TestVaultState::Project beta;
    ASSERT_TRUE(m_server.State().FindProject("Beta", &beta));
    EXPECT_EQ(beta.Info.Parent, "");
}

TEST_F(ProjectPageTest, UneditedSaveSendsTheSameListsWithHiddenAdministrators)
{
    TestVaultState& vault = m_server.State();
    // A user named like the group design, to see which of the two rows a shared name maps to.
    vault.AddUser("design");
    vault.SetProjectAccess("Alpha", false, {"design", "cy"});
    vault.SetProjectAccess("Alpha", true, {"bob"});
    TestVaultGlobalSettings settings = vault.GlobalSettings();
    // With administrators granted read and write on all projects, ann is kept out of the table and
    // tracked as a hidden administrator.
    settings.AdminsHaveRWAccessAllProjects = 1;
    vault.SetGlobalSettings(settings);

    kestProjectSettingsPP& page = openPage();
    EXPECT_EQ(page.GetHiddenAdmins(), QStringList{"ann"});
    EXPECT_EQ(rowOf("ann"), -1);
    // A name both group and user is the group's row; the list goes back as read.
    EXPECT_EQ(grantOf("design", true), Grant::Read);
    EXPECT_EQ(grantOf("design"), Grant::None);
    EXPECT_TRUE(page.SaveProjectSettings());
    // The save puts the hidden administrator first and keeps the rest of each list in the order it
    // was read.
    EXPECT_EQ(access("Alpha", false), (QStringList{"ann", "design", "cy"}));
    EXPECT_EQ(access("Alpha", true), (QStringList{"ann", "bob"}));
}

TEST_F(ProjectPageTest, LeaveRuleAsksOnceEverywhere)
{
    enum Way
    {
        Close,
        Escape,
        TabChange,
        SheetCancel,
        ProjectChange,
    };
    // The way of leaving, the reply to the question, whether the Yes save is made to fail, and
    // whether the page is left.
    struct Case
    {
        Way way;
        int answer;
        bool saveFails;
        bool leaves;
    } const cases[] = {
        {Close, IDYES, false, true},
        {Close, IDYES, true, false},
        {Close, IDNO, false, true},
        {Close, IDCANCEL, false, false},
        {Escape, IDNO, false, true},
        {Escape, IDCANCEL, false, false},
        {TabChange, IDYES, true, false},
        {TabChange, IDNO, false, true},
        {SheetCancel, IDYES, false, true},
        {SheetCancel, IDCANCEL, false, false},
        {ProjectChange, IDYES, true, false},
        {ProjectChange, IDNO, false, true},
        {ProjectChange, IDCANCEL, false, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(int(c.way)) + "/" + std::to_string(c.answer);
        kestProjectSettingsPP& page = openPage();
        edit(kestProjectSettingsPP::kDescriptionEdit)
            ->setText(c.saveFails ? QString() : QString::fromStdString("Changed " + name));
        ASSERT_TRUE(page.IsModified()) << name;
        answers = {c.answer};
        bool left = false;
        switch (c.way) {
        case Close:
            press(kestProjectSettingsPP::kCloseButton);
            // Close and Escape count as leaving when they drop the page's modified flag.
            left = !page.IsModified();
            break;
        case Escape:
            QTest::keyClick(&page, Qt::Key_Escape);
            left = !page.IsModified();
            break;
        case TabChange:
            left = page.OnKillActive();
            break;
        case SheetCancel:
            left = page.OnQueryCancel();
            break;
        case ProjectChange:
            selectProject("Beta");
            left = page.GetProjectName() == "Beta";
            if (!left) {
                // A refused project change puts the list's selection back on the project still
                // shown.
                EXPECT_EQ(projectList()->currentItem()->text(), "Alpha") << name;
            }
            break;
        }
        EXPECT_EQ(left, c.leaves) << name;
        // The first question is always the leave question, str(147). A failed save adds its own
        // message after it, hence at least one entry.
        ASSERT_GE(asked.size(), 1) << name;
        EXPECT_EQ(asked[0].text, str(147)) << name;
        EXPECT_EQ(page.IsModified(), !c.leaves) << name;
        // Whatever the way out, Save stays on exactly when the edits are kept.
        EXPECT_EQ(button(kestProjectSettingsPP::kSaveButton)->isEnabled(), !c.leaves) << name;
    }
}

TEST_F(ProjectPageTest, NoOpChangesKeepSaveOff)
{
    kestProjectSettingsPP& page = openPage();
    // Choosing the project already shown reloads nothing.
    clearRequests();
    selectProject("Alpha");
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_FALSE(page.IsModified());
    // Unchecking the option and answering No leaves it checked and sends nothing.
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.AdminsHaveRWAccessAllProjects = 1;
    m_server.State().SetGlobalSettings(settings);
    page.LoadProjectSettings();
    clearRequests();
    answers = {IDNO};
    adminsOption()->click();
    EXPECT_TRUE(adminsOption()->isChecked());
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_FALSE(page.IsModified());
}

TEST_F(ProjectPageTest, OptionYesKeepsEditsWhenTheSaveFailsAndSavesAloneWithoutAProject)
{
    kestProjectSettingsPP& page = openPage();
    edit(kestProjectSettingsPP::kDescriptionEdit)->setText("Kept words");
    // The save that the option's Yes runs is made to fail on 1019. The edits and the option's new
    // state survive.
    m_server.State().InjectError(1019, 13, 1);
    answers = {IDYES};
    adminsOption()->click();
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(edit(kestProjectSettingsPP::kDescriptionEdit)->text(), "Kept words");
    EXPECT_TRUE(adminsOption()->isChecked());

    // An empty vault: the option is saved on its own.
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.AdminsHaveRWAccessAllProjects = 0;
    m_server.State().SetGlobalSettings(settings);
    // With no project to save, Yes writes the option alone and leaves the page unmodified, without
    // the no-project message.
    emptyVault();
    openPage(QString());
    answers = {IDYES};
    adminsOption()->click();
    EXPECT_FALSE(texts().contains(str(135)));
    EXPECT_EQ(m_server.State().GlobalSettings().AdminsHaveRWAccessAllProjects, 1);
    EXPECT_TRUE(adminsOption()->isChecked());
    EXPECT_FALSE(m_page->IsModified());
}

TEST_F(ProjectPageTest, TheProgramsSheetHoldsThePage)
{
    // Registration has to come before the sheet is built, because the sheet collects its pages
    // from what is registered.
    RegisterProjectPages();
    kestServerAdminPS sheet(QStringLiteral("Vault"));
    bool found = false;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        found |= qobject_cast<kestProjectSettingsPP*>(sheet.GetPage(i)) != nullptr;
    EXPECT_TRUE(found);
    // The project settings slot is the seventh tab, index 6.
    EXPECT_EQ(AdminPageTabPosition(kestAdminPageSlot::ProjectSettings), 6);
    // Registrations are cleared so they do not reach other tests.
    ClearAdminPages();
}
