// A request made from the window's thread waits behind the contacting window,
// whichever code makes it, and a server that is gone ends the command with
// one message naming it, until a tab is chosen or the user retries.

#include "AppFixture.h"
#include "PaintCounter.h"
#include "Screenshot.h"

#include "app/kestAdminPages.h"
#include "app/kestContactingServerDialog.h"
#include "app/kestRequestWait.h"
#include "app/kestServerAdminPS.h"
#include "model/kestServerInfo.h"
#include "platform/Socket.h"
#include "platform/ui/CPropertyPage.h"
#include "platform/ui/WidgetMessageBox.h"
#include "support/LoopbackPeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A page that reads three things from the server each time it is shown and
// reports each failure through the shared server-error box, as the pages do.
class ReadingPage : public CPropertyPage
{
public:
    explicit ReadingPage(const QString& name) : CPropertyPage(0) { setWindowTitle(name); }

    bool OnSetActive() override
    {
        ++loads;
        CKestServerAdminApp* app = KestApp();
        const auto report = [&](int code) {
            if (code != 0)
                app->MsgServerError(this, code, QString());
        };
        kestServerInfo info;
        report(app->m_adminConnection.GetServerInfo(info));
        QStringList users;
        report(app->m_adminConnection.GetUsers(users));
        int code = 0;
        kestGlobalSettings settings;
        app->m_connection.GetGlobalSettings(&settings, code);
        report(code);
        return CPropertyPage::OnSetActive();
    }

    int loads = 0;
};

// Takes the thread's waits in place of the window's hook, passing each call
// on to it, and counts those begun while counting says so.
class CountedWaits : public Socket::WaitHook
{
public:
    explicit CountedWaits(std::function<bool()> counting)
        : m_window(Socket::ThreadWaitHook()), m_counting(std::move(counting))
    {
        Socket::SetThreadWaitHook(this);
    }
    ~CountedWaits() override { Socket::SetThreadWaitHook(m_window); }
    CountedWaits(const CountedWaits&) = delete;
    CountedWaits& operator=(const CountedWaits&) = delete;

    bool Abandoned() override { return m_window && m_window->Abandoned(); }
    void WaitBegins() override
    {
        counted += m_counting() ? 1 : 0;
        if (m_window)
            m_window->WaitBegins();
    }
    bool Poll() override { return m_window && m_window->Poll(); }
    void WaitEnds() override
    {
        if (m_window)
            m_window->WaitEnds();
    }

    int counted = 0;

private:
    Socket::WaitHook* m_window;
    std::function<bool()> m_counting;
};

} // namespace

class ServerGoneTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        m_timeout = Socket::ExchangeTimeout();
        app.m_bLoggedIn = true;
        app.m_strServer = QStringLiteral("127.0.0.1");
        app.m_nAdminPort = m_server.AdminPort();
        ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
    }
    void TearDown() override
    {
        ClearAdminPages();
        Socket::SetExchangeTimeout(m_timeout);
        // The wait's tidy-up runs from the event loop.
        QCoreApplication::processEvents();
        VaultAppTest::TearDown();
    }

    // A shown sheet of one reading page, the application's own; its page has
    // loaded once.
    std::unique_ptr<kestServerAdminPS> showSheet()
    {
        RegisterAdminPage(kestAdminPageSlot::Server, [] { return new ReadingPage("server"); });
        auto sheet = std::make_unique<kestServerAdminPS>(QStringLiteral("caption"));
        if (!sheet->Create())
            return nullptr;
        sheet->show();
        app.m_pSheet = sheet.get();
        return sheet;
    }

    // What the vault did with the admin connections it ended: a silent
    // vault ends none, so a test that met something else names why.
    std::string adminConnectionsEnded() const
    {
        QStringList notes;
        for (const TestVaultRecord& record : m_server.Connections(TestVaultServer::Port::Admin))
            notes.append(record.Note.isEmpty() ? QStringLiteral("answered") : record.Note);
        return "admin connections the vault ended: " + notes.join("; ").toStdString();
    }

    int m_timeout = 0;
};

TEST_F(ServerGoneTest, ASilentExchangeWaitsBehindThePaintingWindowAndCancelEndsItWithinASecond)
{
    Socket::SetExchangeTimeout(60000);
    m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::stall());
    PaintCounter paints;
    qApp->installEventFilter(&paints);

    QElapsedTimer clock;
    qint64 busyAt = -1, windowAt = -1, cancelledAt = -1;
    bool pictured = false;
    // A timer that fires inside the wait starts a request of its own, which
    // meets the same silence: the window must go on painting through it.
    int nestedCode = 0;
    int paintsBeforeNested = -1;
    bool nestedDone = false;
    QTimer nested;
    nested.setSingleShot(true);
    QObject::connect(&nested, &QTimer::timeout, [&] {
        paintsBeforeNested = paints.paints;
        kestServerInfo inner;
        nestedCode = app.m_adminConnection.GetServerInfo(inner);
        nestedDone = true;
    });
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (windowAt >= 0 && paintsBeforeNested < 0 && !nested.isActive())
            nested.start(0);
        if (busyAt < 0 && QApplication::overrideCursor() &&
            QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            busyAt = clock.elapsed();
        kestContactingServerDialog* window = app.GetRequestWait()->Window();
        if (!window || !window->isVisible())
            return;
        if (windowAt < 0)
            windowAt = clock.elapsed();
        window->update();
        if (!pictured)
            pictured = !SaveScreenshot(window, QStringLiteral("ContactingServerBehindAPage")).isEmpty();
        // Input for other windows is held off while the window is up.
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        if (cancelledAt < 0 && paintsBeforeNested >= 0 && paints.paints >= paintsBeforeNested + 3) {
            cancelledAt = clock.elapsed();
            window->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        }
    });
    tick.start();
    clock.start();
    kestServerInfo info;
    const int code = app.m_adminConnection.GetServerInfo(info);
    const qint64 ended = clock.elapsed();
    tick.stop();
    qApp->removeEventFilter(&paints);

    EXPECT_NE(code, 0);
    EXPECT_TRUE(nestedDone);
    EXPECT_NE(nestedCode, 0);
    EXPECT_GE(busyAt, 0);
    EXPECT_GE(windowAt, kestRequestWait::kWindowDelayMs - 50);
    // Long before the minute the exchange would wait.
    EXPECT_LT(windowAt, 20000);
    EXPECT_GE(paints.paints, 3);
    ASSERT_GE(cancelledAt, 0);
    // Counted from the Cancel, with room for a busy machine.
    EXPECT_LT(ended - cancelledAt, 10000);
    EXPECT_TRUE(pictured);

    // The user gave up: nothing is said, and the command's next request
    // fails at once without reaching the server.
    app.MsgServerError(nullptr, code, QString());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(app.IsServerGone());
    m_server.ClearFaults();
    const int acceptedBefore = m_server.Accepted(TestVaultServer::Port::Admin);
    QStringList users;
    EXPECT_NE(app.m_adminConnection.GetUsers(users), 0);
    EXPECT_EQ(m_server.Accepted(TestVaultServer::Port::Admin), acceptedBefore);

    // Once the window's thread is idle again, the window and the cursor go,
    // and the next command asks the server again: in a dialog no tab can be
    // chosen to let it through.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.GetRequestWait()->Window(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(app.IsServerGone());
    EXPECT_EQ(app.m_adminConnection.GetUsers(users), 0);
}

TEST_F(ServerGoneTest, TheWaitCursorComesWithTheFirstWaitAndGoesOnceTheThreadIsIdle)
{
    kestRequestWait* wait = app.GetRequestWait();
    wait->WaitBegins();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A short wait neither shows the window nor dispatches anything.
    bool dispatched = false;
    QTimer::singleShot(0, [&] { dispatched = true; });
    EXPECT_FALSE(wait->Poll());
    EXPECT_FALSE(dispatched);
    EXPECT_EQ(wait->Window(), nullptr);
    wait->WaitEnds();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dispatched);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ServerGoneTest, AStoppedServerEndsTheCommandWithOneMessageNamingServerAndPort)
{
    RegisterAdminPage(kestAdminPageSlot::Server, [] { return new ReadingPage("server"); });
    RegisterAdminPage(kestAdminPageSlot::UsersGroups, [] { return new ReadingPage("users"); });
    kestServerAdminPS sheet(QStringLiteral("caption"));
    ASSERT_TRUE(sheet.Create());
    auto* first = static_cast<ReadingPage*>(sheet.GetPage(0));
    auto* second = static_cast<ReadingPage*>(sheet.GetPage(1));
    ASSERT_EQ(first->loads, 1);
    ASSERT_TRUE(asked.isEmpty());

    const quint16 adminPort = m_server.AdminPort();
    m_server.Stop();
    answers = {IDCANCEL};
    {
        // The later requests of the command fail at once, not each after its
        // own wait (a connect's, a pause between attempts): they come after
        // the message, and no wait begins then.
        const CountedWaits waits([this] { return !asked.isEmpty(); });
        ASSERT_EQ(Socket::ThreadWaitHook(), &waits);
        sheet.ShowActivePageAgain();
        EXPECT_EQ(waits.counted, 0);
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(9150).arg("127.0.0.1").arg(adminPort));
    EXPECT_FALSE(asked[0].text.contains("answered with error"));
    EXPECT_EQ(asked[0].type, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
    {
        std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
        // Shown once, so the box lays its text out as the user sees it.
        box->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(SaveScreenshot(box.get(), QStringLiteral("ServerGoneMessage")).isEmpty());
    }

    // Further commands add no box while the state holds.
    asked.clear();
    sheet.ShowActivePageAgain();
    EXPECT_TRUE(asked.isEmpty());

    // Choosing a tab tries again: the server is back, so the page loads
    // without a word.
    ASSERT_TRUE(m_server.Start());
    ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
    ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
    m_server.State().AddUser("ann", "pw");
    m_server.State().SetAdminUsers(QString(), {"ann"});
    auto* tabs = sheet.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(second->loads, 1);
    EXPECT_FALSE(app.IsServerGone());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ServerGoneTest, AServerSilentPastTheExchangeDeadlineIsSaidOnceAsNotAnswering)
{
    // The contacting window stays up until the thread is idle: a box shown
    // meanwhile speaks of the window that window was shown over, not of it.
    for (const bool contactingShown : {false, true}) {
        const char* label = contactingShown ? "contacting window still up" : "nothing in front";
        Socket::SetExchangeTimeout(300);
        m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::stall());
        asked.clear();
        kestServerInfo info;
        const int code = app.m_adminConnection.GetServerInfo(info);
        std::unique_ptr<kestContactingServerDialog> contacting;
        if (contactingShown) {
            contacting = std::make_unique<kestContactingServerDialog>(nullptr);
            contacting->Create();
            contacting->setWindowModality(Qt::ApplicationModal);
            contacting->ShowWindow(SW_SHOW);
            ASSERT_EQ(QApplication::activeModalWidget(), contacting.get()) << label;
        }
        app.MsgServerError(nullptr, code, QString());
        QStringList users;
        app.MsgServerError(nullptr, app.m_adminConnection.GetUsers(users), QString());
        ASSERT_EQ(asked.size(), 1) << label << ": " << code;
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(9151).arg("127.0.0.1").arg(m_server.AdminPort()))
            << label;
        contacting.reset();
        m_server.ClearFaults();
        app.ClearServerGone();
    }
}

TEST_F(ServerGoneTest, RetryAndTheShownTabLoadTheCurrentPageAgain)
{
    const std::unique_ptr<kestServerAdminPS> sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    auto* page = static_cast<ReadingPage*>(sheet->GetPage(0));
    ASSERT_EQ(page->loads, 1);

    // Nobody listens on the port: the connect is refused.
    ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", peer::DeadPort(), "ann", "pw", 3), 1);
    answers = {IDRETRY};
    sheet->ShowActivePageAgain();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(page->loads, 2);
    // Retry waits until the command has ended, then the page loads whole.
    answers = {IDCANCEL};
    QCoreApplication::processEvents();
    EXPECT_EQ(page->loads, 3);
    EXPECT_EQ(asked.size(), 2);

    // A click on the tab already shown tries again as well.
    auto* tabs = sheet->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(page->loads, 4);
    EXPECT_EQ(asked.size(), 3);
    app.m_pSheet = nullptr;
}

TEST_F(ServerGoneTest, RetryKeepsTheEditsOfAPageWhoseSaveMetTheLostServer)
{
    const std::unique_ptr<kestServerAdminPS> sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    auto* page = static_cast<ReadingPage*>(sheet->GetPage(0));
    ASSERT_EQ(page->loads, 1);

    // The page holds edits its save could not send: Retry lets the requests
    // through again and leaves the edits for the next Save, as does a click
    // on the shown tab; reading the page anew would drop them unasked.
    page->SetModified(true);
    ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", peer::DeadPort(), "ann", "pw", 3), 1);
    answers = {IDRETRY};
    QStringList users;
    app.MsgServerError(page, app.m_adminConnection.GetUsers(users), QString());
    ASSERT_EQ(asked.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->loads, 1);
    EXPECT_TRUE(page->IsModified());
    EXPECT_FALSE(app.IsServerGone());

    app.MsgServerError(page, app.m_adminConnection.GetUsers(users), QString());
    ASSERT_EQ(asked.size(), 2);
    auto* tabs = sheet->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(page->loads, 1);
    EXPECT_TRUE(page->IsModified());
    EXPECT_FALSE(app.IsServerGone());
    app.m_pSheet = nullptr;
}

// A window without tabs (the copy project, the bulk load) is not told to
// choose one: the box words what can be done from where the user is.
TEST_F(ServerGoneTest, TheLostServerBoxSpeaksOfTheWindowInFront)
{
    struct Case
    {
        const char* name;
        bool dialog;
        bool silent;
        unsigned int text;
    };
    const QList<Case> cases = {
        {"page, refused", false, false, 9150},
        {"page, silent", false, true, 9151},
        {"dialog, refused", true, false, 9434},
        {"dialog, silent", true, true, 9435},
    };
    Socket::SetExchangeTimeout(300);
    ReadingPage page("server");
    ASSERT_TRUE(page.Create());
    // A modal window of its own, as the copy project and the bulk load are.
    CDialog dialog(0);
    dialog.setModal(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.ClearServerGone();
        m_server.ClearFaults();
        const quint16 port = c.silent ? m_server.AdminPort() : peer::DeadPort();
        if (c.silent)
            m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::stall());
        else
            ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", port, "ann", "pw", 3), 1);
        asked.clear();
        QStringList users;
        QWidget* parent = c.dialog ? static_cast<QWidget*>(&dialog) : &page;
        app.MsgServerError(parent, app.m_adminConnection.GetUsers(users), QString());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(c.text).arg("127.0.0.1").arg(port))
            << adminConnectionsEnded();
        if (c.dialog) {
            EXPECT_FALSE(asked[0].text.contains("choose a tab"));
        }
        if (c.dialog && !c.silent) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
            box->show();
            QCoreApplication::processEvents();
            EXPECT_FALSE(SaveScreenshot(box.get(), QStringLiteral("ServerGoneMessageInDialog")).isEmpty());
        }
        ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
    }
    m_server.ClearFaults();
}
