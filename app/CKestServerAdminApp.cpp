#include "app/CKestServerAdminApp.h"
#include "platform/DebugOutput.h"

#include "app/controls/kestIconStore.h"
#include "app/kestHardCodedStringTranslator.h"
#include "app/kestServerAdminPS.h"
#include "app/helpViewerLauncher_c.h"
#include "app/kestCredentialStore.h"
#include "app/kestHelpOpener.h"
#include "platform/ui/ContextMenuKey.h"
#include "app/kestLoginDialog.h"
#include "app/kestRequestWait.h"
#include "platform/MessageBox.h"
#include "app/kestStatusDialog.h"
#include "platform/ResourceSet.h"
#include "lookbridge/CLookbridge.h"

#include <QDateTime>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QtEndian>

namespace {
CKestServerAdminApp* g_app = nullptr;
} // namespace

CKestServerAdminApp* KestApp()
{
    return g_app;
}

void SetKestApp(CKestServerAdminApp* app)
{
    g_app = app;
}

QString CKestServerAdminApp::ProductKey()
{
    return QStringLiteral("Software\\Tavrin\\%1\\Morvane Workgroup").arg(VersionName());
}

CKestServerAdminApp::CKestServerAdminApp()
    : m_oldServerKeys{QStringLiteral("Software\\Pellwick\\Morvane\\Servers\\2006"),
                      QStringLiteral("Software\\Pellwick\\Morvane\\Servers\\2005"),
                      QStringLiteral("Software\\Pellwick\\Morvane\\Servers\\2004"),
                      QStringLiteral("Software\\Pellwick\\Morvane\\Servers\\01")}
{
    m_pDefaultHelpOpener = new kestHelpOpener;
    m_pHelpOpener = m_pDefaultHelpOpener;
    InstallContextMenuKey();
    // The computer's name as the system gives it, cut to 15 characters.
    m_strComputerName = QSysInfo::machineHostName().left(15);
    RepairUseWebHelp();
    m_webHelpViewer = [](unsigned int command, int context, const QString& helpFile, int, const QString& extra) {
        return GetHelpViewerLauncher().Show(command, context, helpFile, 0, extra);
    };
    // The thread that makes the application is the window's: its requests
    // wait behind the contacting window. A cancelled wait holds the rest of
    // its command's requests back as a lost server does, without a message;
    // the next command (in a dialog too, where no tab can be chosen) asks
    // the server again.
    m_pRequestWait = new kestRequestWait(
        [this] { return m_strServer; },
        [this] {
            m_bServerGone = true;
            m_bHeldByCancel = true;
        },
        [this] {
            if (m_bHeldByCancel)
                ClearServerGone();
        });
    m_pRequestWait->Install();
}

CKestServerAdminApp::~CKestServerAdminApp()
{
    // Out-of-sight work uses the connections: it is given up while they live.
    m_backgroundWork.EndAll();
    RegistryStore::SetSaveFailureListener({});
    // The windows this object made belong to the widget application. An
    // object that outlives it (one of static storage, ended after it at the
    // process's exit) cannot delete them any more: their window system is
    // gone, and the process's end takes them instead.
    if (QCoreApplication::instance()) {
        delete m_pPreviewDialog;
        delete m_pStatusDialog;
        delete m_pRequestWait;
    }
    delete m_pIconStore;
    delete m_pLookbridge;
    delete m_pTranslator;
    delete m_pDefaultHelpOpener;
    if (g_app == this)
        g_app = nullptr;
}

QString CKestServerAdminApp::LoadString(unsigned int id)
{
    return ResourceSet::LoadString(id);
}

void CKestServerAdminApp::SetTranslator(kestHardCodedStringTranslator* translator)
{
    delete m_pTranslator;
    m_pTranslator = translator;
}

void CKestServerAdminApp::TranslateFixedName(QString& text) const
{
    if (m_pTranslator)
        m_pTranslator->Translate(text);
}

void CKestServerAdminApp::UntranslateFixedName(QString& text) const
{
    if (m_pTranslator)
        m_pTranslator->TranslateBack(text);
}

QString CKestServerAdminApp::LookUpNamePair(const QString& name) const
{
    // No pair is ever listed, so no name is ever found in the list.
    return (m_nFlags & kNamePairEchoFlag) ? name : QString();
}

QString CKestServerAdminApp::LookUpNamePairBack(const QString& name) const
{
    return name;
}

kestStatusDialog* CKestServerAdminApp::GetStatusDialog()
{
    if (!m_pStatusDialog) {
        m_pStatusDialog = new kestStatusDialog(nullptr);
        m_pStatusDialog->Create();
        m_pStatusDialog->ShowWindow(SW_HIDE);
    }
    return m_pStatusDialog;
}

QString CKestServerAdminApp::GetFileName(const QString& path)
{
    // Only the backslash separates here, as the vault's own names use it.
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString CKestServerAdminApp::GetFileTypeName(const QString& path)
{
    // The type of the name as a plain file: it need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.comment().isEmpty())
        return QStringLiteral("Unknown");
    return type.comment();
}

QString CKestServerAdminApp::GetFileTypeNameForKind(const QString& path, int kind)
{
    if (kind == 1)
        return LoadString(559);
    if (kind == 2)
        return LoadString(596);
    return GetFileTypeName(path);
}

int CKestServerAdminApp::CompareLocalFileTime(const QString& path, qint64 time, bool missingIsNewer)
{
    if (time < 0)
        return 5;
    const QFileInfo info(path);
    return CompareFileTime(info.exists() ? info.lastModified() : QDateTime(), time, missingIsNewer);
}

int CKestServerAdminApp::CompareFileTime(const QDateTime& modified, qint64 time, bool missingIsNewer)
{
    if (time < 0)
        return 5;
    if (!modified.isValid())
        return missingIsNewer ? 2 : 0;
    const qint64 file = modified.toSecsSinceEpoch();
    if (file > time + 3)
        return 2;
    if (file < time - 3)
        return 3;
    return 1;
}

int CKestServerAdminApp::RefreshGlobalSettings()
{
    int code = 0;
    m_connection.GetGlobalSettings(&m_globalSettings, code);
    return code;
}

bool CKestServerAdminApp::DoLogin(bool userWasEmpty)
{
    if (!userWasEmpty) {
        GetDefaultAdminVault(m_strServer);
        GetAdminUserName(m_strAdminUser);
        GetAdminUserPassword(m_strAdminPassword);
    }
    kestLoginDialog dialog(nullptr);
    dialog.m_strUser = m_strAdminUser;
    dialog.m_strPassword = m_strAdminPassword;
    dialog.m_strServer = m_strServer;
    if (userWasEmpty) {
        dialog.m_bRememberUser = 1;
        dialog.m_bRememberPassword = 1;
    } else {
        dialog.m_bRememberUser = !m_strAdminUser.isEmpty();
        dialog.m_bRememberPassword = !m_strAdminPassword.isEmpty();
    }
    if (dialog.DoModal() != IDOK) {
        m_bLoggedIn = false;
        if (dialog.m_nUpdateKind != 0)
            RunClientUpdate(0, dialog.m_strServer, dialog.m_nUpdateKind == 2 ? 2 : 1);
        return false;
    }
    const bool windows = m_globalSettings.m_WindowsAuthenticationEnabled != 0;
    m_strAdminUser = dialog.m_strUser;
    m_strServer = dialog.m_strServer;
    m_strAdminPassword = windows ? dialog.m_strDomain : dialog.m_strPassword;
    m_bLoggedIn = true;
    if (dialog.m_bRememberUser) {
        if (!windows)
            SetAdminUserName(m_strAdminUser);
        SetDefaultAdminVault(m_strServer);
    }
    // The dialog offered to remember only where a secret store answered; a
    // store that fails after all keeps nothing, and the marker goes too. The
    // user asked for it, so the user is told, once; the login stands.
    if (dialog.m_bRememberPassword) {
        kestCredentialStore* store = kestCredentialStore::Current();
        store->TakeWriteError();
        if (!SetAdminUserPassword(m_strAdminPassword)) {
            OutputDebugString(QStringLiteral("The secret store did not keep the password"));
            QString reason = store->TakeWriteError();
            if (reason.isEmpty())
                reason = LoadString(kStoreGaveNoReasonText);
            MsgWarning(nullptr, LoadString(kPasswordNotKeptText).arg(reason));
        }
    } else
        ClearStoredAdminPassword();
    return true;
}

namespace {

// Where the help viewer's reply record keeps what is read of it.
constexpr qsizetype kReplyHelpId = 1092;
constexpr qsizetype kReplyWindow = 1096;
constexpr qsizetype kReplyStatus = 1100;
constexpr qsizetype kReplyMinimum = kReplyStatus + 4;

} // namespace

bool CKestServerAdminApp::OnCopyData(quint32 senderWindow, const QByteArray& data)
{
    // A record too short to hold the fields read here is no reply.
    if (data.size() < kReplyMinimum)
        return false;
    const char* bytes = data.constData();
    if (qFromLittleEndian<quint32>(bytes + kReplyWindow) != senderWindow)
        return false;
    m_bUseWebHelp = qFromLittleEndian<qint32>(bytes + kReplyStatus) < 1 ? 1 : 0;
    ShowHelp(qFromLittleEndian<qint32>(bytes + kReplyHelpId), 1, true);
    return true;
}

QString CKestServerAdminApp::ProgramFilePath() const
{
    return QCoreApplication::applicationFilePath();
}

void CKestServerAdminApp::Restart()
{
    if (m_pSheet)
        m_pSheet->EndDialog(IDOK);
    const QString program = ProgramFilePath();
    if (program.isEmpty())
        return;
    // The closing run lets go of its windows before the new one starts.
    QThread::msleep(unsigned(std::max(0, m_nRestartDelayMs)));
    if (m_processStarter)
        m_processStarter(program);
    else
        QProcess::startDetached(program, QStringList());
}
