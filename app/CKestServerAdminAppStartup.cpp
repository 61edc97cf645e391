// The start-up: from the resource sets to the administration sheet and back.
#include "app/CKestServerAdminApp.h"

#include "app/LanguageFolder.h"
#include "app/PathUtils.h"
#include "app/ResourceLibrary.h"
#include "app/kestHardCodedStringTranslator.h"
#include "app/kestServerAdminPS.h"
#include "app/kestServerStartingDialog.h"
#include "lookbridge/CLookbridge.h"
#include "model/kestServerInfo.h"
#include "platform/MessageBox.h"

#include <QDir>

namespace {

constexpr int kUpdateMajor = 42;
constexpr int kUpdateMinor = 43;
constexpr int kServerStarting = 900;

constexpr unsigned int kServerInfoFailedStringId = 178;
constexpr unsigned int kNoServerComputerStringId = 179;

} // namespace

QString CKestServerAdminApp::StartupResourceFolder() const
{
    return GetResourceFolder(false);
}

bool CKestServerAdminApp::InitInstance()
{
    // Sockets need no start on this system, so nothing can fail before the resources.
    m_pLookbridge = new CLookbridge;
    m_pLookbridge->initSkins(qvSkinApplyMetrics);

    if (!LoadMainResourceLibrary(StartupResourceFolder())) {
        AfxMessageBox(ResourceLoadFailedText(), MB_OK);
        return false;
    }

    if (IsNonEnglishLanguage()) {
        auto* translator = new kestHardCodedStringTranslator;
        translator->AddPair(QStringLiteral("Toolbox References"), LoadString(759));
        translator->AddPair(QStringLiteral("Standard Library References"), LoadString(760));
        translator->AddPair(QStringLiteral("Library Components"), LoadString(761));
        SetTranslator(translator);
    }

    SetKestApp(this);
    m_bLoggedIn = false;
    MigrateGridLayouts(false);

    QString cadFolder;
    GetCadLanguageFolder(cadFolder);
    m_strHelpFilePath = cadFolder + QStringLiteral("/Morvane.chm");
    if (!PathExists(m_strHelpFilePath))
        m_strHelpFilePath = GetResourceFolder(false) + QStringLiteral("/Morvane.chm");

    m_strSaveInFolder.clear();
    GetSaveInFolder(m_strSaveInFolder);

    m_strTempFolder = qEnvironmentVariable("TEMP");
    if (m_strTempFolder.isEmpty())
        m_strTempFolder = QDir::tempPath();
    m_strUpdaterPath = m_strTempFolder + QStringLiteral("/kestUpdater.exe");

    m_nAdminPort = GetAdminPort();
    m_nRequestPort = GetRequestPort();
    m_nDataPort = GetDataPort();
    GetDefaultAdminVault(m_strServer);
    GetAdminUserName(m_strAdminUser);
    GetAdminUserPassword(m_strAdminPassword);

    m_adminConnection.Init(m_strServer, m_nAdminPort, m_strAdminUser, m_strAdminPassword, 3);

    bool tested = false;
    bool serverStarting = false;
    const QString serverBefore = m_strServer;

    // Tests the request connection; false when a client update was started
    // and the program must end.
    const auto testConnection = [this, &serverStarting]() {
        int code = 0;
        m_connection.GetGlobalSettings(&m_globalSettings, code);
        if (code == kUpdateMajor || code == kUpdateMinor)
            return RunClientUpdate(1, m_strServer, code == kUpdateMajor ? 1 : 2) != 0;
        if (code == kServerStarting)
            serverStarting = true;
        return true;
    };

    const bool userWasEmpty = m_strAdminUser.isEmpty();
    m_connection.Init(m_strServer, m_nRequestPort, m_nDataPort, m_strAdminUser, m_strAdminPassword, 2, 0);
    if (!userWasEmpty) {
        tested = true;
        if (!testConnection())
            return false;
    }

    if (!DoLogin(userWasEmpty))
        return false;

    if (!tested) {
        m_connection.Init(m_strServer, m_nRequestPort, m_nDataPort, m_strAdminUser, m_strAdminPassword, 2, 0);
        if (!testConnection())
            return false;
    } else if (m_strServer.compare(serverBefore, Qt::CaseInsensitive) != 0) {
        // The login dialog has already pointed both connections at the new server.
        if (!testConnection())
            return false;
    }

    if (serverStarting)
        WaitForServerStart(nullptr, m_serverStartupQuery, 1000);

    kestServerInfo info;
    if (m_adminConnection.GetServerInfo(info) != 0) {
        AfxMessageBox(kServerInfoFailedStringId, MB_OK);
        return false;
    }
    if (info.m_ServerComputerName.isEmpty()) {
        AfxMessageBox(kNoServerComputerStringId, MB_OK);
        return false;
    }

    kestServerAdminPS sheet(LoadString(kestServerAdminPS::kCaptionStringId));
    m_pSheet = &sheet;

    // The admin port's copy of the global settings is the one the pages start from.
    m_adminConnection.GetGlobalSettings(m_globalSettings);

    m_bCtrlKeyDragDrop = GetCtrlKeyDragDrop();
    sheet.DoModal();

    m_pSheet = nullptr;
    return false;
}
