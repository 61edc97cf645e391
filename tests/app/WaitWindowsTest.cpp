/*
 * Tests the three wait windows and the server-start wait. Each window reports a Cancel or Escape
 * through PollCancel without closing. The server-starting and status windows animate on first show
 * or in animation mode, and the texts follow the startup phase and the server name.
 * WaitForServerStart keeps calling a query callback until it reports ready, a Cancel ends it, or
 * another wait is already running. The last test holds an admin request's answer at the vault, so
 * the contacting window has to say the vault is silent, and its Cancel has to end the request.
 */
#include "AppFixture.h"
#include "Screenshot.h"

#include "app/kestContactingServerDialog.h"
#include "app/kestRequestWait.h"
#include "app/kestServerStartingDialog.h"
#include "app/kestStatusDialog.h"
#include "model/kestServerInfo.h"
#include "platform/Socket.h"
#include "testvault/TestVaultGate.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

TEST_F(AppTest, CancelKeepsTheWindowAndIsReportedOnce)
{
    kestServerStartingDialog starting(nullptr);
    kestContactingServerDialog contacting(nullptr);
    kestStatusDialog status(nullptr);
    struct Case
    {
        kestWaitDialog* window;
        // The status window's Cancel is item 1350; the two server windows use item 2.
        int cancelButton;
    } cases[] = {{&starting, 2}, {&contacting, 2}, {&status, 1350}};
    app.m_nProgressShown = 1; // else the status window takes itself down
    for (const Case& c : cases) {
        ASSERT_TRUE(c.window->Create());
        c.window->ShowWindow(SW_SHOW);
        c.window->GetDlgItemAs<QPushButton>(c.cancelButton)->click();
        EXPECT_TRUE(c.window->isVisible()) << c.cancelButton;
        // PollCancel hands over the pending cancel once and clears it, so a second poll with no
        // new click gives 0.
        EXPECT_EQ(c.window->PollCancel(), 1);
        EXPECT_EQ(c.window->PollCancel(), 0);
        c.window->reject(); // Escape: the same flag
        EXPECT_TRUE(c.window->isVisible());
        EXPECT_EQ(c.window->PollCancel(), 1);
        // Hidden before the next case, so only one window is up at a time.
        c.window->ShowWindow(SW_HIDE);
    }
}

TEST_F(AppTest, AWindowEndedByWhatItsPollRunsReportsNoCancel)
{
    // The window is shown over another, which a queued call closes while
    // the poll dispatches: the window goes with it.
    auto* parent = new QWidget;
    auto* contacting = new kestContactingServerDialog(parent);
    ASSERT_TRUE(contacting->Create());
    contacting->ShowWindow(SW_SHOW);
    // The QPointer turns null when the window is deleted, so the check afterwards never touches
    // freed memory.
    const QPointer<kestContactingServerDialog> alive(contacting);
    QObject context;
    // Queued, so the delete runs only when PollCancel dispatches events; deleting the parent takes
    // the child window with it.
    QMetaObject::invokeMethod(&context, [parent] { delete parent; }, Qt::QueuedConnection);
    // A window destroyed during its own poll reports no cancel, and it is not used again after
    // this call.
    EXPECT_EQ(contacting->PollCancel(), 0);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(AppTest, FirstShowPlaysTheAnimationAndHidingRestoresTheBar)
{
    kestServerStartingDialog window(nullptr);
    ASSERT_TRUE(window.Create());
    auto* bar = window.GetDlgItemAs<QProgressBar>(1558);
    auto* animation = window.GetDlgItemAs<QLabel>(1563);
    EXPECT_TRUE(animation->isHidden());
    window.ShowWindow(SW_SHOW);
    // While the animation plays it takes the place of the progress bar.
    EXPECT_TRUE(window.IsAnimationPlaying());
    EXPECT_TRUE(bar->isHidden());
    window.ShowWindow(SW_HIDE);
    EXPECT_FALSE(window.IsAnimationPlaying());
    EXPECT_FALSE(bar->isHidden());
    // Only the first show animates.
    window.ShowWindow(SW_SHOW);
    EXPECT_FALSE(window.IsAnimationPlaying());
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(AppTest, StatusWindowAnimatesOnlyInAnimationMode)
{
    kestStatusDialog* status = app.GetStatusDialog();
    // Each call returns the same status window.
    EXPECT_EQ(status, app.GetStatusDialog());
    EXPECT_FALSE(status->isVisible());
    app.m_nProgressShown = 1;
    status->ShowWindow(SW_SHOW);
    EXPECT_FALSE(status->IsAnimationPlaying());
    status->ShowWindow(SW_HIDE);
    status->m_bAnimationMode = 1;
    status->ShowWindow(SW_SHOW);
    EXPECT_TRUE(status->IsAnimationPlaying());
    status->ShowCancelButton(false);
    EXPECT_TRUE(status->GetDlgItem(1350)->isHidden());
    status->ShowWindow(SW_HIDE);
    // Hiding resets animation mode, so the next show does not animate unless the mode is set
    // again.
    EXPECT_EQ(status->m_bAnimationMode, 0);

    // Left up after the progress ended, it hides at its next paint.
    app.m_nProgressShown = 0;
    status->ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(status));
    // The self-hide happens during the paint, which processEvents lets finish.
    status->repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(status->isVisible());
}

TEST_F(AppTest, PhasesShowTheirTexts)
{
    struct Case
    {
        int phase;
        unsigned int text;
    } cases[] = {{0, 677}, {1, 678}, {19, 696}, {20, 749}, {21, 750}, {22, 677}, {-1, 677}};
    kestServerStartingDialog window(nullptr);
    ASSERT_TRUE(window.Create());
    for (const Case& c : cases) {
        // The position 40 is what the bar is checked for after the loop, whatever the phase.
        window.UpdateStartupStatus(0, 100, 40, c.phase);
        EXPECT_EQ(window.GetDlgItemText(1559), CKestServerAdminApp::LoadString(c.text)) << c.phase;
        EXPECT_EQ(window.m_strPhase, CKestServerAdminApp::LoadString(c.text)) << c.phase;
    }
    EXPECT_EQ(window.GetDlgItemAs<QProgressBar>(1558)->value(), 40);
}

TEST_F(AppTest, ContactingTextNeedsAServerName)
{
    kestContactingServerDialog window(nullptr);
    ASSERT_TRUE(window.Create());
    const QString before = window.GetDlgItemText(1564);
    // An empty server name leaves the label as it was.
    window.UpdateProgress("", 0, 100, 20);
    EXPECT_EQ(window.GetDlgItemText(1564), before);
    window.UpdateProgress("vault1", 0, 100, 20);
    EXPECT_EQ(window.GetDlgItemText(1564), CKestServerAdminApp::LoadString(699).arg("vault1"));
    EXPECT_EQ(window.GetDlgItemAs<QProgressBar>(1565)->value(), 20);
}

TEST_F(AppTest, ServerStartWaitEndsWhenTheServerIsReady)
{
    int queries = 0;
    QList<int> phasesShown;
    // The query fills ready, low, high, position and phase through its pointers; the wait calls it
    // again until ready is nonzero, so here it stops after the third call.
    const bool ready = WaitForServerStart(
        nullptr,
        [&](int* ready, int* low, int* high, int* position, int* phase) {
            ++queries;
            *low = 0;
            *high = 10;
            *position = queries;
            *phase = queries;
            *ready = queries == 3;
        },
        0);
    EXPECT_TRUE(ready);
    EXPECT_EQ(queries, 3);
}

TEST_F(AppTest, ServerStartWaitRunsUntilCancelWhenTheServerNeverAnswers)
{
    int queries = 0;
    // The query never sets ready, so only the Cancel click found among the top-level windows ends
    // the wait, which then returns false with no further query.
    const bool ready = WaitForServerStart(
        nullptr,
        [&](int*, int*, int*, int*, int*) {
            // The server never fills anything; the user gives up on the third round.
            if (++queries == 3)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* starting = qobject_cast<kestServerStartingDialog*>(w))
                        starting->GetDlgItemAs<QPushButton>(2)->click();
        },
        1);
    EXPECT_FALSE(ready);
    EXPECT_EQ(queries, 3);
}

TEST_F(AppTest, ServerStartWaitCannotStartWhileOneRuns)
{
    int nested = -1;
    int queries = 0;
    const bool ready = WaitForServerStart(
        nullptr,
        [&](int* ready, int*, int*, int*, int*) {
            if (++queries == 2)
                nested = WaitForServerStart(nullptr, [](int* inner, int*, int*, int*, int*) { *inner = 1; }, 0);
            *ready = queries == 2;
        },
        0);
    EXPECT_TRUE(ready);
    EXPECT_EQ(nested, 0);
    // Once the first has ended, a new wait runs again.
    EXPECT_TRUE(WaitForServerStart(nullptr, [](int* r, int*, int*, int*, int*) { *r = 1; }, 0));
}

// The vault holds the answer of a request the window's thread waits on. Once
// nothing has come for as long as the wait lasted before its window came up,
// the window says the vault has not answered; its Cancel still ends the wait.
TEST_F(VaultAppTest, TheContactingWindowSaysWhenTheVaultHasNotAnsweredForAWhile)
{
    // Only the Cancel ends this wait; a window that never said the silence
    // would leave it to the deadline, here a minute.
    const int deadline = Socket::ExchangeTimeout();
    Socket::SetExchangeTimeout(60000);
    app.m_bLoggedIn = true;
    app.m_strServer = QStringLiteral("127.0.0.1");
    // Init returns 1 when it succeeds.
    ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
    const auto gate = std::make_shared<TestVaultGate>();
    // The hold fault keeps the admin request unanswered until the gate opens.
    m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::hold(gate));
    // The silence text goes on a new line below the contacting text.
    const QString silent = QLatin1Char('\n') + CKestServerAdminApp::LoadString(9384);
    QStringList said;
    bool cancelled = false;
    QTimer watch;
    watch.setInterval(20);
    // The slot only runs because GetServerInfo dispatches events on this thread while it waits.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        kestContactingServerDialog* window = app.GetRequestWait()->Window();
        if (cancelled || !window || !window->isVisible() || !gate->Holding())
            return;
        const QString text = window->GetDlgItemText(1564);
        // Records each distinct text once, in the order it appeared.
        if (said.isEmpty() || said.last() != text)
            said.append(text);
        if (!text.endsWith(silent))
            return;
        SaveScreenshot(window, QStringLiteral("ContactingServerVaultSilent"));
        cancelled = true;
        window->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    });
    watch.start();
    kestServerInfo info;
    // Cleared first, so the failure read afterwards belongs to this request.
    Socket::ClearExchangeFailure();
    const int code = app.m_adminConnection.GetServerInfo(info);
    watch.stop();
    // Opening the gate releases the held server thread, and the deadline goes back to its earlier
    // value.
    gate->Open();
    Socket::SetExchangeTimeout(deadline);
    EXPECT_TRUE(cancelled);
    EXPECT_NE(code, 0);
    EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::Cancelled);
    ASSERT_FALSE(said.isEmpty());
    // The server's name stays; the silence is said below it.
    EXPECT_EQ(said.last(), CKestServerAdminApp::LoadString(699).arg("127.0.0.1") + silent);
    // The wait's tidy-up runs from the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.GetRequestWait()->Window(), nullptr);
}
