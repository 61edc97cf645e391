#include "app/kestLoginDialog.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestContactingServerDialog.h"
#include "app/kestCredentialStore.h"
#include "app/kestServerStartingDialog.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "protocol/kestReplyCodes.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

void GetWindowsUserAndDomain(QString& account, QString& domain)
{
    // The desktop user's login name and the machine's network domain (else
    // its host name) stand for the Windows account and logon domain.
    const passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_name)
        return;
    account = QString::fromLocal8Bit(entry->pw_name);
    const QString host = QSysInfo::machineHostName();
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    domain = dot > 0 ? host.mid(dot + 1) : host;
}

kestLoginDialog::kestLoginDialog(QWidget* parent) : CDialog(IDD, parent)
{
    OnCommand(1158, [this] { OnRememberUserClicked(); });
    OnCommand(1150, [this] { OnHelpButton(); });
    OnCommand(1070, [this] { OnAboutButton(); });
}

void kestLoginDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, 1158, m_pRememberUser);
    DDX_Control(pDX, 1110, m_pRememberPassword);
    DDX_Control(pDX, 1103, m_pServer);
    DDX_Control(pDX, 1102, m_pPassword);
    DDX_Control(pDX, 1101, m_pUser);
    DDX_Control(pDX, 1427, m_pDomain);
    DDX_Text(pDX, 1101, m_strUser);
    DDX_Text(pDX, 1102, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, kMaxPassword);
    DDX_Text(pDX, 1103, m_strServer);
    DDX_Text(pDX, 1427, m_strDomain);
    DDX_Check(pDX, 1110, m_bRememberPassword);
    DDX_Check(pDX, 1158, m_bRememberUser);
    // A box the dialog did not offer (no secret store, a forced login,
    // Windows mode) asks for nothing to be remembered, whatever its tick.
    if (pDX->m_bSaveAndValidate && m_pRememberPassword && !m_pRememberPassword->isEnabled())
        m_bRememberPassword = 0;
}

QString kestLoginDialog::field(QLineEdit* edit) const
{
    return edit ? edit->text().trimmed() : QString();
}

void kestLoginDialog::retype(QLineEdit* edit)
{
    // What is typed next replaces the refused text rather than lengthen it.
    edit->setFocus();
    edit->selectAll();
}

bool kestLoginDialog::OnInitDialog()
{
    m_givenUser = m_strUser;
    m_givenPassword = m_strPassword;
    m_givenServer = m_strServer;
    CDialog::OnInitDialog();
    m_pFirstLabel = GetDlgItemAs<QLabel>(1429);
    m_pSecondLabel = GetDlgItemAs<QLabel>(1428);
    m_pStoreNote = GetDlgItemAs<QLabel>(kStoreNoteId);
    m_bStoreAnswers = kestCredentialStore::Current()->Answers();
    if (m_pStoreNote)
        m_pStoreNote->setText(CKestServerAdminApp::LoadString(kNoStoreText));
    m_strLastServer = m_strServer;
    if (m_pServer)
        m_pServer->installEventFilter(this);
    if (KestApp()->m_globalSettings.m_WindowsAuthenticationEnabled)
        enterWindowsMode();
    else
        enterPasswordMode(false);
    // A returning user has the name filled in already: what is left to type
    // is the password.
    if (m_pUser && m_pPassword && !field(m_pUser).isEmpty() && m_pPassword->isEnabled() &&
        !m_pPassword->isHidden()) {
        m_pPassword->setFocus();
        return false;
    }
    return true;
}

void kestLoginDialog::enterWindowsMode()
{
    if (m_pFirstLabel)
        m_pFirstLabel->setText(CKestServerAdminApp::LoadString(564));
    if (m_pSecondLabel)
        m_pSecondLabel->setText(CKestServerAdminApp::LoadString(565));
    QString account = m_pUser ? m_pUser->text() : QString();
    QString domain = m_pDomain ? m_pDomain->text() : QString();
    GetWindowsUserAndDomain(account, domain);
    m_pUser->setText(account);
    m_pUser->setEnabled(false);
    m_pPassword->clear();
    m_pPassword->setEnabled(false);
    m_pPassword->hide();
    m_pDomain->setText(domain);
    m_pDomain->setEnabled(false);
    m_pDomain->show();
    m_pRememberUser->setChecked(true);
    m_pRememberUser->setEnabled(false);
    m_pRememberPassword->setChecked(false);
    m_pRememberPassword->setEnabled(false);
    // No password is typed here, so there is none to remember.
    if (m_pStoreNote)
        m_pStoreNote->hide();
    m_bWindowsMode = 1;
}

void kestLoginDialog::applyStoreRule()
{
    if (m_pStoreNote)
        m_pStoreNote->setVisible(!m_bStoreAnswers);
    if (m_bStoreAnswers)
        return;
    m_pRememberPassword->setChecked(false);
    m_pRememberPassword->setEnabled(false);
}

void kestLoginDialog::applyRememberRules()
{
    if (KestApp()->m_globalSettings.m_ForceUserLogin) {
        m_pRememberPassword->setEnabled(false);
        m_pRememberPassword->setChecked(false);
        m_pPassword->clear();
    } else if (m_givenUser.isEmpty() || m_givenPassword.isEmpty() || m_givenServer.isEmpty()) {
        m_bRememberUser = 1;
        m_pRememberUser->setChecked(true);
    }
    if (!m_pRememberUser->isChecked())
        m_pRememberPassword->setChecked(false);
    applyStoreRule();
}

void kestLoginDialog::enterPasswordMode(bool afterContact)
{
    const bool refillRemembered = afterContact && m_bWindowsMode != 0;
    if (m_pFirstLabel)
        m_pFirstLabel->setText(CKestServerAdminApp::LoadString(566));
    if (m_pSecondLabel)
        m_pSecondLabel->setText(CKestServerAdminApp::LoadString(567));
    if (refillRemembered) {
        // Back from Windows mode: the remembered login of this server.
        CKestServerAdminApp* app = KestApp();
        QString user, password;
        app->GetAdminUserName(user);
        app->GetAdminUserPassword(password);
        m_pUser->setText(user);
        m_pPassword->setText(password);
    }
    if (afterContact) {
        // A newly contacted server starts from open boxes; its own
        // ForceUserLogin then decides, whatever the previous server said.
        m_pUser->setEnabled(true);
        m_pPassword->setEnabled(true);
        m_pRememberUser->setEnabled(true);
        m_pRememberPassword->setEnabled(true);
    }
    m_pDomain->clear();
    m_pDomain->setEnabled(false);
    m_pDomain->hide();
    m_pPassword->show();
    applyRememberRules();
    m_bWindowsMode = 0;
}

void kestLoginDialog::OnRememberUserClicked()
{
    if (m_pRememberUser->isChecked()) {
        m_pRememberPassword->setEnabled(m_bStoreAnswers && !KestApp()->m_globalSettings.m_ForceUserLogin);
    } else {
        m_pRememberPassword->setEnabled(false);
        m_pRememberPassword->setChecked(false);
    }
}

bool kestLoginDialog::OnHelpInfo()
{
    KestApp()->ShowHelp(IDD);
    return true;
}

void kestLoginDialog::OnHelpButton()
{
    KestApp()->ShowHelp(IDD);
}

void kestLoginDialog::OnAboutButton()
{
    KestApp()->ShowAboutBox();
}

bool kestLoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pServer && event->type() == QEvent::FocusOut &&
        leavesServerField(static_cast<QFocusEvent*>(event)))
        OnServerKillFocus();
    return CDialog::eventFilter(watched, event);
}

bool kestLoginDialog::leavesServerField(const QFocusEvent* event) const
{
    // A window coming up over the dialog (the contacting window, a message
    // box) or a menu takes the focus from the field without the user having
    // left it; nor does the dialog's own wait on the server start another.
    if (m_bContacting || event->reason() == Qt::ActiveWindowFocusReason ||
        event->reason() == Qt::PopupFocusReason)
        return false;
    // A press on OK: the login contacts the server itself, so what became of
    // it is told once.
    return !(event->reason() == Qt::MouseFocusReason && QApplication::focusWidget() == GetDlgItem(IDOK));
}

void kestLoginDialog::OnServerKillFocus()
{
    const QString server = field(m_pServer);
    if (server.isEmpty() || server.compare(m_strLastServer, Qt::CaseInsensitive) == 0)
        return;
    contactServer(server);
}

bool kestLoginDialog::contactServer(const QString& server)
{
    CKestServerAdminApp* app = KestApp();
    const QString user = field(m_pUser);
    const QString password = field(m_pPassword);
    kestContactingServerDialog contacting(this);
    contacting.Create();
    int testCode = 0;
    bool tested = false;
    bool abandoned = false;
    {
        const QScopedValueRollback<bool> contactingNow(m_bContacting, true);
        const Socket::WaiterScope waiting = contacting.WaitOnNetwork();
        contacting.ShowWindow(SW_SHOW);
        if (!contacting.PollCancel()) {
            contacting.UpdateProgress(server, 0, 100, 20);
            m_strLastServer = server;
            Socket::ClearExchangeFailure();
            app->m_connection.SetLogin(user, password, server);
            testCode = app->m_connection.TestConnection().GetErrorCode();
            tested = true;
        }
        abandoned = waiting.Cancelled();
    }
    contacting.ShowWindow(SW_HIDE);
    contacting.DestroyWindow();
    // Cancelled while the server kept silent: asking it again would only wait again.
    if (abandoned)
        return false;
    if (testCode != 0) {
        // A port that took the connection and then broke it off has no
        // network failure to name.
        const QString why = networkFailureText(server);
        app->MsgError(this, why.isEmpty() ? CKestServerAdminApp::LoadString(571) : why);
        return false;
    }
    app->RefreshGlobalSettings();
    if (app->m_globalSettings.m_WindowsAuthenticationEnabled)
        enterWindowsMode();
    else
        enterPasswordMode(true);
    // Cancelled before the contact began: the settings are read all the
    // same, but the server was not contacted.
    return tested;
}

QString kestLoginDialog::networkFailureText(const QString& server)
{
    const Socket::ExchangeFailure failure = Socket::LastExchangeFailure();
    // A switch, so a new way to fail cannot go untold; 0 where nothing
    // failed or the user gave up.
    const int textId = [&failure] {
        switch (failure.kind) {
        case Socket::Failure::None:
        case Socket::Failure::Cancelled:
            return 0;
        case Socket::Failure::NameNotFound:
            return kNameNotFoundText;
        case Socket::Failure::NameServerSilent:
            return kNameServerSilentText;
        case Socket::Failure::Refused:
            return kRefusedText;
        case Socket::Failure::Unreachable:
            return kUnreachableText;
        case Socket::Failure::TimedOut:
            return kSilentText;
        }
        return 0;
    }();
    return textId == 0 ? QString() : CKestServerAdminApp::LoadString(textId).arg(server).arg(failure.port);
}

bool kestLoginDialog::reportNetworkFailure(const QString& server)
{
    const Socket::Failure kind = Socket::LastExchangeFailure().kind;
    if (kind == Socket::Failure::None)
        return false;
    if (kind != Socket::Failure::Cancelled)
        KestApp()->MsgError(this, networkFailureText(server));
    m_pServer->setFocus();
    return true;
}

void kestLoginDialog::OnOK()
{
    CKestServerAdminApp* app = KestApp();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor
    {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    // A server typed and not yet contacted is contacted first, as leaving
    // its field does: one that cannot be is told once, and the mode its
    // settings ask for is in place before the login.
    const QString typedServer = field(m_pServer);
    const bool contactedNow =
        !typedServer.isEmpty() && typedServer.compare(m_strLastServer, Qt::CaseInsensitive) != 0;
    if (contactedNow && !contactServer(typedServer))
        return;

    const QString user = field(m_pUser);
    const QString password = field(m_pPassword);
    const QString domain = field(m_pDomain);
    const QString server = field(m_pServer);
    if (user.isEmpty()) {
        app->MsgError(this, CKestServerAdminApp::LoadString(106));
        m_pUser->setFocus();
        return;
    }
    if (server.isEmpty()) {
        app->MsgError(this, CKestServerAdminApp::LoadString(123));
        m_pServer->setFocus();
        return;
    }

    // The requests below wait on the network: the contacting window paints
    // meanwhile, and its Cancel gives up on a silent server.
    kestContactingServerDialog contacting(this);
    contacting.Create();
    int reply = 0;
    {
        const QScopedValueRollback<bool> contactingNow(m_bContacting, true);
        const Socket::WaiterScope waiting = contacting.WaitOnNetwork();
        contacting.UpdateProgress(server, 0, 100, 20);
        contacting.ShowWindow(SW_SHOW);
        Socket::ClearExchangeFailure();
        app->m_connection.SetLogin(user, password, server);
        app->m_adminConnection.SetLogin(user, password, server);
        // The contact just now read the settings already.
        if (!contactedNow)
            app->RefreshGlobalSettings();
        if (app->m_globalSettings.m_WindowsAuthenticationEnabled) {
            app->m_connection.SetLogin(user, domain, server);
            app->m_adminConnection.SetLogin(user, domain, server);
            m_bWindowsMode = 1;
        } else {
            m_bWindowsMode = 0;
        }

        auto loginOnRequestPort = [app] {
            kestError error;
            app->m_connection.Login(error);
            return error.GetErrorCode();
        };
        // A server that could not be reached, or kept silent, for the settings
        // will not answer the login either: say so now rather than wait again.
        reply = Socket::LastExchangeFailure().kind == Socket::Failure::None ? loginOnRequestPort()
                                                                            : kestReplyCodes::kCommunication;
        if (reply == 900) {
            if (!app->RunServerStartWait(this)) {
                contacting.DestroyWindow();
                EndDialog(IDCANCEL);
                return;
            }
            reply = loginOnRequestPort();
        }
        if (reply == 0 || reply == 10)
            reply = app->m_adminConnection.Login();
    }
    contacting.ShowWindow(SW_HIDE);
    contacting.DestroyWindow();

    if (reply != 0 && reportNetworkFailure(server))
        return;

    switch (reply) {
    case 0:
        m_pUser->setText(user);
        m_pPassword->setText(password);
        m_pDomain->setText(domain);
        m_pServer->setText(server);
        m_strLastServer = server;
        CDialog::OnOK();
        return;
    case 23:
        app->MsgError(this, CKestServerAdminApp::LoadString(125).arg(user));
        retype(m_pUser);
        return;
    case 30:
        app->MsgError(this, CKestServerAdminApp::LoadString(126).arg(user));
        retype(m_pPassword);
        return;
    case 41:
        app->MsgError(this, CKestServerAdminApp::LoadString(124));
        m_pServer->setFocus();
        return;
    case 42:
    case 43:
        m_nUpdateKind = reply == 42 ? 1 : 2;
        m_pServer->setText(server);
        m_strServer = server;
        m_strUser = user;
        m_strPassword = password;
        EndDialog(IDCANCEL);
        return;
    default:
        app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(127));
        m_pUser->setFocus();
        return;
    }
}
