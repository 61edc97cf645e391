/*
 * Tests the page's vault repair and the service control it drives. FakeService stands in for the
 * service: its states come from a script, and it keeps a clock that only its sleeps move. The
 * fixture gives the page that fake and counts tool restarts instead of launching a process. The
 * tests cover the cases where the repair is refused or the service cannot be reached, what the
 * page does after each outcome of stop and start, and how long the start and stop waits last. The
 * last two tests run the systemd control against a fake systemctl shell script that keeps the
 * unit's state in a file.
 */
#include "ServerPagesFixture.h"

#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "pages/server/kestServerPP.h"
#include "platform/ServiceControl.h"
#include "platform/ui/WidgetMessageBox.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace {

// A service whose states come from a script, on a clock that only the
// sleeps advance.
class FakeService : public kestServiceControl
{
public:
    // TickCount and Sleep are replaced, so a wait loop in the page sees a clock that moves only by
    // the sleeps it asks for, and each requested length is recorded.
    FakeService()
    {
        TickCount = [this] { return now; };
        Sleep = [this](int ms) {
            sleeps.append(ms);
            now += ms;
        };
    }
    // When exists is false, Open fails and leaves opened untouched. Otherwise the comma expression
    // stores the name and then yields true.
    bool Open(const QString& name) override { return exists && (opened = name, true); }
    // Every call is counted, refused or not. The comma expression returns the scripted answer.
    bool Stop() override { return ++stops, stopAccepted; }
    bool Start() override { return ++starts, startAccepted; }
    bool QueryStatus(SERVICE_STATUS& status) override
    {
        // As the tests build it, the status holds state, check point and wait hint in that order.
        // With no script, the service reads as running with no check point and no hint.
        status = next ? next(now) : SERVICE_STATUS{SERVICE_RUNNING, 0, 0};
        return true;
    }
    void Close() override { ++closed; }
    // The reason comes from the missing field, which a test sets per case before Open is made to
    // fail.
    Missing WhyNotOpened() const override { return missing; }

    bool exists = true;
    Missing missing = Missing::NoSuchService;
    bool stopAccepted = true;
    bool startAccepted = true;
    // Maps the fake clock's current time to the status that a query returns.
    std::function<SERVICE_STATUS(qint64 now)> next;
    qint64 now = 0;
    QList<int> sleeps;
    QString opened;
    int closed = 0;
    int stops = 0;
    int starts = 0;
};

} // namespace

class VaultRepairTest : public ServerPagesTest
{
protected:
    void SetUp() override
    {
        ServerPagesTest::SetUp();
        // A zero delay keeps the restart path from waiting.
        app.m_nRestartDelayMs = 0;
        // Counts each restart and reports success without starting anything.
        app.SetProcessStarter([this](const QString&) { return ++restarts, true; });
        page = open<kestServerPP>();
        // The page takes ownership of the fake, and service keeps a raw pointer so the tests can
        // script it and read its counters while the page lives.
        auto owned = std::make_unique<FakeService>();
        service = owned.get();
        page->SetServiceControl(std::move(owned));
    }

    // Runs the repair, confirming the options dialog and the question.
    void repair()
    {
        // Handles the next modal dialog: ticks the box with id 1592 when it exists, saves a
        // screenshot, then presses OK. The IDYES answer is queued as well, because both must be in
        // place before OnRepairVault runs its modal steps.
        whenModal([](QWidget* dialog) {
            if (auto* box = FindDlgItem(dialog, 1592))
                static_cast<QAbstractButton*>(box)->setChecked(true);
            SaveScreenshot(dialog, QStringLiteral("repair_vault_dialog"));
            static_cast<CDialog*>(dialog)->OnCmdMsg(IDOK);
        });
        answers = {IDYES};
        page->OnRepairVault();
    }

    std::unique_ptr<kestServerPP> page;
    FakeService* service = nullptr;
    int restarts = 0;
};

// The server reports a different computer name. The page shows message 752 and no repair request
// reaches the server.
TEST_F(VaultRepairTest, AnotherComputerIsRefusedBeforeAnythingIsSent)
{
    TestVaultState::ServerInfo info = m_server.State().Info();
    info.ServerComputerName = QStringLiteral("some-other-host");
    m_server.State().SetInfo(info);
    page->OnRepairVault();
    EXPECT_TRUE(wasAsked(752));
    EXPECT_TRUE(m_server.State().Repairs().isEmpty());
}

TEST_F(VaultRepairTest, AServiceThatCannotBeReachedIsToldBeforeAnythingIsAsked)
{
    // The two quoted names expected in the no-unit message, filled in through arg.
    const QString names = QStringLiteral("\"Morvane Workgroup Server\", \"Tavrin Morvane Vault Server\"");
    const struct
    {
        const char* name;
        kestServiceControl::Missing why;
        QString shown;
        QString screenshot;
    } cases[] = {
        {"no systemd", kestServiceControl::Missing::NoServiceManager, str(9580), "repair_no_service_manager"},
        {"no unit", kestServiceControl::Missing::NoSuchService, str(9581).arg(names), "repair_no_vault_service"},
    };
    // Open fails in both cases, so only the missing reason changes the text shown.
    service->exists = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that the single-message assertion counts only this case.
        asked.clear();
        service->missing = c.why;
        answers = {IDYES};
        page->OnRepairVault();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, c.shown);
        // Builds the widget box from the recorded message so its rendering can be saved as a
        // screenshot.
        std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
        box->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(SaveScreenshot(box.get(), c.screenshot).isEmpty());
    }
    EXPECT_TRUE(m_server.State().Repairs().isEmpty());
    EXPECT_EQ(restarts, 0);
}

TEST_F(VaultRepairTest, RefusedRepairLeavesTheServiceAlone)
{
    // An error injected on a server request makes the repair itself fail, which the page reports
    // with message 751.
    m_server.State().InjectError(1502, 241, 1);
    repair();
    EXPECT_TRUE(wasAsked(751));
    // The service was only looked up, never stopped or started.
    EXPECT_EQ(service->stops, 0);
    EXPECT_EQ(service->starts, 0);
    EXPECT_EQ(restarts, 0);
}

TEST_F(VaultRepairTest, OutcomesOfTheServiceSteps)
{
    struct Case
    {
        const char* name;
        bool stopAccepted;
        bool startAccepted;
        // A value of 0 means no message is expected.
        unsigned int shown; // 0: none
        int restarts;
    };
    const Case cases[] = {
        {"stop refused: the tool stays", false, true, 756, 0},
        {"start refused: the tool ends without restart", true, false, 757, 0},
        {"both went well: the tool starts again", true, true, 0, 1},
    };
    for (const Case& c : cases) {
        asked.clear();
        restarts = 0;
        service->stopAccepted = c.stopAccepted;
        service->startAccepted = c.startAccepted;
        // Each case gets a fresh sheet. m_pSheet is reset after the repair so it does not point at
        // a sheet that leaves scope.
        ClearAdminPages();
        kestServerAdminPS sheet(QStringLiteral("Vault Administration"));
        ASSERT_TRUE(sheet.Create());
        // Starting from 0 lets an IDOK result show that the repair ended the sheet.
        sheet.setResult(0);
        app.m_pSheet = &sheet;
        repair();
        app.m_pSheet = nullptr;
        EXPECT_EQ(restarts, c.restarts) << c.name;
        // A failed start ends the sheet; a restart ends it too, then starts again.
        EXPECT_EQ(sheet.result() == IDOK, c.shown == 757 || c.restarts == 1) << c.name;
        for (unsigned int id : {756u, 757u})
            EXPECT_EQ(wasAsked(id), id == c.shown) << c.name;
    }
    // The last recorded repair request carries the two options as the dialog left them.
    ASSERT_FALSE(m_server.State().Repairs().isEmpty());
    EXPECT_EQ(m_server.State().Repairs().last().RepairOption2, 1);
    EXPECT_EQ(m_server.State().Repairs().last().RepairOption1, 0);
}

TEST_F(VaultRepairTest, StartWaitClampsItsSleepsAndEndsWhenTheCheckPointStops)
{
    // Wait hint 0 and no progress: one sleep of the minimum, then the wait ends.
    service->next = [](qint64) { return SERVICE_STATUS{SERVICE_START_PENDING, 0, 0}; };
    // With a wait hint of 0 and the check point stuck, one sleep of 1000 is taken and the start is
    // reported as failed.
    EXPECT_FALSE(page->StartVaultService());
    EXPECT_EQ(service->sleeps, QList<int>{1000});

    // A long wait hint sleeps at most ten seconds; a growing check point keeps
    // the wait going until the service runs.
    service->sleeps.clear();
    service->now = 0;
    // Pending with check point now/1000 (0, 10, 20, 30, 40) and a hint of 500000, then running at
    // 50000. The clamp to 10000 makes five sleeps.
    service->next = [](qint64 now) {
        return now < 50000 ? SERVICE_STATUS{SERVICE_START_PENDING, quint32(now / 1000), 500000}
                           : SERVICE_STATUS{SERVICE_RUNNING, 0, 0};
    };
    EXPECT_TRUE(page->StartVaultService());
    EXPECT_EQ(service->sleeps, QList<int>(5, 10000));

    // A hint of 30 s sleeps 3 s; without progress the wait ends after the hint.
    service->sleeps.clear();
    service->now = 0;
    service->next = [](qint64) { return SERVICE_STATUS{SERVICE_START_PENDING, 7, 30000}; };
    EXPECT_FALSE(page->StartVaultService());
    // A fixed check point of 7 gives no progress, so the wait ends on the hint. The first sleep is
    // 3000, a tenth of the 30000 hint.
    EXPECT_EQ(service->sleeps.size(), 11);
    EXPECT_EQ(service->sleeps.first(), 3000);
    // The handle is closed once the wait ends.
    EXPECT_GT(service->closed, 0);
}

TEST_F(VaultRepairTest, StartThatNeverSettlesFailsAfterItsTimeOut)
{
    // A unit whose hint is "infinity": with or without reported progress the
    // wait ends at the cap, not weeks later.
    for (const bool progressing : {false, true}) {
        SCOPED_TRACE(progressing ? "progressing" : "silent");
        service->now = 0;
        // A hint of 0xFFFFFFFF, with the check point either growing or stuck.
        service->next = [progressing](qint64 now) {
            return SERVICE_STATUS{SERVICE_START_PENDING, progressing ? quint32(now / 1000) : 0u, 0xFFFFFFFFu};
        };
        EXPECT_FALSE(page->StartVaultService());
        // The last sleep can pass the cap by at most one maximum sleep, hence the range.
        EXPECT_GE(service->now, kestServerPP::kDefaultStartTimeoutMs);
        EXPECT_LE(service->now, kestServerPP::kDefaultStartTimeoutMs + kestServerPP::kMaxStartSleepMs);
    }
}

TEST_F(VaultRepairTest, StopThatNeverSettlesFailsAfterTheTimeOut)
{
    service->next = [](qint64) { return SERVICE_STATUS{SERVICE_STOP_PENDING, 0, 0}; };
    EXPECT_FALSE(page->StopVaultService());
    // A stop that stays pending forever ends exactly at the default stop timeout.
    EXPECT_EQ(service->now, kestServerPP::kDefaultStopTimeoutMs);

    service->next = [](qint64 now) {
        return SERVICE_STATUS{now < 3000 ? SERVICE_STOP_PENDING : SERVICE_STOPPED, 0, 0};
    };
    service->now = 0;
    EXPECT_TRUE(page->StopVaultService());
    // The clock stops at 3000, so no sleep is taken after the stopped state is seen.
    EXPECT_EQ(service->now, 3000);
}

// The service control against a systemctl of our own: a script that keeps
// the unit's state in a file.
TEST(SystemdServiceControlTest, DrivesTheUnitThroughSystemctl)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Set before any registry call, so the registry values below are written to a file in the
    // temporary directory.
    qputenv("KEST_REGISTRY_MACHINE", dir.filePath("machine.json").toUtf8());
    const QString state = dir.filePath("state");
    const QString calls = dir.filePath("calls");
    const QString script = dir.filePath("systemctl");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script logs its arguments to the calls file and takes the last argument as the unit.
        // Any unit but the escaped one reports not-found. show prints the state from the state
        // file along with a timeout, and stop and start rewrite that state.
        file.write(QStringLiteral("#!/bin/sh\n"
                                  "echo \"$*\" >> '%1'\n"
                                  "for a in \"$@\"; do unit=$a; done\n"
                                  "[ \"$unit\" = 'Morvane\\x20Workgroup\\x20Server.service' ] || "
                                  "{ echo LoadState=not-found; echo ActiveState=inactive; exit 0; }\n"
                                  "case \"$1\" in\n"
                                  " show) echo LoadState=loaded; echo ActiveState=$(cat '%2'); "
                                  "echo 'TimeoutStartUSec=1min 30s';;\n"
                                  " stop) echo inactive > '%2';;\n"
                                  " start) echo active > '%2';;\n"
                                  "esac\n")
                       .arg(calls, state)
                       .toUtf8());
        // Owner execute permission lets the control run the script as its systemctl.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile initial(state);
        ASSERT_TRUE(initial.open(QIODevice::WriteOnly));
        // The unit starts active, so the first query reads as running.
        initial.write("active\n");
    }
    const QString key = kestServerPP::ServiceSettingsKey();
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::LocalMachine, key), ERROR_SUCCESS);
    // The Systemctl value points the control at the script instead of the system's systemctl.
    ASSERT_EQ(RegistryStore::SetValue(RegHive::LocalMachine, key, "Systemctl", RegValue::String(script)),
              ERROR_SUCCESS);

    kestSystemdServiceControl control(key);
    EXPECT_FALSE(control.Open("Tavrin Morvane Vault Server")) << "no such unit";
    EXPECT_EQ(control.WhyNotOpened(), kestServiceControl::Missing::NoSuchService);
    ASSERT_TRUE(control.Open("Morvane Workgroup Server"));
    SERVICE_STATUS status;
    ASSERT_TRUE(control.QueryStatus(status));
    EXPECT_EQ(status.dwCurrentState, quint32(SERVICE_RUNNING));
    // The script's "1min 30s" start timeout becomes a wait hint of 90000 ms.
    EXPECT_EQ(status.dwWaitHint, 90000u);
    EXPECT_TRUE(control.Stop());
    EXPECT_FALSE(control.Stop()) << "an inactive unit refuses the stop";
    EXPECT_TRUE(control.Start());
    QFile log(calls);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray called = log.readAll();
    // Both calls go out with --no-block, leaving the page's own loop to wait for the state to
    // settle.
    EXPECT_TRUE(called.contains("stop --no-block"));
    EXPECT_TRUE(called.contains("start --no-block"));

    // Without systemctl the service counts as missing.
    ASSERT_EQ(RegistryStore::SetValue(RegHive::LocalMachine, key, "Systemctl",
                                      RegValue::String(dir.filePath("missing"))),
              ERROR_SUCCESS);
    // A Systemctl path that does not exist reports the service manager as missing, not the unit.
    kestSystemdServiceControl none(key);
    EXPECT_FALSE(none.Open("Morvane Workgroup Server"));
    EXPECT_EQ(none.WhyNotOpened(), kestServiceControl::Missing::NoServiceManager);
}

TEST(SystemdServiceControlTest, UnitNamesAndTimeSpans)
{
    // Spaces become \x20 and .service is appended, the form the script compares against.
    EXPECT_EQ(kestSystemdServiceControl::UnitNameFor("Tavrin Morvane Vault Server"),
              QStringLiteral("Tavrin\\x20Morvane\\x20Vault\\x20Server.service"));
    // Units add up as in "1min 30s" giving 90000. Empty or unreadable text gives -1.
    const std::pair<const char*, qint64> spans[] = {{"1min 30s", 90000}, {"500ms", 500}, {"2s", 2000},
                                                    {"1h", 3600000},     {"", -1},       {"soon", -1}};
    for (const auto& [text, ms] : spans)
        EXPECT_EQ(kestSystemdServiceControl::ParseTimeSpanMs(text), ms) << text;
}
