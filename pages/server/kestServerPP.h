#pragma once
// The sheet's page for the vault server as a whole: the server's name, the
// administrator rights of users and groups, the vault's start-up options,
// the server's on/off option, the vault's access mode (normal, locked, single
// user), the vault's global settings shown by check boxes, the server log
// and the vault repair.

#include "app/kestAdminPageBase.h"

#include <QDateTime>

#include <functional>
#include <memory>

class kestCListCtrl;
class kestGlobalSettings;
class kestServiceControl;

class kestServerPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 719;
    // The item data of the rights list's rows.
    static constexpr qintptr kGroupRow = 1;
    static constexpr qintptr kUserRow = 2;
    // Between two looks at a stopping or starting service.
    static constexpr int kStopPollMs = 1000;
    static constexpr int kMinStartSleepMs = 1000;
    static constexpr int kMaxStartSleepMs = 10000;
    // How long a stop may take before it counts as failed; a machine setting
    // ("Vault Service" key, "Stop Timeout", milliseconds) may change it.
    static constexpr int kDefaultStopTimeoutMs = 120000;
    // The same for the start ("Start Timeout"): however the service reports
    // its progress, the window's thread waits no longer than this.
    static constexpr int kDefaultStartTimeoutMs = 300000;
    // The service is looked up under these names, in this order.
    static QStringList VaultServiceNames();
    // The machine settings of the service control.
    static QString ServiceSettingsKey();

    kestServerPP();
    ~kestServerPP() override;

    bool OnInitDialog() override;
    // Reads the page whole; a failed read leaves it offline.
    void LoadSettings() { LoadPage(); }
    bool SaveSettings();
    void UpdateDeleteUnusedCheckbox();
    // A row of -1 (a double-click on no row) changes nothing.
    void ToggleItemCheck(kestCListCtrl* list, int item);

    void OnSaveServerLog();
    void OnClearServerLog();
    // The log's proposed file name for a local time.
    static QString LogFileName(const QDateTime& local);

    // The vault repair.
    void OnRepairVault();
    // Whether the vault server's service can be reached to stop it; says why
    // not when it cannot.
    bool CanControlVaultService();
    bool StopVaultService();
    bool StartVaultService();
    // Replaces the service control (tests give a fake one).
    void SetServiceControl(std::unique_ptr<kestServiceControl> control);
    kestServiceControl& ServiceControl();
    // The clock of the log's proposed name.
    std::function<QDateTime()> m_localTime = [] { return QDateTime::currentDateTime(); };

    kestCListCtrl* AdminList() const { return m_list; }
    bool IsVaultRecordedLocked() const { return m_vaultLocked != 0; }
    bool IsRecordedSingleUser() const { return m_singleUserMode != 0; }

protected:
    bool SavePage() override { return SaveSettings(); }
    void ReadPage() override;

private:
    void connectControls();
    void loadGlobalSettings(const kestGlobalSettings& settings);
    void storeGlobalSettings(kestGlobalSettings& settings) const;
    void showAccessMode(int mode);
    // The access-mode step of a save.
    void applyAccessMode();
    // The rights and the server's option steps of a save; false when they failed.
    bool saveAdminRights();
    bool saveServerOption();
    void onModifiedUnlessLoading();
    void onUserDeleteChoice(int choice);
    // A time-out of the service settings, else the fallback.
    int serviceTimeoutMs(const QString& name, int fallback) const;

    kestCListCtrl* m_list = nullptr;
    bool m_loading = false;
    qint32 m_serverOption = 0;
    int m_userDeleteChoice = 0;
    qint32 m_vaultLocked = 0;
    qint32 m_singleUserMode = 0;
    QString m_singleUserName;
    bool m_deleteUnusedEnabled = false;
    std::unique_ptr<kestServiceControl> m_serviceControl;
};
