// One pass of a first day with the keyboard alone, on the demo vault in the
// program's sheet: to the Projects page by Ctrl+Tab, a new project, Write
// granted to one name of its access table, saved, each step a few keys.

#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestRequestWait.h"
#include "pages/projects/kestProjectPages.h"
#include "pages/projects/kestProjectSettingsPP.h"
#include "pages/server/kestServerPages.h"
#include "pages_server/PagesFixture.h"
#include "testvault/TestVaultSeed.h"

#include <QApplication>
#include <QTest>

namespace {

// How late the vault answers the first request of each key: at once, or
// only after the wait window has come up, as on a busy machine.
class KeyboardPass : public PagesTest, public ::testing::WithParamInterface<int>
{
protected:
    void answerNextLate()
    {
        if (GetParam() == 0)
            return;
        TestVaultFault late = TestVaultFault::stall(0, GetParam());
        late.connections = 1;
        m_server.SetFault(TestVaultServer::Port::Admin, late);
        m_server.SetFault(TestVaultServer::Port::Request, late);
    }
};

} // namespace

TEST_P(KeyboardPass, AKeyboardAloneReachesTheProjectsPageCreatesAProjectGrantsWriteAndSaves)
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

    // A key may open a dialog or run requests, and a request slower than
    // the wait window's delay shows that window, which goes only once the
    // thread is idle again. Either takes the activation; the desktop gives
    // the sheet its activation back once they have gone, the offscreen
    // platform leaves that to the program. The next key goes where the
    // focus is once both have happened.
    const auto settle = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.GetRequestWait()->Window() == nullptr; }, 60000));
        if (QApplication::activeWindow() != &sheet) {
            sheet.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, 60000));
        }
    };
    int keys = 0;
    QList<int> keysPerStep;
    int waitWindows = 0;
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ++keys;
        answerNextLate();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &sheet, key, modifiers);
        waitWindows += app.GetRequestWait()->Window() ? 1 : 0;
        settle();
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
    if (GetParam() > 0) {
        EXPECT_GT(waitWindows, 0) << "the late answers showed the wait window";
    }
    for (int step = 0; step < keysPerStep.size(); ++step)
        EXPECT_LE(keysPerStep[step], 8) << "step " << step;
    QStringList counts;
    for (int count : keysPerStep)
        counts << QString::number(count);
    RecordProperty("keys_per_step", counts.join(QLatin1Char(',')).toStdString());
    ClearAdminPages();
}

INSTANTIATE_TEST_SUITE_P(Vault, KeyboardPass, ::testing::Values(0, kestRequestWait::kWindowDelayMs + 100),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param > 0 ? "AnswersAfterTheWaitWindowShows" : "AnswersAtOnce";
                         });
