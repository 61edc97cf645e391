/*
 * Drives the notification (trigger) page and the add-in page against the test vault, and tests the
 * queue-path helpers without a fixture. Each page is built through the fixture's open<>(), clicked
 * by control id, saved, and then checked against the vault's state or against the application's
 * cached add-in values. TriggerPageTest turns notifications on in the vault before each test and
 * changes the queue's format name by rewriting the vault's notification record.
 */
#include "ServerPagesFixture.h"

#include "explorer/BrowseForNetworkPath.h"
#include "pages/server/kestQVAddInPP.h"
#include "pages/server/kestTriggerSettingsPP.h"

#include <QLineEdit>

// Per these cases, a machine name is only taken from the full DIRECT=OS:machine\path form: with no
// path, no DIRECT= prefix, or a TCP address, the result is empty.
TEST(QueuePathTest, Grammar)
{
    const std::pair<const char*, const char*> machines[] = {
        {"DIRECT=OS:vault01\\Private$\\Morvane", "vault01"},
        {"DIRECT=OS:vault01", ""},
        {"OS:vault01\\Private$\\Morvane", ""},
        {"DIRECT=TCP:10.0.0.1\\Private$\\Morvane", ""},
        {"", ""},
    };
    for (const auto& [name, machine] : machines)
        EXPECT_EQ(kestTriggerSettingsPP::GetQueueMachine(name), QString(machine)) << name;
    // Building is the reverse of that grammar, except that an empty machine gives an empty string,
    // not a path with no machine.
    EXPECT_EQ(kestTriggerSettingsPP::MakeQueuePath("vault01"),
              QStringLiteral("DIRECT=OS:vault01\\Private$\\Morvane"));
    EXPECT_EQ(kestTriggerSettingsPP::MakeQueuePath(""), QString());
}

class TriggerPageTest : public ServerPagesTest
{
protected:
    // Notifications start allowed, so the switch 1145 opens on and its dependent controls open
    // enabled.
    void SetUp() override
    {
        ServerPagesTest::SetUp();
        TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
        settings.AllowNotifications = 1;
        m_server.State().SetGlobalSettings(settings);
    }
    // Reads the whole record and writes it back with only FormatName changed, so the Flags stay as
    // they were.
    void setFormatName(const QString& name)
    {
        TestVaultNotificationInfo info = m_server.State().Notifications();
        info.FormatName = name;
        m_server.State().SetNotifications(info);
    }
};

TEST_F(TriggerPageTest, FormatNameIsKeptUnlessTheComputerWasEdited)
{
    const QString otherShape = QStringLiteral("DIRECT=TCP:10.0.0.1\\Private$\\Morvane");
    setFormatName(otherShape);
    auto page = open<kestTriggerSettingsPP>();
    SaveScreenshot(page.get(), QStringLiteral("trigger_page"));
    // A TCP-shaped name yields no machine, so the computer box is empty, yet saving writes the
    // stored name back unchanged.
    EXPECT_EQ(page->GetDlgItemText(1148), QString());
    click(*page, 1135);
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(m_server.State().Notifications().FormatName, otherShape);
    EXPECT_TRUE(m_server.State().Notifications().Flags[0]);

    // A cancelled browse changes nothing; a chosen computer is an edit.
    SetNetworkPicker([](QWidget*) { return std::optional<QString>(); });
    page->OnBrowseMachine();
    EXPECT_FALSE(page->IsModified());
    SetNetworkPicker([](QWidget*) { return std::optional<QString>("vault02"); });
    page->OnBrowseMachine();
    // The stub is removed so later calls do not reach it.
    SetNetworkPicker(nullptr);
    EXPECT_TRUE(page->IsModified());
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(m_server.State().Notifications().FormatName,
              QStringLiteral("DIRECT=OS:vault02\\Private$\\Morvane"));

    page->LoadSettings();
    // Clearing the box counts as an edit and saves an empty format name.
    page->GetDlgItemAs<QLineEdit>(1148)->clear();
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(m_server.State().Notifications().FormatName, QString());
}

// A record that did not arrive must not go back as the template's choices
// and an empty queue name: the page stays offline until it is read.
TEST_F(TriggerPageTest, AnUnreadRecordIsNeverSavedAndAFailedSaveKeepsTheEdits)
{
    const QString queue = QStringLiteral("DIRECT=OS:vault01\\Private$\\Morvane");
    setFormatName(queue);
    const TestVaultNotificationInfo before = m_server.State().Notifications();
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.AllowNotifications = 1;
    m_server.State().SetGlobalSettings(settings);
    // The events and the queue are unavailable; the switch still is the
    // vault's and goes back, the record does not.
    m_server.State().InjectError(1048, 212, 1);
    auto page = open<kestTriggerSettingsPP>();
    EXPECT_TRUE(wasAsked(765));
    EXPECT_FALSE(page->IsOffline());
    // The record was not read, so its controls stay disabled, while the switch 1145 still belongs
    // to the vault and stays usable.
    EXPECT_FALSE(enabled(*page, 1136));
    EXPECT_FALSE(enabled(*page, 1148));
    EXPECT_FALSE(enabled(*page, 1149));
    EXPECT_TRUE(enabled(*page, 1145));
    EXPECT_TRUE(page->GetDlgItem(kestAdminPageBase::kOfflineBannerId)->isVisibleTo(page.get()));
    SaveScreenshot(page.get(), "notifications_page_events_unavailable");
    // Three clicks leave the switch the opposite of how it opened (allowed), which is why
    // AllowNotifications is 0 after the save.
    click(*page, 1145);
    click(*page, 1145);
    EXPECT_FALSE(enabled(*page, 1136));
    click(*page, 1145);
    const int connections = adminCount();
    click(*page, 1146);
    // The save writes the switch and then reads again, but never sends the record's write 1049, so
    // the vault's record keeps its earlier value.
    EXPECT_EQ(adminRequests(connections), QList<int>({1035, 1036, 1035, 1048}));
    EXPECT_EQ(m_server.State().Notifications(), before);
    EXPECT_EQ(m_server.State().GlobalSettings().AllowNotifications, 0);

    // A lost connection takes the page offline: nothing of it can be saved.
    m_server.State().InjectError(1048, 41, 1);
    page->LoadSettings();
    EXPECT_TRUE(page->IsOffline());
    EXPECT_FALSE(page->Save());
    // The gone state and the settings the save changed are restored so that Read again starts from
    // a vault that answers.
    app.ClearServerGone();
    m_server.State().SetGlobalSettings(settings);

    // Read again reads the page whole, as the next activation would.
    click(*page, kestAdminPageBase::kReadAgainButtonId);
    EXPECT_FALSE(page->IsOffline());
    EXPECT_FALSE(page->GetDlgItem(kestAdminPageBase::kOfflineBannerId)->isVisibleTo(page.get()));
    ASSERT_EQ(page->GetDlgItemText(1148), QStringLiteral("vault01"));
    click(*page, 1136);
    // With the record's write refused, the page keeps the click, and the vault's Flags[1] stays
    // false.
    m_server.State().InjectError(1049, 212, 1);
    EXPECT_FALSE(page->SaveSettings());
    EXPECT_TRUE(wasAsked(766));
    EXPECT_TRUE(page->IsModified());
    EXPECT_FALSE(m_server.State().Notifications().Flags[1]);
}

// Every test answers: the server's own report, a plain success naming the
// queue's computer, or the server error.
TEST_F(TriggerPageTest, TheQueueTestAlwaysAnswers)
{
    setFormatName("DIRECT=OS:vault01\\Private$\\Morvane");
    auto page = open<kestTriggerSettingsPP>();
    // The vault's name is cleared after the page has loaded vault01, so the test reports on what
    // the vault holds now, not on what the page read.
    setFormatName("");
    page->OnTestQueue();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, "No notification queue is set.");
    asked.clear();

    setFormatName("DIRECT=OS:vault01\\Private$\\Morvane");
    page->OnTestQueue();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(8215).arg("vault01"));
    asked.clear();

    // A computer typed but not saved adds the 8217 line after the report on the stored queue's
    // machine.
    page->SetDlgItemText(1148, "vault02");
    page->OnTestQueue();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(8215).arg("vault01") + "\n" + str(8217));
    asked.clear();

    // No count is given here, and the failure shows as the server error with 8216 as its context.
    m_server.State().InjectError(1050, 13);
    page->OnTestQueue();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, serverError(13, str(8216)));
}

TEST_F(TriggerPageTest, SwitchingNotificationsOffKeepsTheEventStates)
{
    auto page = open<kestTriggerSettingsPP>();
    // Turning notifications off disables 1137, 1148 and 1149, but the event just ticked is still
    // saved as Flags[2].
    click(*page, 1137);
    click(*page, 1145);
    for (int id : {1137, 1148, 1149})
        EXPECT_FALSE(enabled(*page, id)) << id;
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(m_server.State().GlobalSettings().AllowNotifications, 0);
    EXPECT_TRUE(m_server.State().Notifications().Flags[2]);
}

class AddInPageTest : public ServerPagesTest
{
};

TEST_F(AddInPageTest, ModesSetTheControlsAndSaveTheSixValues)
{
    // Per case: the mode, the six cached values the page opens with, the ids expected checked, ids
    // that must be enabled, and the six values after saving. For example, {2,1,0,1,2,5} checks
    // 1413, 1414, 1415, 1417 and 1420 and saves {2,1,1,1,0,2}; a first value of 7 still opens on
    // 1423.
    struct Case
    {
        int mode;
        QList<qint32> cached;
        QList<int> checkedIds;
        QList<int> enabledIds;
        QList<qint32> saved;
    };
    const Case cases[] = {
        {0, {0, 1, 1, 1, 1, 1}, {1421, 1416, 1419}, {}, {0, 0, 0, 0, 0, 0}},
        {1, {1, 0, 0, 0, 1, 1}, {1422, 1413, 1414, 1415, 1417, 1418}, {}, {1, 1, 1, 1, 0, 0}},
        {2, {2, 1, 0, 1, 2, 5}, {1423, 1413, 1414, 1415, 1417, 1420}, {1413, 1416, 1420}, {2, 1, 1, 1, 0, 2}},
        {2, {7, 0, 0, 0, 1, 0}, {1423, 1414, 1416, 1418}, {1413, 1415}, {2, 1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        // The page reads and writes the application's cached array, not the vault.
        std::copy(c.cached.begin(), c.cached.end(), app.m_globalSettings.m_AddIn);
        auto page = open<kestQVAddInPP>();
        for (int id : {1421, 1422, 1423, 1413, 1414, 1415, 1416, 1417, 1418, 1419, 1420})
            EXPECT_EQ(checked(*page, id), c.checkedIds.contains(id)) << "mode " << c.mode << " id " << id;
        for (int id : c.enabledIds)
            EXPECT_TRUE(enabled(*page, id)) << "mode " << c.mode << " id " << id;
        // Outside mode 2, 1416 is disabled.
        if (c.mode != 2) {
            EXPECT_FALSE(enabled(*page, 1416));
        }
        ASSERT_TRUE(page->SaveSettings());
        EXPECT_EQ(QList<qint32>(app.m_globalSettings.m_AddIn, app.m_globalSettings.m_AddIn + 6), c.saved);
        if (c.mode == 2)
            SaveScreenshot(page.get(), QStringLiteral("addin_page"));
    }
}

TEST_F(AddInPageTest, ClickOnCustomModeOpensEveryChoice)
{
    auto page = open<kestQVAddInPP>();
    // Choosing the custom mode enables all eight choices and checks 1415.
    click(*page, 1423);
    EXPECT_TRUE(checked(*page, 1415));
    for (int id : {1413, 1414, 1415, 1416, 1417, 1418, 1419, 1420})
        EXPECT_TRUE(enabled(*page, id)) << id;
    EXPECT_TRUE(page->IsModified());
}

// A Save pressed once the server is back asks it again: the state left by
// an earlier lost connection does not swallow the user's own Save.
TEST_F(TriggerPageTest, SaveAsksAServerHeldForGoneAgain)
{
    // The flag is set only for this test and cleared at its end, because app is shared by the
    // fixture.
    app.m_bLoggedIn = true;
    auto page = open<kestTriggerSettingsPP>();
    click(*page, 1145);
    const bool allowed = checked(*page, 1145);
    // A request of the page met the lost server; the box was answered with Cancel.
    answers = {IDCANCEL};
    // A lost-server error answered with Cancel leaves the application marked as server gone.
    app.MsgServerError(page.get(), 41, QString());
    ASSERT_TRUE(app.IsServerGone());
    asked.clear();
    // Save clears that mark and sends without asking anything.
    click(*page, 1146);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(app.IsServerGone());
    EXPECT_FALSE(page->IsModified());
    // The vault ends up with what the single click made of the switch.
    EXPECT_EQ(m_server.State().GlobalSettings().AllowNotifications != 0, allowed);
    app.m_bLoggedIn = false;
}
