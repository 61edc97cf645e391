// A login against a server that accepts and then keeps silent, or drips its
// reply a byte at a time, ends with a message inside the exchange deadline,
// and the contacting window keeps painting and takes Escape meanwhile.

#include "AppFixture.h"
#include "PaintCounter.h"
#include "Screenshot.h"

#include "app/kestContactingServerDialog.h"
#include "app/kestLoginDialog.h"
#include "platform/Socket.h"
#include "support/LoopbackPeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <netdb.h>

namespace {

kestContactingServerDialog* contactingWindow()
{
    return qobject_cast<kestContactingServerDialog*>(QApplication::activeModalWidget());
}

// Accepts, reads what comes and never answers.
void silent(int fd, int)
{
    peer::ReceiveRest(fd);
}

// Answers a byte every 40 ms, a reply that never completes, until the client
// goes away: a wait restarted by each byte would never end.
void dripping(int fd, int)
{
    peer::ReceiveBlock(fd);
    const QByteArray reply = QByteArray::fromHex("00000100") + QByteArray(4096, '\1');
    for (char byte : reply) {
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

class LoginWaitTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_timeout = Socket::ExchangeTimeout();
        qApp->installEventFilter(&m_paints);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&m_paints);
        Socket::SetExchangeTimeout(m_timeout);
        AppTest::TearDown();
    }

    // Points both connections at the port, types a login and presses OK;
    // while it waits, whatever the window should do is done every 30 ms.
    qint64 login(quint16 port, const std::function<void(kestContactingServerDialog*)>& duringWait = {})
    {
        EXPECT_TRUE(app.m_connection.Init("127.0.0.1", port, port, "", "", 2, 0));
        EXPECT_EQ(app.m_adminConnection.Init("127.0.0.1", port, "", "", 3), 1);
        QTimer tick;
        tick.setInterval(30);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (kestContactingServerDialog* window = contactingWindow()) {
                window->update();
                if (duringWait)
                    duringWait(window);
            }
        });
        tick.start();
        m_modal.answerNext<kestLoginDialog>([](kestLoginDialog* d) {
            d->GetDlgItemAs<QLineEdit>(1101)->setText("ann");
            d->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
            d->GetDlgItemAs<QLineEdit>(1103)->setText("127.0.0.1");
            // The dialog stays after a failed login and is closed for the
            // next case.
            d->GetDlgItemAs<QPushButton>(1)->click();
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(app.DoLogin(true));
        return clock.elapsed();
    }

    PaintCounter m_paints;
    int m_timeout = 0;
};

} // namespace

TEST_F(LoginWaitTest, ASilentOrDrippingServerEndsTheLoginInsideTheDeadline)
{
    // Past the window's delay. How often the window paints meanwhile depends
    // on how busy the machine is, so its painting is proven below, by a wait
    // that only Escape ends.
    Socket::SetExchangeTimeout(2500);
    const struct
    {
        const char* name;
        LoopbackPeer::Script script;
    } cases[] = {{"silent", silent}, {"dripping", dripping}};
    for (const auto& c : cases) {
        LoopbackPeer server(c.script);
        asked.clear();
        const qint64 elapsed = login(server.Port());
        EXPECT_GE(elapsed, 2400) << c.name;
        // The drip alone would last minutes.
        EXPECT_LT(elapsed, 30000) << c.name;
        ASSERT_EQ(asked.size(), 1) << c.name;
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(9132).arg("127.0.0.1").arg(server.Port()));
    }
}

TEST_F(LoginWaitTest, TheContactingWindowPaintsWhileTheServerIsSilentAndEscapeGivesUp)
{
    Socket::SetExchangeTimeout(60000);
    LoopbackPeer server(silent);
    // Escape only once the window has painted three times and been pictured,
    // however long a busy machine takes to get there.
    m_paints.paints = 0;
    bool pictured = false;
    int paintsAtEscape = -1;
    const qint64 elapsed = login(server.Port(), [&](kestContactingServerDialog* window) {
        if (!pictured)
            pictured = !SaveScreenshot(window, QStringLiteral("ContactingServerWhileWaiting")).isEmpty();
        if (pictured && paintsAtEscape < 0 && m_paints.paints >= 3) {
            paintsAtEscape = m_paints.paints;
            QTest::keyClick(window, Qt::Key_Escape);
        }
    });
    EXPECT_TRUE(pictured);
    EXPECT_GE(paintsAtEscape, 3);
    // Escape ended it, not the deadline a minute away.
    EXPECT_LT(elapsed, 30000);
    EXPECT_TRUE(asked.isEmpty());
}

// The name server as the test has it, without asking the network: it does
// not answer for one name and knows no other.
int nameServerDownForOneName(const QByteArray& name, quint32*)
{
    return name == "nameserverdown.invalid" ? EAI_AGAIN : EAI_NONAME;
}

TEST_F(LoginWaitTest, AServerThatCannotBeContactedIsToldOnceWithWhatFailed)
{
    // However the server's text is left or the login asked for, one box says
    // what failed there, and none that the server answered with an error.
    Socket::SetExchangeTimeout(500);
    struct NameServerInPlace
    {
        Socket::NameService before = Socket::SetNameService(nameServerDownForOneName);
        ~NameServerInPlace() { Socket::SetNameService(before); }
    } nameServer;
    LoopbackPeer silentServer(silent);
    const quint16 deadPort = peer::DeadPort();
    const struct
    {
        const char* name;
        QString server;
        quint16 port;
        unsigned int text;
    } failures[] = {
        {"name not found", "nosuchhost.invalid", deadPort, 9133},
        {"name server down", "nameserverdown.invalid", deadPort, 9135},
        {"connection refused", "127.0.0.1", deadPort, 9134},
        {"no answer", "127.0.0.1", silentServer.Port(), 9132},
    };
    enum Way
    {
        OkPressed,
        ReturnInTheServerField,
        OkClickedWithTheMouse,
        ServerFieldLeftWithTab,
        // The dialog starts with this server: nothing contacts it before the login.
        OkPressedOnTheGivenServer
    };
    const char* wayNames[] = {"OK pressed", "Return in the server field", "OK clicked with the mouse",
                              "server field left with Tab", "OK pressed on the given server"};
    for (const auto& f : failures) {
        for (const Way way : {OkPressed, ReturnInTheServerField, OkClickedWithTheMouse,
                              ServerFieldLeftWithTab, OkPressedOnTheGivenServer}) {
            SCOPED_TRACE(std::string(f.name) + ", " + wayNames[way]);
            ASSERT_TRUE(app.m_connection.Init("127.0.0.1", f.port, f.port, "", "", 2, 0));
            ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", f.port, "", "", 3), 1);
            app.m_strServer = way == OkPressedOnTheGivenServer ? f.server : QStringLiteral("before.invalid");
            asked.clear();
            m_modal.answerNext<kestLoginDialog>([&](kestLoginDialog* d) {
                d->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(d));
                d->GetDlgItemAs<QLineEdit>(1101)->setText("ann");
                d->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
                auto* server = d->GetDlgItemAs<QLineEdit>(1103);
                server->setFocus();
                server->setText(f.server);
                auto* ok = d->GetDlgItemAs<QPushButton>(1);
                switch (way) {
                case OkPressed:
                case OkPressedOnTheGivenServer:
                    ok->click();
                    break;
                case ReturnInTheServerField:
                    QTest::keyClick(server, Qt::Key_Return);
                    break;
                case OkClickedWithTheMouse:
                    QTest::mouseClick(ok, Qt::LeftButton);
                    break;
                case ServerFieldLeftWithTab:
                    QTest::keyClick(server, Qt::Key_Tab);
                    break;
                }
                EXPECT_TRUE(d->isVisible());
            });
            EXPECT_FALSE(app.DoLogin(true));
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(f.text).arg(f.server).arg(f.port));
            EXPECT_EQ(asked[0].type, unsigned(MB_OK | MB_ICONSTOP));
        }
    }
}
