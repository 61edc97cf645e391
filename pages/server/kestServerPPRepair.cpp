// The vault repair of the server page: the server is asked to repair the
// vault, its system service is stopped and started again, and the program
// starts over. It runs only on the server's own computer.

#include "pages/server/kestServerPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestServerAdminPS.h"
#include "pages/server/kestRepairVaultDialog.h"
#include "platform/MessageBox.h"
#include "platform/RegistryStore.h"
#include "platform/ServiceControl.h"
#include "protocol/RegistrySettings.h"
#include "protocol/kestServerPathMap.h"

#include <QCoreApplication>

namespace {

QString repairText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// The application's message pump takes one turn, so the status window stays painted.
void pumpOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Closes the service whichever way the wait ends.
struct ServiceCloser
{
    kestServiceControl& control;
    ~ServiceCloser() { control.Close(); }
};

bool openVaultService(kestServiceControl& control)
{
    for (const QString& name : kestServerPP::VaultServiceNames())
        if (control.Open(name))
            return true;
    return false;
}

} // namespace

QString kestServerPP::ServiceSettingsKey()
{
    return ClientKeyPath() + QStringLiteral("\\Vault Service");
}

void kestServerPP::SetServiceControl(std::unique_ptr<kestServiceControl> control)
{
    m_serviceControl = std::move(control);
}

kestServiceControl& kestServerPP::ServiceControl()
{
    if (!m_serviceControl)
        m_serviceControl = std::make_unique<kestSystemdServiceControl>(ServiceSettingsKey());
    return *m_serviceControl;
}

int kestServerPP::serviceTimeoutMs(const QString& name, int fallback) const
{
    RegValue value;
    if (RegistryStore::QueryValue(RegHive::LocalMachine, ServiceSettingsKey(), name, &value) != ERROR_SUCCESS ||
        value.type != REG_DWORD || value.data.size() < 4)
        return fallback;
    quint32 ms = 0;
    memcpy(&ms, value.data.constData(), 4);
    return int(std::min<quint32>(ms, quint32(INT_MAX)));
}

void kestServerPP::OnRepairVault()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || !AskLeave())
        return;
    LoadSettings();
    if (!kestServerPathMap::IsThisComputer(GetDlgItemText(1020))) {
        AfxMessageBox(repairText(752), MB_OK);
        return;
    }
    // The repair needs the vault server stopped and started again through
    // its system service: when that cannot be done, the administrator hears
    // why before being asked anything, and the vault is left alone.
    if (!CanControlVaultService())
        return;
    kestRepairVaultDialog dialog(nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    if (app->MsgYesNo(this, repairText(753)) != IDYES)
        return;
    if (const int rc = app->m_adminConnection.RepairVault(dialog.GetRepairInfo())) {
        app->MsgServerError(this, rc, repairText(751));
        return;
    }
    app->ShowProgress(QString(), -1, false);
    app->StepProgress(repairText(754), false);
    if (!StopVaultService()) {
        app->HideProgress(nullptr);
        AfxMessageBox(repairText(756), MB_OK);
        return;
    }
    app->StepProgress(repairText(755), false);
    if (!StartVaultService()) {
        app->HideProgress(nullptr);
        AfxMessageBox(repairText(757), MB_OK);
        // The tool closes, as after a restart, but does not start again.
        if (app->m_pSheet)
            app->m_pSheet->EndDialog(IDOK);
        return;
    }
    app->StepProgress(repairText(758), true);
    app->Restart();
}

bool kestServerPP::CanControlVaultService()
{
    kestServiceControl& control = ServiceControl();
    if (openVaultService(control)) {
        control.Close();
        return true;
    }
    if (control.WhyNotOpened() == kestServiceControl::Missing::NoServiceManager) {
        AfxMessageBox(repairText(9580), MB_OK);
    } else {
        QStringList names;
        for (const QString& name : VaultServiceNames())
            names.append(QLatin1Char('"') + name + QLatin1Char('"'));
        AfxMessageBox(repairText(9581).arg(names.join(QStringLiteral(", "))), MB_OK);
    }
    return false;
}

bool kestServerPP::StopVaultService()
{
    kestServiceControl& control = ServiceControl();
    if (!openVaultService(control))
        return false;
    ServiceCloser closer{control};
    if (!control.Stop())
        return false;
    // The stop runs on the UI thread; a service that never settles must not
    // hold the program for ever, so the wait ends as a failed stop.
    const qint64 start = control.TickCount();
    const int limit = serviceTimeoutMs(QStringLiteral("Stop Timeout"), kDefaultStopTimeoutMs);
    SERVICE_STATUS status;
    while (control.QueryStatus(status) && status.dwCurrentState == SERVICE_STOP_PENDING) {
        if (control.TickCount() - start >= limit)
            return false;
        pumpOnce();
        control.Sleep(kStopPollMs);
    }
    return true;
}

bool kestServerPP::StartVaultService()
{
    kestServiceControl& control = ServiceControl();
    if (!openVaultService(control))
        return false;
    ServiceCloser closer{control};
    SERVICE_STATUS status;
    if (!control.Start() || !control.QueryStatus(status))
        return false;
    qint64 start = control.TickCount();
    // The service's own hint restarts with each step it reports and may be
    // "infinity": only this cap keeps the window's thread from waiting weeks.
    const qint64 giveUp = start + serviceTimeoutMs(QStringLiteral("Start Timeout"), kDefaultStartTimeoutMs);
    quint32 checkPoint = status.dwCheckPoint;
    while (status.dwCurrentState == SERVICE_START_PENDING) {
        if (control.TickCount() >= giveUp)
            return false;
        pumpOnce();
        control.Sleep(int(std::clamp<quint32>(status.dwWaitHint / 10, kMinStartSleepMs, kMaxStartSleepMs)));
        if (!control.QueryStatus(status))
            break;
        if (status.dwCheckPoint > checkPoint) {
            checkPoint = status.dwCheckPoint;
            start = control.TickCount();
        } else if (control.TickCount() - start > qint64(status.dwWaitHint)) {
            break;
        }
    }
    return status.dwCurrentState == SERVICE_RUNNING;
}
