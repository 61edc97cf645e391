/*
 * Drives the project settings page's command buttons against the test vault, then checks what the
 * vault holds, what the page lists, which message boxes appeared and which requests were sent.
 * Create tests script the create dialog through whenModal and record, in reopened, the entries of
 * a dialog that comes back after a refusal. Delete tests queue an answer for the confirmation box
 * and inject vault errors by request id. The dialog buttons are checked through lambdas from
 * installOpeners, which log to opened and return openerResult. The last test instead goes through
 * the program's real delete-revisions dialog after RegisterOperations.
 */
#include "ProjectPageFixture.h"

#include "model/kestProjects.h"
#include "operations/kestDeleteRevCListCtrl.h"
#include "operations/kestDeleteRevDialog.h"
#include "operations/kestOperationsRegistration.h"
#include "pages/projects/kestCreateProject.h"
#include "testvault/TestVaultDocuments.h"

#include <QAbstractButton>
#include <QTest>

// Each TEST_F gets a fresh fixture, so these fields start empty or at their initializers; tests
// that loop over cases clear opened and reopened themselves.
class ProjectCommandsTest : public ProjectPageTest
{
protected:
    // Fills the create dialog once it runs and presses OK; a dialog that
    // stays open (refused entries) is cancelled so the test goes on.
    void scriptCreate(const QString& name, const QString& description, const QString& parent)
    {
        m_modal.dropOptional();
        whenModal([=, this](QWidget* modal) {
            auto* dialog = qobject_cast<kestCreateProject*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->GetDlgItemAs<QLineEdit>(kestCreateProject::kNameEdit)->setText(name);
            dialog->GetDlgItemAs<QLineEdit>(kestCreateProject::kDescriptionEdit)->setText(description);
            auto* combo = dialog->GetDlgItemAs<QComboBox>(kestCreateProject::kParentCombo);
            // findText gives -1 for a parent that isn't offered, and setCurrentIndex(-1) leaves
            // the combo with no current item instead of failing the test here.
            combo->setCurrentIndex(combo->findText(parent));
            dialog->OnCmdMsg(IDOK);
            // Still visible after OK means the dialog itself refused the entries; returning leaves
            // it open, and whenModal then cancels it.
            if (dialog->isVisible())
                return;
            // A refused project brings the dialog back: what it shows then is
            // kept and the dialog cancelled.
            m_modal.answerNext<kestCreateProject>(
                [this](kestCreateProject* again) {
                    auto* combo = again->GetDlgItemAs<QComboBox>(kestCreateProject::kParentCombo);
                    // Stored as name, description, parent text, the order
                    // CreateFailuresLeaveThePageAsItWas compares against.
                    reopened = {again->GetDlgItemText(kestCreateProject::kNameEdit),
                                again->GetDlgItemText(kestCreateProject::kDescriptionEdit), combo->currentText()};
                },
                true);
        });
    }
    // Stays empty when no create dialog came back after OK.
    QStringList reopened;
    void installOpeners()
    {
        // These are the hooks the page calls for its dialog buttons, and filling them in is what
        // lets those buttons enable; TearDown resets them to empty.
        kestProjectCommandOpeners& openers = ProjectCommandOpeners();
        openers.CopyPermissions = [this](const QString& project, int index, const kestProjects* projects,
                                         kestCopyPermissionsChoice& choice) {
            // Logs the page's project, the index and the name at the head of the projects list,
            // e.g. "copy permissions Sub 1 Alpha" with Sub open.
            opened
                << QStringLiteral("copy permissions %1 %2 %3").arg(project).arg(index).arg(projects->m_Name);
            // The page copies according to what is written back here: copyChoice {"Alpha",
            // {"Beta", "Sub"}} makes Alpha the source and Beta and Sub the targets.
            choice = copyChoice;
            // openerResult decides whether the page treats the dialog as accepted; bulk load
            // reloads the list only on IDOK.
            return openerResult;
        };
        openers.DeleteRev = [this](const QString& project) {
            opened << "delete revisions " + project;
            return openerResult;
        };
        openers.BulkLoad = [this](const QString& project) {
            opened << "bulk load " + project;
            return openerResult;
        };
        openers.CopyProject = [this](const QString& project) {
            opened << "copy project " + project;
            return openerResult;
        };
    }

    QStringList opened;
    int openerResult = IDOK;
    kestCopyPermissionsChoice copyChoice;
};

TEST_F(ProjectCommandsTest, CreateSendsATrimmedNameAndSelectsTheNewProject)
{
    kestProjectSettingsPP& page = openPage();
    // The typed name has spaces around it, which must be gone before the name is sent.
    scriptCreate("  Gamma ", "Third", "Alpha");
    press(kestProjectSettingsPP::kCreateButton);

    // No message box at all means the vault accepted the project on the first try.
    EXPECT_TRUE(texts().isEmpty());
    TestVaultState::Project gamma;
    ASSERT_TRUE(m_server.State().FindProject("Gamma", &gamma));
    EXPECT_EQ(gamma.Info.Parent, "Alpha");
    EXPECT_EQ(gamma.Info.Description, "Third");
    EXPECT_EQ(page.GetProjectName(), "Gamma");
    // Four spaces per level: Gamma, a child of Alpha, follows Sub's subtree, and the toolbox
    // project is not listed.
    EXPECT_EQ(listEntries(), (QStringList{"Alpha", "    Sub", "        Deep", "    Gamma", "Beta"}));
}

TEST_F(ProjectCommandsTest, CreateFailuresLeaveThePageAsItWas)
{
    struct Case
    {
        const char* name;
        int injected;
        QString shown;
    } const cases[] = {
        {"Beta", 0, FormatString(str(154), "Beta")},
        {"Fresh", 13, str(155)},
    };
    for (const Case& c : cases) {
        kestProjectSettingsPP& page = openPage();
        if (c.injected)
            m_server.State().InjectError(1024, c.injected, 1);
        scriptCreate(c.name, "words", "Alpha");
        // Cleared after scriptCreate so a value left from the previous case can't satisfy this
        // one.
        reopened.clear();
        press(kestProjectSettingsPP::kCreateButton);
        ASSERT_EQ(asked.size(), 1) << c.name;
        // endsWith allows for text the page puts before the message under test.
        EXPECT_TRUE(asked[0].text.endsWith(c.shown)) << c.name;
        EXPECT_EQ(reopened, QStringList({c.name, "words", "Alpha"})) << c.name;
        // The dialog that comes back reads the possible parents again.
        EXPECT_EQ(requests(), (QList<int>{1034, 1024, 1034})) << c.name;
        // The selection stays on Alpha, the project openPage chose, since nothing was created.
        EXPECT_EQ(page.GetProjectName(), "Alpha") << c.name;
    }
}

TEST_F(ProjectCommandsTest, DeleteReportsWhatKeepsTheProject)
{
    TestVaultState& vault = m_server.State();
    // This document in Beta is what keeps Beta from being deleted in every case below.
    ASSERT_EQ(vault.AddDocument("Beta", {"gear.tvrprt", "B", "bob"}), 0);
    struct Case
    {
        const char* name;
        int injected;
        QString shown;
    } const cases[] = {
        {"documents", 0, str(150) + FormatString(str(151), "", "gear.tvrprt", "B", "Beta") + str(152)},
        {"empty table", 301, str(150) + str(152)},
        {"other failure", 13, FormatString(str(153), 13)},
    };
    for (const Case& c : cases) {
        openPage("Beta");
        if (c.injected)
            vault.InjectError(1025, c.injected, 1);
        // One answer, for the confirmation box str(149) that every case shows first.
        answers = {IDOK};
        press(kestProjectSettingsPP::kDeleteButton);
        EXPECT_EQ(texts(), (QStringList{FormatString(str(149), "Beta"), c.shown})) << c.name;
        // Exactly {1025}: a refused delete sends no reload request.
        EXPECT_EQ(requests(), QList<int>{1025}) << c.name;
    }

    // Deleted: the list is rebuilt without it.
    kestProjectSettingsPP& page = openPage("Sub");
    answers = {IDOK};
    // Sub has Deep beneath it and no documents; both leave the list and the selection falls back
    // to Alpha.
    press(kestProjectSettingsPP::kDeleteButton);
    EXPECT_EQ(listEntries(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(page.GetProjectName(), "Alpha");
}

TEST_F(ProjectCommandsTest, DeleteWithoutAProjectSendsNothing)
{
    emptyVault();
    openPage(QString());
    press(kestProjectSettingsPP::kDeleteButton);
    // With no project selected, only str(135) is shown: no confirmation box and no request.
    EXPECT_EQ(texts(), QStringList{str(135)});
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(ProjectCommandsTest, DialogButtonsWaitForTheirOpeners)
{
    openPage();
    const int ids[] = {kestProjectSettingsPP::kCopyPermissionsButton, kestProjectSettingsPP::kDeleteRevButton,
                       kestProjectSettingsPP::kBulkLoadButton, kestProjectSettingsPP::kCopyProjectButton};
    for (int id : ids)
        EXPECT_FALSE(button(id)->isEnabled()) << id;
    installOpeners();
    // The page reads the openers again when it is activated; without this call the buttons would
    // keep the disabled state from openPage.
    m_page->OnSetActive();
    for (int id : ids)
        EXPECT_TRUE(button(id)->isEnabled()) << id;
    SaveScreenshot(m_page.get(), "project_settings_page_commands");
}

TEST_F(ProjectCommandsTest, CopyPermissionsGoesOnAfterAFailedTargetButNeverWritesAnUnreadList)
{
    TestVaultState& vault = m_server.State();
    // Alpha's read list holds cy and its write list bob; these are the lists copied.
    vault.SetProjectAccess("Alpha", false, {"cy"});
    vault.SetProjectAccess("Alpha", true, {"bob"});
    installOpeners();
    copyChoice = {"Alpha", {"Beta", "Sub"}};
    openPage("Sub");

    // The first 1019 fails; the message names Beta, the first target, and the copy still goes on
    // to Sub.
    vault.InjectError(1019, 13, 1);
    press(kestProjectSettingsPP::kCopyPermissionsButton);
    EXPECT_EQ(opened, QStringList{"copy permissions Sub 1 Alpha"});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.endsWith(FormatString("%s %s\n%s", str(711), "Beta", str(138))));
    EXPECT_EQ(access("Beta", true), QStringList{"bob"});
    EXPECT_EQ(access("Sub", false), QStringList{"cy"});
    EXPECT_EQ(access("Sub", true), QStringList{"bob"});
    // Only the first six requests are compared: a list reload, the reads of Alpha's two lists,
    // then the writes for Beta, failing at its first, and Sub.
    EXPECT_EQ(requests().mid(0, 6), (QList<int>{1034, 1008, 1009, 1019, 1020, 1019}));

    // A source list that cannot be read stops the copy.
    for (int failing : {1008, 1009}) {
        clearRequests();
        asked.clear();
        vault.InjectError(failing, 13, 1);
        press(kestProjectSettingsPP::kCopyPermissionsButton);
        // Neither write request goes out once a source read has failed.
        EXPECT_FALSE(requests().contains(1019)) << failing;
        EXPECT_FALSE(requests().contains(1020)) << failing;
        ASSERT_EQ(asked.size(), 1) << failing;
        EXPECT_TRUE(asked[0].text.endsWith(
            FormatString("%s %s\n%s", str(711), "Alpha", str(failing == 1008 ? 145 : 146))));
    }

    // One project besides the toolbox project: nothing to copy to.
    emptyVault();
    addProject("Solo", "");
    addProject("Toolbox References", "");
    // The same kind SetUp gives this project, which is not counted as a copy target, so str(709)
    // is shown and the opener is never called.
    vault.SetProjectKind("Toolbox References", 4);
    opened.clear();
    openPage("Solo");
    press(kestProjectSettingsPP::kCopyPermissionsButton);
    EXPECT_EQ(texts(), QStringList{str(709)});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ProjectCommandsTest, DialogCommandsHandOverTheProjectAndReloadAsTheySay)
{
    installOpeners();
    struct Case
    {
        const char* name;
        int button;
        int result;
        QString opened;
        bool reloads;
    } const cases[] = {
        {"bulk load OK", kestProjectSettingsPP::kBulkLoadButton, IDOK, "bulk load Alpha", true},
        {"bulk load cancelled", kestProjectSettingsPP::kBulkLoadButton, IDCANCEL, "bulk load Alpha", false},
        {"copy project cancelled", kestProjectSettingsPP::kCopyProjectButton, IDCANCEL, "copy project Alpha",
         true},
    };
    for (const Case& c : cases) {
        openPage();
        opened.clear();
        openerResult = c.result;
        press(c.button);
        EXPECT_EQ(opened, QStringList{c.opened}) << c.name;
        EXPECT_EQ(requests().contains(1034), c.reloads) << c.name;
    }
    // Even a cancelled copy rebuilds the project list.
    openPage();
    // Omega is added to the vault behind the page's back, so seeing it listed proves the cancelled
    // copy re-read the projects.
    addProject("Omega", "");
    openerResult = IDCANCEL;
    press(kestProjectSettingsPP::kCopyProjectButton);
    EXPECT_TRUE(listEntries().contains("Omega"));

    // Deleting revisions needs an archive folder.
    opened.clear();
    openPage();
    press(kestProjectSettingsPP::kDeleteRevButton);
    // With no archive folder set, only str(470) is shown and the opener is never called.
    EXPECT_EQ(texts(), QStringList{str(470)});
    EXPECT_TRUE(opened.isEmpty());
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.ArchiveDirectory = "D:\\Archive";
    m_server.State().SetGlobalSettings(settings);
    press(kestProjectSettingsPP::kDeleteRevButton);
    EXPECT_EQ(opened, QStringList{"delete revisions Alpha"});

    // Unsaved edits: OK/Cancel before copying permissions, Cancel ends it.
    opened.clear();
    openPage();
    edit(kestProjectSettingsPP::kDescriptionEdit)->setText("edited");
    answers = {IDCANCEL};
    press(kestProjectSettingsPP::kCopyPermissionsButton);
    EXPECT_EQ(asked.size(), 1);
    // MB_TYPEMASK keeps only the button set, so icon or other flags don't affect the check.
    EXPECT_EQ(asked[0].type & MB_TYPEMASK, unsigned(MB_OKCANCEL));
    EXPECT_TRUE(opened.isEmpty());
    // Cancel leaves the edit unsaved and the copy-permissions opener uncalled.
    EXPECT_TRUE(m_page->IsModified());
}

// The page's delete-revisions button opens the program's own dialog on the
// page's project, and the revisions checked there leave the vault.
TEST_F(ProjectCommandsTest, DeleteRevisionsThroughItsButtonDeletesTheCheckedRevisionInTheVault)
{
    TestVaultState& vault = m_server.State();
    TestVaultGlobalSettings settings = vault.GlobalSettings();
    settings.ArchiveDirectory = "D:\\Archive";
    vault.SetGlobalSettings(settings);
    TestVaultRevisionInfo scheme;
    scheme.UseSequentialRev = 1;
    vault.SetRevisionScheme(scheme);
    constexpr qint64 kDay = 86400;
    constexpr qint64 kNow = 12000 * kDay;
    // The clock is fixed at kNow so the revision ages of 400, 30 and 2 days don't depend on when
    // the test runs.
    vault.SetRevisionClock([] { return kNow; });
    TestVaultDocument wheel;
    wheel.Name = "wheel.tvrprt";
    wheel.Project = "Beta";
    wheel.Owner = "ann";
    for (const auto& [rev, age] : {std::pair<const char*, int>{"A", 400}, {"B", 30}, {"C", 2}}) {
        TestVaultRevision r;
        r.Record.Rev = rev;
        r.SavedTime = kNow - age * kDay;
        wheel.Revisions.append(r);
    }
    ASSERT_EQ(vault.Documents().AddDocument(wheel), 0);
    // The enabled check below relies on this registration to give the delete-revisions button its
    // opener.
    RegisterOperations();
    openPage("Beta");
    ASSERT_TRUE(button(kestProjectSettingsPP::kDeleteRevButton)->isEnabled());

    QString project;
    QStringList listed;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<kestDeleteRevDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        project = dialog->GetProjectName();
        // The dialog loads its rows while it runs; the handler waits up to 60 seconds for loading
        // to finish before reading them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->IsLoaded() && !dialog->IsRunning(); }, 60000));
        kestDeleteRevCListCtrl* list = dialog->GetList(kestDeleteRev::deleteList);
        for (int row = 0; row < list->GetItemCount(); ++row) {
            listed << list->GetItemText(row, 0) + "/" + list->GetItemText(row, 1);
            // SetCheck runs for every row, so only revision A, the 400-day-old one, ends up
            // checked.
            list->SetCheck(row, list->GetItemText(row, 1) == "A");
        }
        dialog->GetDlgItemAs<QAbstractButton>(IDOK)->click();
        // Waits inside the dialog's loop for the deletion run to end, so the vault is checked only
        // after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsRunning(); }, 60000));
    });
    press(kestProjectSettingsPP::kDeleteRevButton);
    EXPECT_EQ(project, "Beta");
    EXPECT_EQ(listed, (QStringList{"wheel.tvrprt/A", "wheel.tvrprt/B", "wheel.tvrprt/C"}));
    // Joining the texts puts any unexpected message into the failure output.
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
    TestVaultDocument after;
    ASSERT_TRUE(vault.Documents().FindDocument("wheel.tvrprt", &after));
    QStringList revisions;
    for (const TestVaultRevision& r : after.Revisions)
        revisions << r.Name();
    EXPECT_EQ(revisions, (QStringList{"B", "C"}));
}
