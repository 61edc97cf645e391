#include "ProjectPageFixture.h"

#include "platform/ui/CMenu.h"

#include <QTest>

namespace {

// Clicks the centre of a cell of the access table.
void clickCell(kestCListCtrl* list, int row, int column)
{
    const QRect cell = list->visualRect(list->model()->index(row, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

} // namespace

TEST_F(ProjectPageTest, InheritedGrantsFollowTheGroupsExplicitGrants)
{
    TestVaultState& vault = m_server.State();
    // bob is in both groups; cy only in build.
    vault.SetProjectAccess("Alpha", true, {"build"});
    vault.SetProjectAccess("Alpha", false, {"design", "cy"});
    kestProjectSettingsPP& page = openPage();

    // Inherited write wins over inherited read; an explicit read stays.
    EXPECT_EQ(grantOf("bob"), Grant::InheritedWrite);
    EXPECT_EQ(grantOf("cy"), Grant::Read);
    EXPECT_EQ(grantOf("dee"), Grant::None);
    EXPECT_EQ(table()->GetItemText(rowOf("bob"), kestProjectAccessTable::kWriteColumn), str(671));
    EXPECT_EQ(table()->GetItemData(rowOf("bob")), 2);
    EXPECT_EQ(table()->GetItemData(rowOf("cy")), 1);
    EXPECT_EQ(table()->GetItemData(rowOf("dee")), 3);

    // Removing the write group's grant takes its members' marks at once;
    // the read group still passes read on.
    clickCell(table(), rowOf("build", true), kestProjectAccessTable::kWriteColumn);
    EXPECT_EQ(grantOf("build", true), Grant::None);
    EXPECT_EQ(grantOf("bob"), Grant::InheritedRead);
    EXPECT_EQ(table()->GetItemText(rowOf("bob"), kestProjectAccessTable::kReadColumn), str(672));
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(page.m_bAccessChanged);
    EXPECT_TRUE(button(kestProjectSettingsPP::kSaveButton)->isEnabled());

    // Only explicit grants are sent; the access-changed value goes with the record.
    clearRequests();
    ASSERT_TRUE(page.SaveProjectSettings());
    EXPECT_EQ(access("Alpha", false), (QStringList{"design", "cy"}));
    EXPECT_EQ(access("Alpha", true), QStringList{});
    // The record's last field is the access-changed value.
    EXPECT_EQ(requests().count(1018), 1);
    for (const TestVaultRecord& record : m_server.Connections(TestVaultServer::Port::Admin))
        if (record.Header.Request == 1018) {
            EXPECT_EQ(record.Received.right(4), QByteArray("\x01\x00\x00\x00", 4));
        }
    EXPECT_FALSE(page.m_bAccessChanged);
}

// A name that is a group's and a user's stands for the group's row, found
// from the top ignoring case: the server's grants, the member-of column and
// the inherited grants all go there, and the user's row gets none of them.
TEST_F(ProjectPageTest, ANameOfAGroupAndAUserIsTheGroupsRow)
{
    TestVaultState& vault = m_server.State();
    vault.AddUser("design");
    vault.AddUser("ops");
    vault.AddGroup("ops");
    vault.SetGroupMembers("build", {"cy", "design", "ops"}, {});
    vault.SetGroupMembers("ops", {"dee"}, {});
    vault.SetProjectAccess("Alpha", false, {"DESIGN"});
    vault.SetProjectAccess("Alpha", true, {"build"});
    kestProjectSettingsPP& page = openPage();

    const struct
    {
        const char* name;
        bool group;
        Grant grant;
        QString memberOf;
    } rows[] = {
        {"design", true, Grant::Read, "build"},
        {"design", false, Grant::None, ""},
        {"ops", true, Grant::InheritedWrite, "build"},
        {"ops", false, Grant::None, ""},
        {"cy", false, Grant::InheritedWrite, "build"},
        // The design group's own read passes on; what the ops group only
        // inherited does not.
        {"bob", false, Grant::InheritedRead, "design"},
        {"dee", false, Grant::None, "ops"},
    };
    for (const auto& r : rows) {
        const int row = rowOf(r.name, r.group);
        ASSERT_GE(row, 0) << r.name;
        EXPECT_EQ(page.GetAccessRows()->GetGrant(row), r.grant) << r.name << (r.group ? " group" : " user");
        EXPECT_EQ(table()->GetItemText(row, kestProjectAccessTable::kMemberOfColumn), r.memberOf)
            << r.name << (r.group ? " group" : " user");
    }
    // Unedited, the lists go back as they were read.
    EXPECT_TRUE(page.SaveProjectSettings());
    EXPECT_EQ(access("Alpha", false), QStringList{"design"});
    EXPECT_EQ(access("Alpha", true), QStringList{"build"});
}

TEST_F(ProjectPageTest, KeysAndMenuCommandsChangeOnlyWhatTheyName)
{
    m_server.State().SetProjectAccess("Alpha", false, {"cy"});
    kestProjectSettingsPP& page = openPage();
    kestCListCtrl* list = table();
    list->setCurrentIndex(list->model()->index(rowOf("cy"), 0));

    struct Step
    {
        const char* name;
        std::function<void()> act;
        Grant cy;
        bool modified;
    } const steps[] = {
        {"Ctrl+R on a row that has read", [&] { QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier); },
         Grant::Read, false},
        {"W without Ctrl", [&] { QTest::keyClick(list, Qt::Key_W); }, Grant::Read, false},
        {"Ctrl+W", [&] { QTest::keyClick(list, Qt::Key_W, Qt::ControlModifier); }, Grant::Write, true},
        {"Ctrl+minus", [&] { QTest::keyClick(list, Qt::Key_Minus, Qt::ControlModifier); }, Grant::None, true},
        {"menu mark all read", [&] { press(kestProjectSettingsPP::kMarkAllReadCommand); }, Grant::Read, true},
        {"mark all read again", [&] { press(kestProjectSettingsPP::kMarkAllReadCommand); }, Grant::Read,
         false},
        {"menu clear all", [&] { press(kestProjectSettingsPP::kClearAllMarksCommand); }, Grant::None, true},
        {"clear all again", [&] { press(kestProjectSettingsPP::kClearAllMarksCommand); }, Grant::None, false},
        {"click the name column", [&] { clickCell(list, rowOf("cy"), kestProjectAccessTable::kNameColumn); },
         Grant::None, false},
    };
    for (const Step& step : steps) {
        page.SetPageModified(false);
        step.act();
        EXPECT_EQ(grantOf("cy"), step.cy) << step.name;
        EXPECT_EQ(page.IsModified(), step.modified) << step.name;
    }
    // Rows never show as selected, though the selection mark moves.
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(list->GetSelectionMark(), rowOf("cy"));
}

// A right click and Shift+F10 (as the Menu key) bring up the access menu
// for the row, whose command applies.
TEST_F(ProjectPageTest, RightClickAndShiftF10TrackTheAccessMenu)
{
    kestProjectSettingsPP& page = openPage();
    page.show();
    kestCListCtrl* list = table();
    const struct
    {
        const char* name;
        std::function<void()> ask;
    } ways[] = {
        {"right click",
         [&] {
             const QRect cell = list->visualRect(list->model()->index(0, 0));
             QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                     list->viewport()->mapToGlobal(cell.center()));
             QApplication::sendEvent(list->viewport(), &event);
         }},
        {"Shift+F10",
         [&] {
             list->setFocus();
             list->setCurrentIndex(list->model()->index(0, 0));
             QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
         }},
    };
    for (const auto& way : ways) {
        page.OnCmdMsg(kestProjectSettingsPP::kClearAllMarksCommand);
        page.SetPageModified(false);
        QStringList offered;
        list->SetMenuTracker([&](CMenu& menu, const QPoint&) {
            for (int i = 0; i < menu.GetMenuItemCount(); ++i)
                offered << QString::number(menu.GetMenuItemID(i));
            return unsigned(kestProjectSettingsPP::kMarkAllWriteCommand);
        });
        way.ask();
        EXPECT_EQ(offered, (QStringList{"32780", "32781", "32782", "0", "32783", "32784", "32785"})) << way.name;
        for (int row = 0; row < page.GetAccessRows()->GetRowCount(); ++row)
            EXPECT_EQ(page.GetAccessRows()->GetGrant(row), Grant::Write) << way.name << " " << row;
        EXPECT_TRUE(page.IsModified()) << way.name;
    }
}

// The access table stands in the tab order where it stands on the page:
// Tab leads from it down the page to Save, and Shift+Tab back to it.
TEST_F(ProjectPageTest, TabFromTheAccessTableFollowsThePageDownToSave)
{
    kestProjectSettingsPP& page = openPage();
    page.show();
    page.SetPageModified(true);
    ASSERT_TRUE(button(kestProjectSettingsPP::kSaveButton)->isEnabled());
    QStringList below;
    for (int id : {kestProjectSettingsPP::kFolderEdit, kestProjectSettingsPP::kBrowseButton,
                   kestProjectSettingsPP::kAdminsOption, kestProjectSettingsPP::kHelpButton,
                   kestProjectSettingsPP::kSaveButton}) {
        QWidget* control = page.GetDlgItem(id);
        ASSERT_NE(control, nullptr) << id;
        if (control->isVisible() && control->isEnabled())
            below << QString::number(id);
    }
    table()->setFocus();
    QStringList reached;
    for (qsizetype stop = 0; stop < below.size(); ++stop) {
        QTest::keyClick(page.focusWidget(), Qt::Key_Tab);
        reached << page.focusWidget()->objectName();
    }
    EXPECT_EQ(reached, below);

    edit(kestProjectSettingsPP::kFolderEdit)->setFocus();
    QTest::keyClick(page.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(page.focusWidget(), table());
    QTest::keyClick(page.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(page.focusWidget(), parentCombo());
}
