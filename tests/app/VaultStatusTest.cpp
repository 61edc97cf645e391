// The progress window of long server operations, polling the test vault.
#include "AppFixture.h"

#include "app/LanguageFolder.h"
#include "app/kestVaultStatus.h"
#include "platform/ResourceSet.h"
#include "platform/Socket.h"
#include "testvault/TestVaultGate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

using Port = TestVaultServer::Port;

class VaultStatusTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
        ResourceSet::SetCurrentRoot(MainResourceRoot());
        m_runner.m_nPollPauseMs = 20;
        m_texts.m_strSuccess = QStringLiteral("Copied");
        m_texts.m_strFailure = QStringLiteral("Copy failed");
        m_texts.m_strWindowTitle = QStringLiteral("Copying the project");
        // What the window shows each time the worker has posted a text.
        QObject::connect(
            &m_runner.m_dialog, &kestVaultStatusProgressDialog::statusTextPosted, &m_runner.m_dialog,
            [this] {
                auto* label = m_runner.m_dialog.GetDlgItemAs<QLabel>(1003);
                auto* bar = m_runner.m_dialog.GetDlgItemAs<QProgressBar>(1002);
                shown.append(label ? label->text() : QStringLiteral("<gone>"));
                bars.append(bar ? QStringLiteral("%1/%2").arg(bar->value()).arg(bar->maximum()) : QString());
            },
            Qt::QueuedConnection);
    }

    QLabel* statusText() { return m_runner.m_dialog.GetDlgItemAs<QLabel>(1003); }
    QProgressBar* bar() { return m_runner.m_dialog.GetDlgItemAs<QProgressBar>(1002); }
    QPushButton* cancel() { return m_runner.m_dialog.GetDlgItemAs<QPushButton>(2); }

    kestVaultStatus m_runner;
    kestVaultStatusTexts m_texts;
    QStringList shown;
    QStringList bars;
};

TEST_F(VaultStatusTest, PollsUntilTheOperationEndsThenShowsItsOutcome)
{
    struct Case
    {
        const char* name;
        QList<TestVaultVaultStatus> sequence;
        bool serverGone;
        QStringList shown;
        int requestError;
    } cases[] = {
        {"running, then done",
         {{64, "Copying", 1, 4, 0, ""}, {64, "Copying more", 2, 4, 0, ""}, {0, "Done", 4, 4, 0, ""}},
         false,
         {"Copying", "Copying more", "Done", "Copied"},
         0},
        {"already over at the first poll", {{0, "Finished", 0, 0, 0, ""}}, false, {"Finished", "Copied"}, 0},
        {"ended with an error",
         {{64, "Copying", 1, 2, 0, ""}, {0, "", 2, 2, TestVaultState::kQueueUnreachable, "queue gone"}},
         false,
         {"Copying", "", "Copy failed"},
         0},
        // A poll that never got an answer says neither success nor failure:
        // the window ends and the caller learns why.
        {"server unreachable", {}, true, {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.State().Documents().SetVaultStatusSequence(c.sequence);
        if (c.serverGone)
            m_server.SetFault(Port::Request, TestVaultFault::closeAtOnce());
        shown.clear();
        m_texts.m_bCloseWhenDone = true;
        kestVaultStatus runner;
        runner.m_nPollPauseMs = 20;
        QObject::connect(
            &runner.m_dialog, &kestVaultStatusProgressDialog::statusTextPosted, &runner.m_dialog,
            [&] { shown.append(runner.m_dialog.GetDlgItemAs<QLabel>(1003)->text()); }, Qt::QueuedConnection);
        QString title;
        QObject::connect(&runner.m_dialog, &QWidget::windowTitleChanged,
                         [&](const QString& t) { title = t; });
        EXPECT_TRUE(runner.Run(&app.m_connection, m_texts));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(runner.HasEnded(), c.requestError == 0);
        EXPECT_EQ(runner.GetRequestError().GetErrorCode(), c.requestError);
        EXPECT_EQ(title, m_texts.m_strWindowTitle);
        EXPECT_EQ(ResourceSet::CurrentRoot(), MainResourceRoot()) << "the resource module is restored";
        m_server.ClearFault(Port::Request);
    }
}

TEST_F(VaultStatusTest, WithoutCloseWhenDoneTheWindowWaitsWithAFullBarAndClose)
{
    m_server.State().Documents().SetVaultStatusSequence(
        {{64, "Copying", 1, 4, 0, ""}, {0, "Done", 3, 4, 0, ""}});
    bool checked = false;
    QObject::connect(
        &m_runner.m_dialog, &kestVaultStatusProgressDialog::closeCaptionPosted, &m_runner.m_dialog,
        [&] {
            checked = true;
            EXPECT_TRUE(m_runner.m_dialog.isVisible());
            EXPECT_EQ(statusText()->text(), QStringLiteral("Copied"));
            EXPECT_EQ(bar()->value(), 4);
            EXPECT_EQ(cancel()->text(), ResourceSet::LoadString(UiUtilResourceRoot(), 501));
            EXPECT_EQ(cancel()->text(), QStringLiteral("Close"));
            cancel()->click();
        },
        Qt::QueuedConnection);
    m_texts.m_bCloseWhenDone = false;
    EXPECT_TRUE(m_runner.Run(&app.m_connection, m_texts));
    EXPECT_TRUE(checked);
    EXPECT_EQ(bars.first(), QStringLiteral("1/4"));
    EXPECT_FALSE(m_runner.m_dialog.m_startEvent.IsSet());
}

TEST_F(VaultStatusTest, CancelEndsTheWindowWhileTheServerGoesOn)
{
    m_server.State().Documents().SetVaultStatusSequence({{64, "Working", 1, 10, 0, ""}});
    QObject::connect(
        &m_runner.m_dialog, &kestVaultStatusProgressDialog::statusTextPosted, &m_runner.m_dialog,
        [&] {
            if (shown.size() == 2)
                cancel()->click();
        },
        Qt::QueuedConnection);
    m_texts.m_bCloseWhenDone = true;
    EXPECT_TRUE(m_runner.Run(&app.m_connection, m_texts));
    EXPECT_EQ(shown.mid(0, 2), (QStringList{"Working", "Working"}));
    EXPECT_FALSE(m_runner.m_dialog.m_startEvent.IsSet());
    EXPECT_FALSE(shown.contains(QStringLiteral("Copied")));
    EXPECT_FALSE(m_runner.ClosedOnASilentServer());
}

// A Cancel pressed while the window says the server has not answered gives
// the server up only when it still has not: an answer that came before the
// click, which the window had not shown yet, lets the caller go on.
TEST_F(VaultStatusTest, ACancelOnTheSilentWordsGivesTheServerUpOnlyWhenItHadNotAnsweredByThen)
{
    for (const bool answeredFirst : {false, true}) {
        SCOPED_TRACE(answeredFirst ? "answered before the click" : "still silent at the click");
        m_server.State().Documents().SetVaultStatusSequence({{64, "Working", 1, 10, 0, ""}});
        auto gate = std::make_shared<TestVaultGate>();
        m_server.SetFault(Port::Request, TestVaultFault::hold(gate, 0));
        m_texts.m_strSilent = QStringLiteral("Not answering");
        m_texts.m_bCloseWhenDone = true;
        // Once answered, the worker waits for the window's end before it
        // polls again.
        m_runner.m_nPollPauseMs = 600000;
        // What the worker posts, as it posts it (on its own thread).
        std::mutex mutex;
        std::condition_variable posted;
        bool answerPosted = false;
        const QMetaObject::Connection watch = QObject::connect(
            &m_runner.m_dialog, &kestVaultStatusProgressDialog::statusTextPosted, [&](const QString& text) {
                if (text != QStringLiteral("Working"))
                    return;
                std::lock_guard<std::mutex> lock(mutex);
                answerPosted = true;
                posted.notify_all();
            });
        bool cancelled = false;
        const QMetaObject::Connection user = QObject::connect(
            &m_runner.m_dialog, &kestVaultStatusProgressDialog::statusTextPosted, &m_runner.m_dialog,
            [&](const QString& text) {
                if (cancelled || text != m_texts.m_strSilent)
                    return;
                cancelled = true;
                if (answeredFirst) {
                    // The held poll is answered, and the worker has its answer,
                    // before the window has heard of it.
                    gate->Open();
                    std::unique_lock<std::mutex> lock(mutex);
                    EXPECT_TRUE(posted.wait_for(lock, std::chrono::minutes(1), [&] { return answerPosted; }));
                }
                EXPECT_EQ(statusText()->text(), m_texts.m_strSilent);
                cancel()->click();
            },
            Qt::QueuedConnection);
        EXPECT_TRUE(m_runner.Run(&app.m_connection, m_texts));
        QObject::disconnect(watch);
        QObject::disconnect(user);
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(m_runner.HasEnded());
        EXPECT_EQ(m_runner.ClosedOnASilentServer(), !answeredFirst);
        gate->Open();
        m_server.ClearFault(Port::Request);
    }
}

TEST_F(VaultStatusTest, CancelWhileTheServerIsSilentGivesTheWindowsThreadBackAtOnce)
{
    // The server reads the poll and never answers. The exchange deadline is
    // long enough that only a given-up wait ends the worker in time.
    const int deadline = Socket::ExchangeTimeout();
    Socket::SetExchangeTimeout(120000);
    m_server.SetFault(Port::Request, TestVaultFault::stall(0));
    const int acceptedBefore = m_server.Accepted(Port::Request);
    QElapsedTimer sinceCancel;
    // Cancel once the poll has reached the server and waits for its answer.
    QObject::connect(
        &m_runner.m_dialog, &QWidget::windowTitleChanged, &m_runner.m_dialog,
        [&] {
            auto* waitForPoll = new QTimer(&m_runner.m_dialog);
            QObject::connect(waitForPoll, &QTimer::timeout, [&, waitForPoll] {
                if (m_server.Accepted(Port::Request) == acceptedBefore)
                    return;
                waitForPoll->stop();
                sinceCancel.start();
                cancel()->click();
            });
            waitForPoll->start(5);
        },
        Qt::QueuedConnection);
    m_texts.m_bCloseWhenDone = true;
    EXPECT_TRUE(m_runner.Run(&app.m_connection, m_texts));
    ASSERT_TRUE(sinceCancel.isValid());
    // One wait's slice is 50 ms; the bound leaves room for a busy machine
    // and stays far below the deadline the old worker waited out.
    EXPECT_LT(sinceCancel.elapsed(), 10000);
    EXPECT_FALSE(m_runner.HasEnded());
    m_server.ClearFault(Port::Request);
    Socket::SetExchangeTimeout(deadline);
}

TEST_F(VaultStatusTest, NoConnectionRunsNothing)
{
    EXPECT_FALSE(m_runner.Run(nullptr, m_texts));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(VaultStatusTest, AWindowThatCannotBeMadeStillEndsRunAndWorker)
{
    const QString set = EnglishResourceFolder() + QStringLiteral("/kestUiUtilRes.rcc");
    ResourceSet::Unregister(set, UiUtilResourceRoot());
    if (!GetResourceFolder(false).isEmpty()) {
        ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
        GTEST_SKIP() << "the program folder has its resource sets";
    }
    m_server.State().Documents().SetVaultStatusSequence({{64, "Working", 1, 10, 0, ""}});
    EXPECT_FALSE(m_runner.Run(&app.m_connection, m_texts));
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("LoadLibrary failed on: ")));
    EXPECT_EQ(ResourceSet::CurrentRoot(), MainResourceRoot());
    ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
    ResourceSet::SetCurrentRoot(MainResourceRoot());
}

TEST_F(AppTest, VaultStatusBarTakesOnlyPositiveMaximaAndPositionsBelowThem)
{
    const ResourceModuleScope scope;
    ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
    kestVaultStatusProgressDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.m_startEvent.IsSet());
    auto* bar = dialog.GetDlgItemAs<QProgressBar>(1002);
    struct Case
    {
        int position, maximum;
        int value, range;
    } cases[] = {
        {5, 10, 5, 10},  // a new maximum sets the range
        {3, 0, 5, 10},   // maximum 0: range kept, and 3 is not below 0
        {10, 10, 5, 10}, // at the maximum the bar stays
        {12, 10, 5, 10}, // above it too
        {2, 10, 2, 10},
        {-4, 20, 0, 20}, // kept inside the range
        {70000, 90000, 70000, 90000},
    };
    for (const Case& c : cases) {
        dialog.SetProgress(c.position, c.maximum);
        EXPECT_EQ(bar->value(), c.value) << c.position << "/" << c.maximum;
        EXPECT_EQ(bar->maximum(), c.range) << c.position << "/" << c.maximum;
    }
    dialog.SetProgressComplete();
    EXPECT_EQ(bar->value(), 90000);
    dialog.DestroyWindow();
    EXPECT_FALSE(dialog.m_startEvent.IsSet());
    // What the worker posts after the window is gone finds nothing to change.
    dialog.PostStatusText(QStringLiteral("late"));
    dialog.PostEndModalLoop(0);
    QCoreApplication::processEvents();
}
