// The copy permissions dialog, driven by control id, and the project page's
// copy of access lists through it against the test vault.

#include "app/RecordingHelpOpener.h"
#include "app/Screenshot.h"
#include "pages_projects/ProjectPageFixture.h"

#include "app/controls/kestCListCtrl.h"
#include "model/kestProjects.h"
#include "operations/kestCopyProjectPermissions.h"
#include "operations/kestOperationsRegistration.h"
#include "platform/ui/CMenu.h"
#include "protocol/kestStringUtils.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QFileInfo>
#include <QTest>

namespace {

using Dialog = kestCopyProjectPermissions;

// A, its sub-projects A1 (with A1x) and A2, then B; the toolbox project
// last, which no list shows.
struct ProjectChain
{
    ProjectChain()
    {
        const struct
        {
            const char* name;
            int level;
            int kind;
        } nodes[] = {{"A", 0, 0}, {"A1", 1, 0}, {"A1x", 2, 0}, {"A2", 1, 0}, {"B", 0, 0}, {"Toolbox", 0, 4}};
        // Each node is linked to the one before it, so the chain runs in array order. The pointers
        // point into this object's own array, so a copied ProjectChain would still point into the
        // original one.
        for (int i = 0; i < 6; ++i) {
            m_nodes[i].m_Name = QString::fromLatin1(nodes[i].name);
            m_nodes[i].m_Level = nodes[i].level;
            m_nodes[i].m_Kind = nodes[i].kind;
            if (i > 0)
                m_nodes[i - 1].m_Next = &m_nodes[i];
        }
    }
    const kestProjects* Root() const { return &m_nodes[0]; }
    kestProjects m_nodes[6];
};

} // namespace

class CopyPermissionsDialogTest : public DialogTestBase
{
protected:
    // Runs the dialog with B as the source and `act` once it is up.
    int run(const std::function<void()>& act, int initial = 4)
    {
        // A fresh dialog is made for each run and kept as a member, not a local, because tests
        // read m_strSourceProject and m_strTargetProjects after runModal has returned.
        m_dialog = std::make_unique<Dialog>();
        // The dialog walks the chain from node 0 through m_Next, so m_projects must outlive
        // m_dialog.
        m_dialog->m_pProjects = m_projects.Root();
        // Row 4 is B among the five listed rows, which makes B the preselected source; the OK test
        // passes -1 to start with no source at all.
        m_dialog->m_nInitialSelection = initial;
        m_dialog->m_strProjectName = QStringLiteral("A");
        return runModal(*m_dialog, act);
    }
    kestCListCtrl* list() const { return m_dialog->GetDlgItemAs<kestCListCtrl>(Dialog::kTargetList); }
    QComboBox* combo() const { return m_dialog->GetDlgItemAs<QComboBox>(Dialog::kSourceCombo); }
    QPushButton* ok() const { return m_dialog->GetDlgItemAs<QPushButton>(IDOK); }
    QString countText() const { return m_dialog->GetDlgItemText(Dialog::kCountText); }
    // Formats string 706 with the checked count and the row count, for example counted(2, 5) once
    // rows 0 and 3 are checked.
    static QString counted(int checked, int all) { return FormatString(str(706), checked, all); }
    void check(std::initializer_list<int> rows, bool on = true) const
    {
        for (int row : rows)
            list()->SetCheck(row, on);
    }
    QList<int> checkedRows() const
    {
        QList<int> rows;
        for (int row = 0; row < list()->GetItemCount(); ++row)
            if (list()->GetCheck(row))
                rows << row;
        return rows;
    }
    // Sets the current row only, without checking it; the mark and subproject commands act on this
    // row.
    void mark(int row) const { list()->setCurrentIndex(list()->model()->index(row, 0)); }

    // Declared before m_dialog so that it is destroyed after it: members are destroyed in reverse
    // order, and the dialog points into these nodes.
    ProjectChain m_projects;
    std::unique_ptr<Dialog> m_dialog;
};

TEST_F(CopyPermissionsDialogTest, ListsTheProjectsIndentedAndCountsTheChecks)
{
    run([this] {
        QStringList rows;
        for (int row = 0; row < list()->GetItemCount(); ++row)
            rows << list()->GetItemText(row, 0);
        // Each level adds four spaces, so A1x at level 2 gets eight. The kind-4 node never
        // appears, which leaves five rows and five combo entries.
        EXPECT_EQ(rows, QStringList({"A", "    A1", "        A1x", "    A2", "B"}));
        EXPECT_EQ(combo()->count(), 5);
        EXPECT_EQ(combo()->currentText(), "B");
        EXPECT_EQ(list()->GetItemData(4), 1);
        EXPECT_EQ(countText(), counted(0, 5));
        EXPECT_FALSE(ok()->isEnabled());

        check({0, 3});
        EXPECT_EQ(countText(), counted(2, 5));
        EXPECT_TRUE(ok()->isEnabled());
        SaveScreenshot(m_dialog.get(), "copy_permissions_dialog");

        // The source cannot be checked.
        check({4});
        // Checking the source row is undone and asks string 707, and the count stays at 2 of 5.
        EXPECT_FALSE(list()->GetCheck(4));
        EXPECT_EQ(askedTexts(), QStringList{str(707)});
        EXPECT_EQ(countText(), counted(2, 5));

        // Choosing a checked project as the source clears its check.
        asked.clear();
        // Index 3 is A2, which is checked, so making it the source drops its check and moves the
        // source mark from row 4 to row 3.
        combo()->setCurrentIndex(3);
        EXPECT_EQ(checkedRows(), QList<int>{0});
        EXPECT_EQ(askedTexts(), QStringList{str(707)});
        EXPECT_EQ(list()->GetItemData(3), 1);
        EXPECT_EQ(list()->GetItemData(4), 0);
        EXPECT_EQ(m_dialog->GetSourceRow(), 3);
    });
}

TEST_F(CopyPermissionsDialogTest, CheckAllAndSubprojectCommands)
{
    run([this] {
        m_dialog->OnCmdMsg(Dialog::kCheckAllButton);
        // Check all leaves out only the source, so 4 of 5 rows are checked and no question is
        // asked.
        EXPECT_EQ(checkedRows(), (QList<int>{0, 1, 2, 3}));
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(countText(), counted(4, 5));
        m_dialog->OnCmdMsg(Dialog::kClearAllButton);
        EXPECT_TRUE(checkedRows().isEmpty());
        EXPECT_FALSE(ok()->isEnabled());

        // A project with the deeper-indented rows directly below it.
        const struct
        {
            int mark;
            unsigned int command;
            bool startChecked;
            QList<int> checked;
        } cases[] = {
            {0, Dialog::kCheckWithSubprojectsCommand, false, {0, 1, 2, 3}},
            {1, Dialog::kCheckWithSubprojectsCommand, false, {1, 2}},
            {2, Dialog::kCheckWithSubprojectsCommand, false, {2}},
            {1, Dialog::kClearWithSubprojectsCommand, true, {0, 3}},
            {3, Dialog::kCheckMarkCommand, false, {3}},
            {0, Dialog::kClearMarkCommand, true, {1, 2, 3}},
        };
        // Each case first clears or checks every row, then marks one row and runs its command. For
        // example, mark 1 with subprojects checks A1 and A1x: A2 is back at level 1, which ends
        // the deeper run.
        for (const auto& c : cases) {
            m_dialog->OnCmdMsg(c.startChecked ? Dialog::kCheckAllCommand : Dialog::kClearAllCommand);
            mark(c.mark);
            m_dialog->OnCmdMsg(c.command);
            EXPECT_EQ(checkedRows(), c.checked) << c.mark << " " << c.command;
        }

        // The context menu marks the clicked row and offers the commands.
        m_dialog->OnCmdMsg(Dialog::kClearAllCommand);
        QStringList offered;
        // Stands in for the popup. It records every id above zero and returns a command as if the
        // user had picked it.
        list()->SetMenuTracker([&offered](CMenu& menu, const QPoint&) -> unsigned int {
            for (int i = 0; i < menu.GetMenuItemCount(); ++i)
                if (const int id = menu.GetMenuItemID(i); id > 0)
                    offered << QString::number(id);
            return Dialog::kCheckWithSubprojectsCommand;
        });
        // The right click marks row 1 before the menu runs, so the returned command checks rows 1
        // and 2.
        m_dialog->OnListRightClick(1, QPoint(10, 10));
        EXPECT_EQ(offered, QStringList({"32796", "32797", "32798", "32799", "32800", "32801"}));
        EXPECT_EQ(checkedRows(), (QList<int>{1, 2}));
    });
}

TEST_F(CopyPermissionsDialogTest, OkHandsBackTheNamesWithoutIndentation)
{
    const int result = run([this] {
        // Nothing checked: OK refuses and the dialog stays.
        m_dialog->OnOK();
        EXPECT_EQ(askedTexts(), QStringList{str(710)});
        EXPECT_TRUE(m_dialog->isVisible());
        // Rows are checked out of order on purpose: the result lists the names in row order, with
        // their indentation stripped.
        check({3, 2});
        ok()->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_dialog->m_strSourceProject, "B");
    EXPECT_EQ(m_dialog->m_strTargetProjects, QStringList({"A1x", "A2"}));

    // Without a source OK refuses as well.
    asked.clear();
    // Run with no source (-1): OK refuses again, so only the act's end closes the dialog, with
    // IDCANCEL.
    EXPECT_EQ(run(
                  [this] {
                      check({0});
                      m_dialog->OnOK();
                      EXPECT_TRUE(m_dialog->isVisible());
                  },
                  -1),
              IDCANCEL);
    EXPECT_EQ(askedTexts(), QStringList{str(710)});
}

// The Help button and F1 open the dialog's own page, not the Projects
// page's, and the page ships.
TEST_F(CopyPermissionsDialogTest, HelpAndF1OpenTheDialogsOwnPage)
{
    RecordingHelpOpener opener;
    app.SetHelpOpener(&opener);
    app.m_bUseWebHelp = 0;
    // The path is set on the app before run, so the help request can build the page's file
    // location from it.
    app.m_strHelpFilePath = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    run([this] {
        m_dialog->GetDlgItemAs<QPushButton>(Dialog::kHelpButton)->click();
        // Pressed where the user is: in the list, which passes the key on.
        QTest::keyClick(list(), Qt::Key_F1);
        SaveScreenshot(m_dialog.get(), QStringLiteral("copy_permissions"));
        m_dialog->reject();
    });
    app.SetHelpOpener(nullptr);
    // Exactly two commands are expected, one from the Help button and one from F1.
    ASSERT_EQ(opener.run.size(), 2);
    for (const kestHelpCommand& command : opener.run) {
        const QFileInfo page(command.url.toLocalFile());
        EXPECT_EQ(page.fileName(), QStringLiteral("HIDD_COPY_PERMISSIONS.htm"));
        // isFile confirms that the page exists on disk, not just that its name is right.
        EXPECT_TRUE(page.isFile());
    }
}

class CopyPermissionsPageTest : public ProjectPageTest
{
};

TEST_F(CopyPermissionsPageTest, CopiesTheSourcesListsToTheCheckedProjectsAndReloads)
{
    TestVaultState& vault = m_server.State();
    // The second argument picks the write list when true; Beta starts with a write list of its
    // own, which the copy must replace.
    vault.SetProjectAccess("Alpha", false, {"cy", "design"});
    vault.SetProjectAccess("Alpha", true, {"bob"});
    vault.SetProjectAccess("Beta", true, {"dee"});
    RegisterOperations();
    kestProjectSettingsPP& page = openPage("Alpha");
    ASSERT_TRUE(button(kestProjectSettingsPP::kCopyPermissionsButton)->isEnabled());

    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<kestCopyProjectPermissions*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* targets = dialog->GetDlgItemAs<kestCListCtrl>(kestCopyProjectPermissions::kTargetList);
        // The page's project is the preselected source.
        EXPECT_EQ(dialog->GetDlgItemAs<QComboBox>(kestCopyProjectPermissions::kSourceCombo)->currentText(),
                  "Alpha");
        EXPECT_EQ(targets->GetItemCount(), 4);
        // The page's dialog lists four targets; rows 2 and 3 are Deep and Beta, and Sub is left
        // unchecked.
        targets->SetCheck(2, true); // Deep
        targets->SetCheck(3, true); // Beta
        SaveScreenshot(dialog, "copy_permissions_dialog_from_page");
        dialog->OnCmdMsg(IDOK);
    });
    press(kestProjectSettingsPP::kCopyPermissionsButton);

    // The copy must run without showing any message.
    EXPECT_TRUE(texts().isEmpty());
    for (const char* target : {"Deep", "Beta"}) {
        EXPECT_EQ(access(target, false), QStringList({"cy", "design"})) << target;
        EXPECT_EQ(access(target, true), QStringList{"bob"}) << target;
    }
    // Sub was not checked, so its read list stays empty.
    EXPECT_TRUE(access("Sub", false).isEmpty());
    // The page reads the project list again after the copy.
    const QList<int> sent = requests();
    // The first seven requests must match in this exact order, and the reload afterwards sends
    // request 1034 again somewhere after them.
    EXPECT_EQ(sent.mid(0, 7), (QList<int>{1034, 1008, 1009, 1019, 1020, 1019, 1020}));
    EXPECT_TRUE(sent.mid(7).contains(1034));
    EXPECT_EQ(page.GetProjectName(), "Alpha");
}
