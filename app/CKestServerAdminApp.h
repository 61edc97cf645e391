#pragma once
// The program's one application object: the hub every page and dialog
// reaches through KestApp(). It keeps the login, the server name and the
// windows it makes lazily, and offers the shared services: strings of the
// resource sets, message boxes, help, the per-user settings and the
// translation of fixed server names.

#include "app/kestBackgroundWork.h"
#include "model/kestGlobalSettings.h"
#include "model/kestTreeItem.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/CMenu.h"
#include "platform/RegistryStore.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class CLookbridge;
class QDateTime;
class QTreeWidgetItem;
class QWidget;
class kestHardCodedStringTranslator;
class kestIconStore;
class kestServerAdminPS;
class kestHelpOpener;
class kestBulkSelectionTarget;
class kestStatusDialog;
class kestRequestWait;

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
    // What the user who asked to remember the password is told when the
    // secret store did not keep it, with the store's reason or the words for
    // none.
    static constexpr unsigned int kPasswordNotKeptText = 9471;
    static constexpr unsigned int kStoreGaveNoReasonText = 9474;
    // Offers the client update; 0 when the updater was started and the
    // program must end, 1 otherwise.
    virtual int RunClientUpdate(int openForUpdate, const QString& server, int updateKind);
    // Downloads the updater to the updater path and shows the administrator
    // where it lies, its size and checksum and how to run it; 0 when it was
    // saved, 1 when nothing was (the reason has been shown).
    int SaveClientUpdater(const QString& server, int chosenKind);
    // The updater's arguments: "zk", "major" for kind 1 else "minor", the version name.
    static QString ClientUpdaterArguments(int chosenKind);
    // The about box from the login dialog or the server page; ends the
    // running windows when an update was saved.
    void ShowAboutBox();
    // Ends the modal windows open now, from the event loop, as the quit
    // message would.
    static void PostQuitMessage();
    // The server-start wait over the request connection (request 118), with
    // the application's poll interval; whether the server became ready.
    bool RunServerStartWait(QWidget* parent);
    // Between two questions to a starting server.
    int m_nServerStartPollMs = 1000;
    // Forwards a report the server keeps for the maker, when there is one.
    void SendPendingServerReport();
    // Tells the user, once, of every file an earlier run left part-written
    // in place, and where its old content lies.
    void ReportInterruptedWrites();
    // From now on, the first change of the user's settings that cannot be
    // saved is told, once, with the settings file and the reason: the
    // callers of the settings go on with their defaults, and without this
    // word the user would learn of it only at the next start.
    void TellFailedSettingsSave();
    // The toolbox folders of the cached settings that hold toolbox data, in
    // lower case; left empty while every folder has its project.
    void CollectToolboxDataFolders();

    kestAdminConnection m_adminConnection;
    kestConnection m_connection;
    // Work the windows stopped waiting for, on the connections above: it
    // ends before they go.
    kestBackgroundWorkList m_backgroundWork;
    kestGlobalSettings m_globalSettings;
    QString m_strAdminUser;
    QString m_strAdminPassword;
    bool m_bLoggedIn = false;

    // --- the pages' trees, images and menus
    // Where the trees keep an item's record (a kestTreeItem*) and its image index.
    static constexpr int kTreeItemDataRole = Qt::UserRole;
    static constexpr int kTreeImageRole = Qt::UserRole + 1;
    // Data ids of the two root items of the pages' trees.
    static constexpr qint32 kVaultRootId = 9996;
    static constexpr qint32 kSecondRootId = 9995;
    // Gives the vault root item of the tree the image of the new state; only
    // a change of state does anything.
    void UpdateConnectionState(QTreeWidget* tree, bool connected);
    // The image of a file (kind 0), drive or folder path (1) or the fixed
    // folder-like entry (2) in image list 2; shell icons are added on demand
    // and remembered per extension.
    void GetFileIconIndex(const QString& name, const QString& path, int& image, int& selected, int kind);
    int GetFileNameIconIndex(const QString& name);
    // The image of a vault tree entry: projects and the '@'-named entries
    // have fixed images, documents the image of their extension.
    int GetEntryIconIndex(const kestTreeItem& entry);
    // Where the trees keep an item's overlay: ownership (0 none, 1 the
    // administrator, 2 someone else), + 6 for states 0 and 3, + 3 for a
    // linked entry. False without an item or a node.
    static constexpr int kTreeOverlayRole = Qt::UserRole + 2;
    bool SetTreeItemOverlay(QTreeWidget* tree, QTreeWidgetItem* item, const kestTreeItem* node);
    // What stands in for the shell's small icon of a file name (kind 0) or an
    // existing path (kind 1); a null icon when it has none of its own.
    using ShellIconSource = std::function<QIcon(const QString& nameOrPath, int kind)>;
    void SetShellIconSource(ShellIconSource source) { m_shellIconSource = std::move(source); }
    static QIcon DefaultShellIcon(const QString& nameOrPath, int kind);

    kestIconStore* m_pIconStore = nullptr;
    CImageList m_imageList1;
    CImageList m_imageList2;
    CImageList m_imageList3;
    int m_nUnknownFileIcon = 0;
    QIcon m_overlayIcon;
    // Menus 131, 161 and 172, then 107, 106, 103, -, -, 110, 111, -, -.
    CMenu m_menu131;
    CMenu m_menu161;
    CMenu m_menu172;
    CMenu m_menus[9];
    CMenu& HeaderMenu() { return m_menus[6]; }
    QPixmap m_bitmap118;
    QPixmap m_bitmap119;
    QPixmap m_bitmap167;
    QPixmap m_bitmap168;
    int m_nFirstFileImage = 0;
    int m_nLastUsedImage = 0;
    int m_nLastSlotImage = 0;
    kestTreeItem m_vaultRootItem;
    kestTreeItem m_secondRootItem;
    bool m_bConnectionLost = false;
    quint8 m_nPageState = 0;
    // Lower-case folders that hold toolbox data.
    QStringList m_toolboxDataFolders;
    QString m_strComputerName;

    // --- the help viewer's reply and the restart
    // The reply record: its window must be the sender's; then web help stays
    // on only for a status below 1 and the reply's help id is shown locally.
    bool OnCopyData(quint32 senderWindow, const QByteArray& data);
    // Ends the running sheet and starts the program again, without arguments.
    void Restart();
    using ProcessStarter = std::function<bool(const QString& program)>;
    void SetProcessStarter(ProcessStarter starter) { m_processStarter = std::move(starter); }
    int m_nRestartDelayMs = 1000;
    // The program file to start again; empty when it cannot be had.
    virtual QString ProgramFilePath() const;

    // --- folders
    // The default folder as the settings and the program's working folder
    // give it, without a look at the disk: the save-in folder, taken as it
    // is set; else the working folder, else the last folder used, either of
    // which stands for the default folder only where it is a folder.
    struct DefaultFolder
    {
        QString folder;
        // Whether `folder` is to be looked at (see CheckedDefaultFolder).
        bool toCheck = false;
    };
    DefaultFolder GetDefaultFolder() const;
    // The folder `found` stands for: its folder, or the root where that is
    // to be checked and is no folder, or is empty. It looks at the disk,
    // which may not answer: made off the window's thread.
    static QString CheckedDefaultFolder(const DefaultFolder& found);
    void SetLastUserPath(const QString& folder) const;

    // --- strings and names
    // The longest name a name field takes where nothing narrower applies:
    // the server keeps names as folder and file names.
    static constexpr int kMaxNameLength = 255;
    static QString LoadString(unsigned int id);
    void TranslateFixedName(QString& text) const;
    void UntranslateFixedName(QString& text) const;
    // Names looked up in the application's list of name pairs, which nothing
    // fills: the forward look-up echoes the name only while the echo bit of
    // the flag word is set, the backward one always does.
    static constexpr quint32 kNamePairEchoFlag = 0x1000;
    QString LookUpNamePair(const QString& name) const;
    QString LookUpNamePairBack(const QString& name) const;
    // Takes the translator (null for an English interface).
    void SetTranslator(kestHardCodedStringTranslator* translator);
    kestHardCodedStringTranslator* GetTranslator() const { return m_pTranslator; }

    // --- the progress of long page operations in the status window
    // Shows the window with text; steps -1 animates, 0 keeps the bar's
    // range. While progress is shown a second call only changes the text
    // and resets the bar.
    void ShowProgress(const QString& text, int steps, bool showCancel);
    // Sets the detail; with step the bar advances, wrapping to 0 at its end.
    void StepProgress(const QString& detail, bool step);
    // Hides the window and brings window (may be null) to the top.
    void HideProgress(QWidget* window);
    // Whether Cancel was pressed since the last question.
    bool IsProgressCancelled();

    // --- windows made on first use
    kestStatusDialog* GetStatusDialog();
    // The document preview window, made hidden on first use by this
    // application's maker, else by the one the program registered; null
    // while there is neither.
    QWidget* GetPopupPreviewDialog();
    void SetPopupPreviewFactory(std::function<QWidget*()> factory) { m_previewFactory = std::move(factory); }
    // The maker every application of the run uses unless it was given its own.
    static void RegisterPopupPreviewFactory(std::function<QWidget*()> factory);
    // Brings the preview up on the preview selection. Opened from a tree of a
    // modal dialog, it goes with that dialog, else it could take no input
    // while the dialog runs.
    void ShowPopupPreview();
    // Shows the preview selection again while the preview is up.
    void RefreshPopupPreview();

    // --- what the popup preview shows
    // The selected item of one of the program's trees; none at construction.
    // The local tree is set as well when the selection lies in the local file
    // tree, and stays null for the vault tree.
    QPointer<QTreeWidget> m_pPreviewTree;
    QTreeWidgetItem* m_hPreviewItem = nullptr;
    QPointer<QTreeWidget> m_pPreviewLocalTree;
    // Whether the preview is up; a preview window painted while this is off
    // hides itself.
    bool m_bPreviewShown = false;
    // Bitmaps 190 (no preview) and 191 (connection lost).
    static constexpr unsigned int kDefaultPreviewBitmapId = 190;
    static constexpr unsigned int kConnectionLostPreviewBitmapId = 191;
    const QPixmap& GetDefaultPreviewBitmap();
    const QPixmap& GetConnectionLostPreviewBitmap();
    // The file path of an item of the local file tree; the explorer puts its
    // own item path here. Empty while none is set.
    using LocalItemPathResolver = std::function<QString(QTreeWidget* tree, QTreeWidgetItem* item)>;
    void SetLocalItemPathResolver(LocalItemPathResolver resolver) { m_localItemPath = std::move(resolver); }
    QString GetLocalItemPath(QTreeWidget* tree, QTreeWidgetItem* item) const;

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
    // The error box with the caller's own text for a failed request, unless
    // the code says the server is gone (see ReportServerGone).
    void MsgRequestError(QWidget* parent, int code, const QString& text);
    // The string id of a reply code's text, 0 when it has none.
    static unsigned int ReplyCodeStringId(int code);

    // --- a server that is gone
    // The codes that say the server could not be reached or went silent.
    static bool IsServerGoneCode(int code);
    // A code that means the server is gone ends the command that met it: the
    // first one says which server and port could not be reached (nothing
    // when the user cancelled the wait), offering Retry; from then on the
    // window's requests fail at once and such codes say nothing more, until
    // a tab is chosen or the user retries. True when the code was one of them.
    bool ReportServerGone(QWidget* parent, int code);
    bool IsServerGone() const { return m_bServerGone; }
    // The hold came from a contacting window the user cancelled.
    bool IsHeldByCancel() const { return m_bServerGone && m_bHeldByCancel; }
    // Lets the window's requests reach the server again; true when they had
    // been held back.
    bool ClearServerGone();
    // True once after the hold on a gone server was lifted without the server
    // having answered since: a page that shows only what the application
    // holds asks the server once before showing it as the vault's.
    bool TakeServerDoubt() { return std::exchange(m_bServerInDoubt, false); }
    // A page was read whole from the server: the doubt is settled.
    void ServerAnswered() { m_bServerInDoubt = false; }
    // Retry: the server is tried again and the sheet's current page shown
    // anew, which loads it whole (a page with unsaved edits keeps them).
    void RetryServer();
    // What keeps the window's requests behind the contacting window.
    kestRequestWait* GetRequestWait() const { return m_pRequestWait; }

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
    // False when the desktop's secret store could not keep it.
    bool SetAdminUserPassword(const QString& password) const;
    void ClearStoredAdminPassword() const;
    // A default server the settings could not keep (one given on the
    // command line, one chosen at the login) is still the default for the
    // rest of the run.
    void GetDefaultAdminVault(QString& server);
    void SetDefaultAdminVault(const QString& server);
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
    // The same of a modification time known already (invalid for a file
    // that is not there).
    static int CompareFileTime(const QDateTime& modified, qint64 time, bool missingIsNewer);

    // --- state the pages and windows share
    QString m_strServer;
    int m_nAdminPort = 0;
    int m_nRequestPort = 0;
    int m_nDataPort = 0;
    QString m_strSaveInFolder;
    QString m_strTempFolder;
    QString m_strUpdaterPath;
    bool m_bCtrlKeyDragDrop = false;
    // Set while a document is dragged out of the vault; the local tree takes
    // drops only then. Cleared at start and whenever the local tree starts a
    // drag of its own.
    bool m_bVaultDrag = false;
    // The bulk load dialog while it is open (null otherwise): the local tree's
    // Add command reaches it here.
    kestBulkSelectionTarget* m_pBulkLoadDlg = nullptr;
    // The running sheet, null outside its run.
    kestServerAdminPS* m_pSheet = nullptr;
    CLookbridge* m_pLookbridge = nullptr;
    QString m_strHelpFilePath;
    int m_bUseWebHelp = 1;
    // Progress in use: from ShowProgress to HideProgress.
    int m_nProgressShown = 0;
    // 0 no update pending, 1 an update is required, 2 one is pending but
    // cannot be offered (set by the client update before the About box).
    int m_nUpdateMode = 0;
    bool IsUpdateModeNone() const { return m_nUpdateMode == 0; }
    bool IsUpdateModeOne() const { return m_nUpdateMode == 1; }
    bool IsUpdateModeTwo() const { return m_nUpdateMode == 2; }
    // The application's flag word; see kNamePairEchoFlag.
    quint32 m_nFlags = 0;
    // Older keys that may name the default server, newest first.
    QStringList m_oldServerKeys;

private:
    // Takes the notice of a failed settings save to the window's thread;
    // a notice still on its way when this object ends is dropped with it.
    QObject m_settingsNotices;
    // The default server the settings refused to keep; empty when they hold it.
    QString m_strUnsavedDefaultAdminVault;
    kestRequestWait* m_pRequestWait = nullptr;
    bool m_bServerGone = false;
    // The hold came from a wait the user gave up, not from a lost server.
    bool m_bHeldByCancel = false;
    bool m_bServerInDoubt = false;
    kestStatusDialog* m_pStatusDialog = nullptr;
    QWidget* m_pPreviewDialog = nullptr;
    std::function<QWidget*()> m_previewFactory;
    QPixmap m_defaultPreviewBitmap;
    QPixmap m_connectionLostPreviewBitmap;
    LocalItemPathResolver m_localItemPath;
    kestHardCodedStringTranslator* m_pTranslator = nullptr;
    kestHelpOpener* m_pHelpOpener = nullptr;
    kestHelpOpener* m_pDefaultHelpOpener = nullptr;
    WebHelpViewer m_webHelpViewer;
    ShellIconSource m_shellIconSource;
    ProcessStarter m_processStarter;

    // The start-up's steps after the login.
    bool readServerInformation();
    void buildImageLists();
    void buildIconStore();
    void loadShellIcons();
    void loadMenus();
    void prepareTreeItems();
    void releaseSheetResources();
    // Adds a shell icon into the next free slot of image list 2, growing the
    // list when the slots are used up; the slot, or 22 when there is none.
    int addShellIcon(const QString& key, const QIcon& icon);
    ShellIconSource shellIconSource() const;
};

// The one application object, set once the resources are loaded.
CKestServerAdminApp* KestApp();
void SetKestApp(CKestServerAdminApp* app);
