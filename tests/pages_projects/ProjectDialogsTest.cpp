/*
 * Tests the project dialogs on their own: CheckName as a plain function over a table of names,
 * then the create dialog and the copy settings dialog shown modally through the page fixture's
 * whenModal. Each dialog's result is read from its public members after DoModal returns.
 */
#include "ProjectPageFixture.h"

#include "model/kestProjects.h"
#include "pages/projects/kestCopySettingsDialog.h"
#include "pages/projects/kestCreateProject.h"

TEST(CreateProjectNameTest, NamesFollowTheFolderNameRules)
{
    struct Case
    {
        const char* name;
        unsigned int refusal;
    } const cases[] = {
        {"Gearbox", 0},
        {"  Gearbox  ", 0},
        {"   ", 114},
        {"Gearbox.", 668},
        {".", 668},
        {"Gear/box", 115},
        {"Gear\\box", 115},
        {"Gear:box", 115},
        {"Gear*box", 115},
        {"Gear?box", 115},
        {"Gear\"box", 115},
        {"Gear<box>", 115},
        {"Gear|box", 115},
        {"Gear\tbox", 115},
        {"Gear\nbox", 115},
        {"My Toolbox References", 469},
        {"Standard Library References", 469},
        {"Library Components 2", 469},
        {"toolbox references", 0},
        {"con", 598},
        {"Lpt1", 598},
        {"nul", 598},
        {"COM9", 598},
        {"CON1", 0},
        {"COM0", 0},
        {"COM10", 0},
        {"AUX.txt", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kestCreateProject::CheckName(QString::fromUtf8(c.name)), c.refusal) << c.name;
}

class ProjectDialogsTest : public ProjectPageTest
{
};

TEST_F(ProjectDialogsTest, CreateDialogReturnsTheNameAsTypedAndOffersNoToolboxParent)
{
    kestCreateProject dialog;
    whenModal([this](QWidget* modal) {
        auto* create = qobject_cast<kestCreateProject*>(modal);
        ASSERT_NE(create, nullptr);
        auto* combo = create->GetDlgItemAs<QComboBox>(kestCreateProject::kParentCombo);
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        // str(157), the top-level choice, is at index 0 and preselected, followed by the indented
        // tree without the toolbox project.
        EXPECT_EQ(entries, (QStringList{str(157), "Alpha", "    Sub", "        Deep", "Beta"}));
        EXPECT_EQ(combo->currentIndex(), 0);
        auto* name = create->GetDlgItemAs<QLineEdit>(kestCreateProject::kNameEdit);
        auto* description = create->GetDlgItemAs<QLineEdit>(kestCreateProject::kDescriptionEdit);
        // An empty description is refused with the focus on its edit.
        name->setText(" Gamma ");
        create->OnCmdMsg(IDOK);
        // OK with an empty description shows str(116) and keeps the dialog open for the next
        // entries.
        EXPECT_EQ(texts(), QStringList{str(116)});
        description->setText(" Third ");
        // Index 2 is "    Sub"; m_strParent below comes back without the indentation.
        combo->setCurrentIndex(2);
        SaveScreenshot(create, "create_project_dialog");
        create->OnCmdMsg(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The dialog returns name and description untrimmed; trimming happens on the page, as the
    // create command test shows.
    EXPECT_EQ(dialog.m_strName, " Gamma ");
    EXPECT_EQ(dialog.m_strDescription, " Third ");
    EXPECT_EQ(dialog.m_strParent, "Sub");

    // With no projects the new project can only be top level; a failed list
    // closes the dialog as cancelled.
    emptyVault();
    kestCreateProject top;
    whenModal([](QWidget* modal) {
        auto* create = qobject_cast<kestCreateProject*>(modal);
        ASSERT_NE(create, nullptr);
        // Only the top-level entry is offered, which comes back as an empty parent.
        EXPECT_EQ(create->GetDlgItemAs<QComboBox>(kestCreateProject::kParentCombo)->count(), 1);
        create->GetDlgItemAs<QLineEdit>(kestCreateProject::kNameEdit)->setText("Top");
        create->GetDlgItemAs<QLineEdit>(kestCreateProject::kDescriptionEdit)->setText("t");
        create->OnCmdMsg(IDOK);
    });
    ASSERT_EQ(top.DoModal(), IDOK);
    EXPECT_EQ(top.m_strParent, "");

    asked.clear();
    // A failed request 1034 ends DoModal as IDCANCEL with no handler needed, after one message
    // ending in str(113).
    m_server.State().InjectError(1034, 13, 1);
    kestCreateProject failed;
    EXPECT_EQ(failed.DoModal(), IDCANCEL);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.endsWith(str(113)));
}

TEST_F(ProjectDialogsTest, CopySettingsDialogReturnsTheChosenProjectTrimmed)
{
    kestProjects deep;
    deep.m_Name = "Deep";
    deep.m_Level = 1;
    kestProjects toolbox;
    toolbox.m_Name = "Toolbox References";
    toolbox.m_Kind = kestProjects::kKindToolbox;
    toolbox.m_Next = &deep;
    kestProjects root;
    root.m_Name = "Alpha";
    // Chain Alpha, Toolbox References, Deep, linked through m_Next.
    root.m_Next = &toolbox;

    struct Case
    {
        int preselected;
        QString chosen;
    } const cases[] = {{1, "Deep"}, {0, "Alpha"}, {5, ""}};
    for (const Case& c : cases) {
        kestCopySettingsDialog dialog;
        dialog.m_pProjects = &root;
        dialog.m_nSelected = c.preselected;
        whenModal([&](QWidget* modal) {
            auto* copy = qobject_cast<kestCopySettingsDialog*>(modal);
            ASSERT_NE(copy, nullptr);
            // Two entries: the toolbox-kind project is left out of the combo.
            EXPECT_EQ(copy->GetDlgItemAs<QComboBox>(kestCopySettingsDialog::kProjectCombo)->count(), 2);
            if (c.preselected == 1)
                SaveScreenshot(copy, "copy_settings_dialog");
            copy->OnCmdMsg(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_strProject, c.chosen) << c.preselected;
    }
}
