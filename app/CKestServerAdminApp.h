#pragma once
// The program's one application object: the hub every page and dialog
// reaches through KestApp(). It keeps the login, the server name and the
// windows it makes lazily, and offers the shared services: strings of the
// resource sets, message boxes, help, the per-user settings and the
// translation of fixed server names.

#include "app/kestServerStartingDialog.h"
#include "model/kestGlobalSettings.h"
#include "platform/RegistryStore.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CLookbridge;
class QWidget;
class kestHardCodedStringTranslator;
class kestServerAdminPS;
class kestHelpOpener;
class kestStatusDialog;

class CKestServerAdminApp
{
public:
    // The CAD product's version name, part of every settings key.
    static QString VersionName() { return QStringLiteral("Tavrin 2012"); }
    // "Software\Tavrin\<version name>\Morvane Workgroup"
    static QString ProductKey();

    CKestServerAdminApp();
    virtual ~CKestServerAdminApp();
    CKestServerAdminApp(const CKestServerAdminApp&) = delete;
    CKestServerAdminApp& operator=(const CKestServerAdminApp&) = delete;

    // Runs the program from start to end: resources, settings, login,
    // server information and the administration sheet. Always false, so
    // nothing runs after it.
    virtual bool InitInstance();
    // The resource folder the start-up loads the main set from.
    virtual QString StartupResourceFolder() const;

    // --- the server
    // Request 29 into the cached global settings; the reply code.
    int RefreshGlobalSettings();
    // Runs the login dialog and takes over what it accepted; false when it
    // was cancelled or a client update was asked for.
    bool DoLogin(bool userWasEmpty);
    // Offers the client update; 0 when the updater was started and the
    // program must end, 1 otherwise. Nothing is offered until the about
    // dialog that makes the offer exists.
    virtual int RunClientUpdate(int openForUpdate, const QString& server, int updateKind);
    // Polls the server's start; the default leaves the values alone, so a
    // wait lasts until the user cancels it.
    ServerStartupQuery m_serverStartupQuery;

    kestAdminConnection m_adminConnection;
    kestConnection m_connection;
    kestGlobalSettings m_globalSettings;
    QString m_strAdminUser;
    QString m_strAdminPassword;
    bool m_bLoggedIn = false;

    // --- strings and names
    static QString LoadString(unsigned int id);
    void TranslateFixedName(QString& text) const;
    void UntranslateFixedName(QString& text) const;
    // Takes the translator (null for an English interface).
    void SetTranslator(kestHardCodedStringTranslator* translator);
    kestHardCodedStringTranslator* GetTranslator() const { return m_pTranslator; }

    // --- windows made on first use
    kestStatusDialog* GetStatusDialog();
    // The document preview window; null until its maker is installed.
    QWidget* GetPopupPreviewDialog();
    void SetPopupPreviewFactory(std::function<QWidget*()> factory) { m_previewFactory = std::move(factory); }

    // --- message boxes; the parent may be null
    void MsgInfo(QWidget* parent, const QString& text);
    void MsgWarning(QWidget* parent, const QString& text);
    void MsgError(QWidget* parent, const QString& text);
    int MsgOkCancel(QWidget* parent, const QString& text);
    int MsgYesNo(QWidget* parent, const QString& text);
    int MsgYesNoCancel(QWidget* parent, const QString& text);
    int MsgYesNoCancelOnPreview(QWidget* parent, const QString& text);
    void MsgConnectionLost(QWidget* parent);
    void MsgPresetWarning(QWidget* parent);
    // The numbered reply, the reply's own text when it has one, then the detail.
    void MsgServerError(QWidget* parent, int code, const QString& detail);
    // The string id of a reply code's text, 0 when it has none.
    static unsigned int ReplyCodeStringId(int code);

    // --- help
    static bool GetHelpTopic(int helpId, QString& topic);
    void ShowHelp(int helpId, unsigned int command = 1, bool localOnly = false);
    // The web help viewer: answers true when it took the request.
    using WebHelpViewer = std::function<bool(unsigned int command, int context, const QString& helpFile, int,
                                             const QString& extra)>;
    void SetWebHelpViewer(WebHelpViewer viewer) { m_webHelpViewer = std::move(viewer); }
    // Opens the local help file; the app keeps a default one.
    void SetHelpOpener(kestHelpOpener* opener) { m_pHelpOpener = opener; }

    // --- per-user settings (registry)
    void GetAdminUserName(QString& name) const;
    void SetAdminUserName(const QString& name) const;
    bool GetAdminUserPassword(QString& password) const;
    void SetAdminUserPassword(const QString& password) const;
    void ClearStoredAdminPassword() const;
    void GetDefaultAdminVault(QString& server) const;
    void SetDefaultAdminVault(const QString& server) const;
    void SetTempServerName(const QString& server) const;
    void GetSaveInFolder(QString& folder) const;
    bool GetCtrlKeyDragDrop() const;
    bool GetLastBulkCheckInReportsFolder(QString& folder) const;
    void SetLastBulkCheckInReportsFolder(const QString& folder) const;
    bool GetShowLocalDiffs() const;
    void SetShowLocalDiffs(bool show) const;
    bool GetLocalTreeViewShowMySaveInFolder() const;
    void SetLocalTreeViewShowMySaveInFolder(bool show) const;
    bool GetLocalTreeViewShowMyDocuments() const;
    void SetLocalTreeViewShowMyDocuments(bool show) const;
    bool GetLocalTreeViewShowMyComputer() const;
    void SetLocalTreeViewShowMyComputer(bool show) const;
    bool GetBindOwnershipToAccessCheckboxVisible() const { return true; }
    void SetBindOwnershipToAccessCheckboxVisible(bool visible) const;

    int LoadGridLayout(const QString& layout, QList<int>& order, QStringList& hidden) const;
    void LoadGridLayoutText(const QString& layout, QString& order, QStringList& hidden) const;
    void SaveGridLayout(const QString& layout, const QList<int>& order, int count, const QStringList& hidden) const;
    void SaveGridLayoutText(const QString& layout, const QString& order, const QStringList& hidden) const;
    // Copies the known layouts from an older settings key (a path under the
    // user hive) into this version's key, each only when it is missing here.
    void MigrateGridLayoutsFrom(const QString& olderKey, bool deleteOld) const;
    // The same from the newest older settings key of this user, when there is one.
    void MigrateGridLayouts(bool deleteOld) const;
    // The server's ports as this computer overrides them.
    static int GetAdminPort();
    static int GetDataPort();
    static int GetRequestPort();
    static bool CopyRegistryValues(RegHive sourceHive, const QString& sourcePath, RegHive targetHive,
                                   const QString& targetPath, bool overwrite);

    // --- files
    static QString GetFileName(const QString& path);
    static QString GetFileTypeName(const QString& path);
    static QString GetFileTypeNameForKind(const QString& path, int kind);
    // 1 same time (within 3 seconds), 2 the file is newer, 3 older, 5 for a
    // negative time; an unreadable file gives 0, or 2 when missingIsNewer.
    static int CompareLocalFileTime(const QString& path, qint64 time, bool missingIsNewer);

    // --- state the pages and windows share
    QString m_strServer;
    int m_nAdminPort = 0;
    int m_nRequestPort = 0;
    int m_nDataPort = 0;
    QString m_strSaveInFolder;
    QString m_strTempFolder;
    QString m_strUpdaterPath;
    bool m_bCtrlKeyDragDrop = false;
    // The running sheet, null outside its run.
    kestServerAdminPS* m_pSheet = nullptr;
    CLookbridge* m_pLookbridge = nullptr;
    QString m_strHelpFilePath;
    int m_bUseWebHelp = 1;
    int m_nProgressShown = 0;
    int m_nUpdateMode = 0;
    // Older keys that may name the default server, newest first.
    QStringList m_oldServerKeys;

private:
    kestStatusDialog* m_pStatusDialog = nullptr;
    QWidget* m_pPreviewDialog = nullptr;
    std::function<QWidget*()> m_previewFactory;
    kestHardCodedStringTranslator* m_pTranslator = nullptr;
    kestHelpOpener* m_pHelpOpener = nullptr;
    kestHelpOpener* m_pDefaultHelpOpener = nullptr;
    WebHelpViewer m_webHelpViewer;
};

// The one application object, set once the resources are loaded.
CKestServerAdminApp* KestApp();
void SetKestApp(CKestServerAdminApp* app);
