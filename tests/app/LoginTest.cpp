/*
 * Drives the login dialog through DoLogin against a TestVaultServer and checks what ends up in the
 * app, in the credential store and in the boxes read back from asked. Tests queue a handler with
 * m_modal.answerNext before calling DoLogin. The handler runs while the dialog is up: it types
 * into the fields by their ids, then presses OK or rejects, so that DoLogin can return. SetUp
 * points both connections at the test server's ports and installs an in-memory credential store,
 * and TearDown puts the previous store back.
 */
#include "AppFixture.h"
#include "Screenshot.h"

#include "app/kestAboutDialog.h"
#include "app/kestClientRegCmds.h"
#include "app/kestCredentialStore.h"
#include "app/kestLoginDialog.h"
#include "app/kestServerStartingDialog.h"
#include "platform/ui/WidgetMessageBox.h"
#include "testvault/TestVaultServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>

class LoginTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        // Both connections must be aimed at the test server before any DoLogin, because the dialog
        // contacts the server on OK and when the server field is left.
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "", "", 2, 0));
        ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "", "", 3), 1);
        // Install hands back the store that was in place, kept in m_before so TearDown can
        // reinstate it; until then every remembered password is written to m_store.
        m_before = kestCredentialStore::Install(&m_store);
    }
    void TearDown() override
    {
        // Restored before the base TearDown, so the global store never keeps pointing at m_store
        // once the fixture is destroyed.
        kestCredentialStore::Install(m_before);
        VaultAppTest::TearDown();
    }

    // Types into the running dialog and presses OK; then does the rest.
    void typeAndSubmit(const QString& user, const QString& password, const QString& server,
                       std::function<void(kestLoginDialog*)> after = {})
    {
        // The lambda captures by value because it runs later, inside DoLogin, after typeAndSubmit
        // has returned and its reference parameters are gone.
        m_modal.answerNext<kestLoginDialog>([=](kestLoginDialog* d) {
            d->GetDlgItemAs<QLineEdit>(1101)->setText(user);
            d->GetDlgItemAs<QLineEdit>(1102)->setText(password);
            d->GetDlgItemAs<QLineEdit>(1103)->setText(server);
            // Id 1 is the OK button; clicking it makes the dialog attempt the login synchronously,
            // so visibility afterwards tells whether the login was refused.
            d->GetDlgItemAs<QPushButton>(1)->click();
            // Without an after step, a dialog left open by a refusal is rejected, so that DoLogin
            // returns instead of waiting on its modal loop forever.
            if (after)
                after(d);
            else if (d->isVisible())
                d->reject();
        });
    }

    // Owned by the fixture and installed for each test; tests that install another store put this
    // one back before theirs goes out of scope.
    kestMemoryCredentialStore m_store;
    kestCredentialStore* m_before = nullptr;
};

TEST_F(LoginTest, AcceptedLoginIsTakenOverAndRemembered)
{
    // The user is typed with surrounding spaces and is expected back as "ann", so the login trims
    // the name before using and storing it.
    typeAndSubmit(" ann ", "pw", "127.0.0.1");
    ASSERT_TRUE(app.DoLogin(true));
    EXPECT_TRUE(app.m_bLoggedIn);
    EXPECT_EQ(app.m_strAdminUser, "ann");
    EXPECT_EQ(app.m_strServer, "127.0.0.1");
    // No box was raised: an accepted login with a store that writes is silent.
    EXPECT_TRUE(asked.isEmpty());
    QString user, password, server;
    // Reading through the getters rather than the members shows the user, password and server were
    // handed to the credential store, not only set on the app.
    app.GetAdminUserName(user);
    app.GetAdminUserPassword(password);
    app.GetDefaultAdminVault(server);
    EXPECT_EQ(user, "ann");
    EXPECT_EQ(password, "pw");
    EXPECT_EQ(server, "127.0.0.1");
    EXPECT_EQ(app.m_adminConnection.GetUserName(), "ann");
}

// A secret store that refuses every password, with or without a reason.
class RefusingCredentialStore : public kestMemoryCredentialStore
{
public:
    explicit RefusingCredentialStore(QString reason) : m_reason(std::move(reason)) {}
    // Each write fails and records m_reason as the store's error, so the app sees a refused
    // password with exactly this reason, which may be empty.
    bool Write(const QString&, const QString&) override
    {
        SetWriteError(m_reason);
        return false;
    }

private:
    QString m_reason;
};

TEST_F(LoginTest, APasswordTheStoreRefusesIsToldOnceAndTheLoginStands)
{
    // The first case's reason is shown as given. The second has no reason, and the box must then
    // fill in kStoreGaveNoReasonText in its place.
    const QList<std::pair<QString, QString>> cases = {
        {"the collection is locked", "the collection is locked"},
        {QString(), CKestServerAdminApp::LoadString(CKestServerAdminApp::kStoreGaveNoReasonText)},
    };
    for (const auto& [reason, told] : cases) {
        SCOPED_TRACE(told.toStdString());
        RefusingCredentialStore refusing(reason);
        // Installs a store that refuses every write, so the login below takes the path where the
        // password could not be kept.
        kestCredentialStore::Install(&refusing);
        asked.clear();
        typeAndSubmit("ann", "pw", "127.0.0.1");
        EXPECT_TRUE(app.DoLogin(true));
        // Reinstalled before `refusing` is destroyed at the end of the iteration, so the global
        // store never points at a dead object.
        kestCredentialStore::Install(&m_store);
        EXPECT_TRUE(app.m_bLoggedIn);
        ASSERT_EQ(asked.size(), 1);
        // The told reason is substituted into kPasswordNotKeptText; for the empty reason this is
        // the store's fallback text, not an empty %1.
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(CKestServerAdminApp::kPasswordNotKeptText).arg(told));
        EXPECT_EQ(asked[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        // Seeded with "x" so the empty result proves the getter cleared it, meaning no password
        // was kept.
        QString password = "x";
        app.GetAdminUserPassword(password);
        EXPECT_EQ(password, "");
        // Only the case with a real reason is captured as a screenshot.
        if (!reason.isEmpty()) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
            // Only pictured: no loop of its own waits for an answer.
            box->setWindowModality(Qt::NonModal);
            // The window must be shown and the event loop run once, so the box is laid out and
            // painted before it is grabbed.
            box->show();
            QCoreApplication::processEvents();
            EXPECT_FALSE(SaveScreenshot(box.get(), QStringLiteral("PasswordNotKeptMessage")).isEmpty());
        }
    }
    // Without the wish to remember nothing is written and nothing is said.
    RefusingCredentialStore refusing("never asked");
    kestCredentialStore::Install(&refusing);
    asked.clear();
    // Same typing as typeAndSubmit, except that box 1110 is unchecked before OK. That stops the
    // password from being written at all, so the refusing store is never reached.
    m_modal.answerNext<kestLoginDialog>([](kestLoginDialog* d) {
        d->GetDlgItemAs<QLineEdit>(1101)->setText("ann");
        d->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
        d->GetDlgItemAs<QLineEdit>(1103)->setText("127.0.0.1");
        d->GetDlgItemAs<QCheckBox>(1110)->setChecked(false);
        d->GetDlgItemAs<QPushButton>(1)->click();
    });
    EXPECT_TRUE(app.DoLogin(true));
    kestCredentialStore::Install(&m_store);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(LoginTest, RefusalsAreExplainedAndTheDialogStays)
{
    struct Case
    {
        QString user, password, server;
        QString message;
        // Example: for bob the box names bob, the focus lands on 1101, and typing "again" must
        // leave exactly "again" there, so the refused name is selected for replacement.
        int field; // where the focus goes, the refused text replaced by what is typed
    } cases[] = {
        {"", "pw", "127.0.0.1", CKestServerAdminApp::LoadString(106), 1101},
        {"ann", "pw", "", CKestServerAdminApp::LoadString(123), 1103},
        {"bob", "pw", "127.0.0.1", CKestServerAdminApp::LoadString(125).arg("bob"), 1101},
        {"ann", "wrong", "127.0.0.1", CKestServerAdminApp::LoadString(126).arg("ann"), 1102},
    };
    for (const Case& c : cases) {
        asked.clear();
        bool stayed = false;
        QString typedAgain;
        // The after step runs once OK has been handled. It records whether the dialog stayed open
        // and types into the focused field only when that field is the expected one.
        typeAndSubmit(c.user, c.password, c.server, [&](kestLoginDialog* d) {
            stayed = d->isVisible();
            if (QWidget* focused = d->focusWidget(); focused == d->GetDlgItem(c.field)) {
                QTest::keyClicks(focused, "again");
                typedAgain = d->GetDlgItemText(c.field);
            }
            // Rejected explicitly so that DoLogin returns false and the next case starts with a
            // fresh dialog.
            d->reject();
        });
        EXPECT_FALSE(app.DoLogin(true)) << c.user.toStdString();
        EXPECT_TRUE(stayed) << c.user.toStdString();
        EXPECT_EQ(typedAgain, "again") << c.user.toStdString();
        // Exactly one stop box per refusal; a second box would mean the refusal was reported
        // twice.
        ASSERT_EQ(asked.size(), 1) << c.user.toStdString();
        EXPECT_EQ(asked[0].text, c.message);
        EXPECT_EQ(asked[0].type, unsigned(MB_OK | MB_ICONSTOP));
        EXPECT_FALSE(app.m_bLoggedIn);
    }
}

TEST_F(LoginTest, ServerReplyCodesChooseTheOutcome)
{
    struct Case
    {
        // The code the test vault returns to the login request, set with SetLoginReply.
        int reply;
        QString message; // empty: no box
        // The app's m_nUpdateMode the reply is expected to leave behind. It is reset to 0 before
        // each case, so one case's mode cannot carry into the next.
        int updateMode;
    } cases[] = {
        {41, CKestServerAdminApp::LoadString(124), 0},
        {77, CKestServerAdminApp::LoadString(134).arg(77) + CKestServerAdminApp::LoadString(127), 0},
        {42, QString(), 1},
        {43, QString(), 2},
    };
    for (const Case& c : cases) {
        asked.clear();
        app.m_nUpdateMode = 0;
        m_server.State().SetLoginReply(c.reply);
        typeAndSubmit("ann", "pw", "127.0.0.1", [this](kestLoginDialog* d) {
            // A dialog still open means the login was refused with a box; it is rejected. A closed
            // one means the reply led on to the about dialog.
            if (d->isVisible()) {
                d->reject();
                return;
            }
            // The update is offered in the about dialog once the login closed; it is declined here.
            m_modal.answerNext<kestAboutDialog>([](kestAboutDialog* about) { about->reject(); }, true);
        });
        // DoLogin returns false for all four replies, including those that only set an update
        // mode.
        EXPECT_FALSE(app.DoLogin(true)) << c.reply;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(asked.isEmpty()) << c.reply;
        } else {
            ASSERT_EQ(asked.size(), 1) << c.reply;
            EXPECT_EQ(asked[0].text, c.message) << c.reply;
        }
        EXPECT_EQ(app.m_nUpdateMode, c.updateMode) << c.reply;
    }
}

TEST_F(LoginTest, AUserTheVaultRefusesWithReplyTwentyGetsTheServerErrorBox)
{
    // The test vault refuses a user without administrator rights with 20,
    // which is a server error like any without words of the login's own.
    m_server.State().AddUser("bob", "pw");
    typeAndSubmit("bob", "pw", "127.0.0.1", [](kestLoginDialog* d) { d->reject(); });
    // The reply is not one with its own text, so the box joins 134 with the number 20, the text of
    // 215 and the text of 127.
    EXPECT_FALSE(app.DoLogin(true));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(134).arg(20) + CKestServerAdminApp::LoadString(215) +
                                 CKestServerAdminApp::LoadString(127));
    EXPECT_FALSE(app.m_bLoggedIn);
}

TEST_F(LoginTest, RequestPortAnswerTenStillLogsInOnTheAdminPort)
{
    // The injected header error on the request side must not stop the login, which goes through on
    // the admin port.
    m_server.State().InjectHeaderError(15, 10, 1);
    typeAndSubmit("ann", "pw", "127.0.0.1");
    EXPECT_TRUE(app.DoLogin(true));
}

TEST_F(LoginTest, RememberBoxesFollowTheGivenLoginAndTheVaultRules)
{
    // A remembered user and password: the boxes show what was remembered.
    app.m_strServer = "127.0.0.1";
    // Remembered user, password and default vault make the dialog open with both remember boxes
    // checked.
    app.SetAdminUserName("ann");
    app.SetAdminUserPassword("pw");
    app.SetDefaultAdminVault("127.0.0.1");
    m_modal.answerNext<kestLoginDialog>([&](kestLoginDialog* d) {
        EXPECT_EQ(d->GetDlgItemText(1101), "ann");
        EXPECT_TRUE(d->GetDlgItemAs<QCheckBox>(1158)->isChecked());
        EXPECT_TRUE(d->GetDlgItemAs<QCheckBox>(1110)->isChecked());
        EXPECT_EQ(d->GetDlgItemAs<QLineEdit>(1102)->maxLength(), kestLoginDialog::kMaxPassword);
        // Unchecking the user box takes the password box with it.
        d->GetDlgItemAs<QCheckBox>(1158)->click();
        EXPECT_FALSE(d->GetDlgItemAs<QCheckBox>(1110)->isEnabled());
        EXPECT_FALSE(d->GetDlgItemAs<QCheckBox>(1110)->isChecked());
        d->GetDlgItemAs<QPushButton>(1)->click();
    });
    // The password box was off when OK was pressed, so the stored password is cleared even though
    // one had been remembered.
    ASSERT_TRUE(app.DoLogin(false));
    QString password = "x";
    EXPECT_FALSE(app.GetAdminUserPassword(password)); // forgotten on purpose
    EXPECT_EQ(password, "");

    // The vault forces a typed password: the box stays off.
    app.m_globalSettings.m_ForceUserLogin = 1;
    m_modal.answerNext<kestLoginDialog>([&](kestLoginDialog* d) {
        EXPECT_FALSE(d->GetDlgItemAs<QCheckBox>(1110)->isEnabled());
        EXPECT_EQ(d->GetDlgItemText(1102), "");
        // setChecked does not emit clicked, so OnRememberUserClicked is called by hand. Rechecking
        // the user box must not re-enable box 1110 while ForceUserLogin holds.
        d->GetDlgItemAs<QCheckBox>(1158)->setChecked(false);
        d->OnRememberUserClicked();
        d->GetDlgItemAs<QCheckBox>(1158)->setChecked(true);
        d->OnRememberUserClicked();
        EXPECT_FALSE(d->GetDlgItemAs<QCheckBox>(1110)->isEnabled());
        d->reject();
    });
    EXPECT_FALSE(app.DoLogin(false));
}

TEST_F(LoginTest, ANewlyContactedServerAppliesItsOwnForceUserLogin)
{
    // The previous server forced a typed password; the new one does not, and
    // then the other way round.
    app.m_strServer = "localhost";
    app.m_globalSettings.m_ForceUserLogin = 1;
    m_modal.answerNext<kestLoginDialog>([&](kestLoginDialog* d) {
        auto* rememberPassword = d->GetDlgItemAs<QCheckBox>(1110);
        ASSERT_FALSE(rememberPassword->isEnabled());
        d->GetDlgItemAs<QLineEdit>(1103)->setText("127.0.0.1");
        // Leaving the field with a new server fetches that server's settings and overwrites
        // app.m_globalSettings. The test vault does not force a typed password, so box 1110 comes
        // back enabled.
        d->OnServerKillFocus();
        EXPECT_EQ(app.m_globalSettings.m_ForceUserLogin, 0);
        EXPECT_TRUE(rememberPassword->isEnabled());
        EXPECT_TRUE(d->GetDlgItem(1158)->isEnabled());

        // The vault is switched to forcing a typed password, then the field goes back to
        // localhost, which is again a new server and is contacted.
        TestVaultGlobalSettings forced = m_server.State().GlobalSettings();
        forced.ForceUserLogin = 1;
        m_server.State().SetGlobalSettings(forced);
        rememberPassword->setChecked(true);
        d->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
        d->GetDlgItemAs<QLineEdit>(1103)->setText("localhost");
        d->OnServerKillFocus();
        // A forcing server disables box 1110, unchecks it and clears the typed password, without
        // raising any box.
        EXPECT_FALSE(rememberPassword->isEnabled());
        EXPECT_FALSE(rememberPassword->isChecked());
        EXPECT_EQ(d->GetDlgItemText(1102), "");
        EXPECT_TRUE(asked.isEmpty());
        d->reject();
    });
    EXPECT_FALSE(app.DoLogin(true));
}

TEST_F(LoginTest, WindowsModeSendsTheDomainAndForgetsThePassword)
{
    QString account, domain;
    // The Windows-mode login uses this account and domain, so the vault is given a user with the
    // domain as its password and made to list the account as an administrator.
    GetWindowsUserAndDomain(account, domain);
    ASSERT_FALSE(account.isEmpty());
    m_server.State().AddUser(account, domain);
    m_server.State().SetAdminUsers(QString(), {"ann", account});
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.WindowsAuthenticationEnabled = 1;
    m_server.State().SetGlobalSettings(settings);
    app.m_globalSettings.m_WindowsAuthenticationEnabled = 1;

    m_modal.answerNext<kestLoginDialog>([&](kestLoginDialog* d) {
        // In this mode the user field shows the account and is locked, the password field is
        // hidden, and field 1427 shows the domain.
        EXPECT_EQ(d->GetDlgItemText(1101), account);
        EXPECT_FALSE(d->GetDlgItem(1101)->isEnabled());
        EXPECT_TRUE(d->GetDlgItem(1102)->isHidden());
        EXPECT_EQ(d->GetDlgItemText(1427), domain);
        EXPECT_EQ(d->GetDlgItemText(1429), CKestServerAdminApp::LoadString(564));
        d->GetDlgItemAs<QLineEdit>(1103)->setText("127.0.0.1");
        d->GetDlgItemAs<QPushButton>(1)->click();
        if (d->isVisible())
            d->reject();
    });
    ASSERT_TRUE(app.DoLogin(true));
    // The domain was sent where the password goes. It is still not remembered afterwards, as the
    // false getter shows.
    EXPECT_EQ(app.m_strAdminPassword, domain);
    QString password = "x";
    EXPECT_FALSE(app.GetAdminUserPassword(password));
}

// Knows this computer and no other, without asking the network: a name
// server that is not there to ask would make the missing name a silence.
static int nameServerOfThisComputer(const QByteArray& name, quint32* address)
{
    // Compared case-insensitively, so "LOCALHOST" also resolves; any other name fails at once with
    // EAI_NONAME.
    if (name.compare("localhost", Qt::CaseInsensitive) != 0)
        return EAI_NONAME;
    *address = htonl(INADDR_LOOPBACK);
    return 0;
}

TEST_F(LoginTest, NewlyTypedServerIsContactedOnceWhenTheFieldIsLeft)
{
    struct NameServerInPlace
    {
        // The replacement is installed as the test starts, and the destructor restores the
        // previous service even when an assertion ends the test early.
        Socket::NameService before = Socket::SetNameService(nameServerOfThisComputer);
        ~NameServerInPlace() { Socket::SetNameService(before); }
    } nameServer;
    app.m_strServer = "localhost";
    // Counts the connections the test server has seen on its request port, to tell whether leaving
    // the field contacted a server.
    const auto connections = [&] { return m_server.Connections(TestVaultServer::Port::Request).size(); };
    m_modal.answerNext<kestLoginDialog>([&](kestLoginDialog* d) {
        auto* server = d->GetDlgItemAs<QLineEdit>(1103);
        const qsizetype before = connections();
        // The same server differing only in letter case must not be contacted again.
        server->setText("LOCALHOST"); // the same server in other letters
        d->OnServerKillFocus();
        EXPECT_EQ(connections(), before);
        EXPECT_TRUE(asked.isEmpty());

        server->setText("127.0.0.1");
        d->OnServerKillFocus();
        // A new address is contacted: two more request-port connections are awaited, and
        // m_strLastServer takes the new text.
        EXPECT_TRUE(m_server.WaitForConnections(TestVaultServer::Port::Request, int(before) + 2));
        EXPECT_EQ(d->m_strLastServer, "127.0.0.1");
        EXPECT_TRUE(asked.isEmpty());

        server->setText("no-such-host.invalid");
        d->OnServerKillFocus();
        // An unresolvable name gives one box, text 9133 with the name and the request port filled
        // in.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(
            asked[0].text,
            CKestServerAdminApp::LoadString(9133).arg("no-such-host.invalid").arg(m_server.RequestPort()));
        d->reject();
    });
    EXPECT_FALSE(app.DoLogin(true));
}

TEST_F(LoginTest, AStartingServerIsWaitedForUntilReadyOrCancelled)
{
    // A 5 ms poll interval keeps the waits short.
    app.m_nServerStartPollMs = 5;
    // Ready after two questions: the login goes through.
    m_server.State().SetStarting(true, 2);
    typeAndSubmit("ann", "pw", "127.0.0.1");
    EXPECT_TRUE(app.DoLogin(true));
    // Waits until every accepted connection is recorded before counting, so no late poll is
    // missed.
    m_server.WaitForConnections(TestVaultServer::Port::Request, m_server.Accepted(TestVaultServer::Port::Request));
    int polls = 0;
    for (const TestVaultRecord& record : m_server.Connections(TestVaultServer::Port::Request))
        polls += record.Header.Request == 118;
    EXPECT_EQ(polls, 2);

    // Never ready: Cancel closes the dialog as cancelled, without a message.
    m_server.State().SetStarting(true);
    QTimer cancel;
    // Every 20 ms the timer clicks button 2 on a visible starting dialog, which may only appear
    // after the login dialog's OK.
    QObject::connect(&cancel, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* starting = qobject_cast<kestServerStartingDialog*>(w); starting && starting->isVisible())
                starting->GetDlgItemAs<QPushButton>(2)->click();
    });
    cancel.start(20);
    bool closed = false;
    // The after step runs after the cancelled wait; the login dialog must already be closed, not
    // left open as after a refusal.
    typeAndSubmit("ann", "pw", "127.0.0.1", [&](kestLoginDialog* d) { closed = !d->isVisible(); });
    EXPECT_FALSE(app.DoLogin(true));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(app.m_bLoggedIn);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(LoginTest, AReturningUserStartsInThePasswordField)
{
    struct Case
    {
        const char* remembered;
        int focusedId;
    } cases[] = {{"ann", 1102}, {"", 1101}};
    for (const Case& c : cases) {
        app.m_strAdminUser = QString::fromLatin1(c.remembered);
        QWidget* focused = nullptr;
        QWidget* expected = nullptr;
        m_modal.answerNext<kestLoginDialog>([&](kestLoginDialog* d) {
            // The window is activated and waited for, because QApplication::focusWidget is null
            // while no window of the application is active.
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            focused = QApplication::focusWidget();
            expected = d->GetDlgItem(c.focusedId);
            d->reject();
        });
        app.DoLogin(true);
        // Checked first so that the comparison below cannot pass as null equal to null.
        EXPECT_NE(expected, nullptr);
        EXPECT_EQ(focused, expected) << c.remembered;
    }
}
