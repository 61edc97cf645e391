// One pass of a first day with the keyboard alone, on the demo vault in the
// program's sheet: to the Projects page by Ctrl+Tab, a new project, Write
// granted to one name of its access table, saved, each step a few keys.

#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "app/controls/kestCListCtrl.h"
#include "pages/projects/kestProjectPages.h"
#include "pages/projects/kestProjectSettingsPP.h"
#include "pages/server/kestServerPages.h"
#include "pages_server/PagesFixture.h"
#include "testvault/TestVaultSeed.h"

#include <QApplication>
#include <QTest>

TEST_F(PagesTest, AKeyboardAloneReachesTheProjectsPageCreatesAProjectGrantsWriteAndSaves)
{
    seedDemoVaultAsAdmin();
    ClearAdminPages();
    RegisterServerPages();
    RegisterProjectPages();
    kestServerAdminPS sheet(QStringLiteral("Vault Administration"));
    ASSERT_TRUE(sheet.Create());
    sheet.resize(1100, 760);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, 60000));

    int keys = 0;
    QList<int> keysPerStep;
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ++keys;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &sheet, key, modifiers);
    };
    const auto endStep = [&] { keysPerStep << std::exchange(keys, 0); };
    // Tab until the control has the focus; every control of a page is
    // reached within one round of the page.
    const auto tabTo = [&](QWidget* control) {
        for (int round = 0; round < 40 && QApplication::focusWidget() != control; ++round)
            press(Qt::Key_Tab);
        return QApplication::focusWidget() == control;
    };

    // To the Projects page.
    for (int page = 0; page < sheet.GetPageCount() && !qobject_cast<kestProjectSettingsPP*>(sheet.GetActivePage());
         ++page)
        press(Qt::Key_Tab, Qt::ControlModifier);
    auto* projects = qobject_cast<kestProjectSettingsPP*>(sheet.GetActivePage());
    ASSERT_NE(projects, nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    SaveScreenshot(&sheet, QStringLiteral("keyboard_pass_projects_page"));
    endStep();

    // New Project..., name, Tab, description, Enter.
    m_modal.answerNext<CDialog>([&](CDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 60000));
        QWidget* name = dialog->focusWidget();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->objectName(), QStringLiteral("1011")) << "the name field has the focus";
        // Each text typed counts as one key.
        QTest::keyClicks(name, QStringLiteral("Valve"));
        QTest::keyClick(name, Qt::Key_Tab);
        QWidget* description = dialog->focusWidget();
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->objectName(), QStringLiteral("1012"));
        QTest::keyClicks(description, QStringLiteral("Valve body"));
        SaveScreenshot(dialog, QStringLiteral("keyboard_pass_new_project"));
        QTest::keyClick(description, Qt::Key_Return);
        keys += 4;
    });
    ASSERT_TRUE(tabTo(projects->GetDlgItem(kestProjectSettingsPP::kCreateButton)));
    press(Qt::Key_Space);
    // The desktop gives the sheet back its activation once the dialog has
    // gone; the offscreen platform leaves that to the program.
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, 60000));
    EXPECT_TRUE(asked.isEmpty()) << asked.value(0).text.toStdString();
    TestVaultProjectInfo made;
    ASSERT_EQ(m_server.State().GetProjectInfo(QStringLiteral("Valve"), &made), 0);
    endStep();

    // Write for the first name of the access table.
    auto* table = projects->GetDlgItemAs<kestCListCtrl>(kestProjectSettingsPP::kAccessTable);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(tabTo(table));
    press(Qt::Key_Down);
    press(Qt::Key_W, Qt::ControlModifier);
    const int row = table->currentIndex().row();
    ASSERT_GE(row, 0);
    const QString granted = table->GetItemText(row, 0);
    SaveScreenshot(&sheet, QStringLiteral("keyboard_pass_write_granted"));
    endStep();

    // Save.
    ASSERT_TRUE(tabTo(projects->GetDlgItem(kestProjectSettingsPP::kSaveButton)));
    press(Qt::Key_Space);
    endStep();

    QStringList writers;
    ASSERT_EQ(m_server.State().GetProjectAccess(QStringLiteral("Valve"), true, &writers), 0);
    EXPECT_TRUE(writers.contains(granted, Qt::CaseInsensitive)) << granted.toStdString();
    EXPECT_FALSE(projects->IsPageModified());
    for (int step = 0; step < keysPerStep.size(); ++step)
        EXPECT_LE(keysPerStep[step], 8) << "step " << step;
    QStringList counts;
    for (int count : keysPerStep)
        counts << QString::number(count);
    RecordProperty("keys_per_step", counts.join(QLatin1Char(',')).toStdString());
    ClearAdminPages();
}
