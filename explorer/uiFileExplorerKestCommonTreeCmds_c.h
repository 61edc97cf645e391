#pragma once
// The command layer of the local file tree. Every tree item gets a kind
// (desktop, file, folder, one of the special roots, a file added by path),
// the root level is made of chosen special folders with the product's labels
// and images, paths are read through the product's item data, and the tree
// control reaches every command through the operations below. The class is
// abstract; kestLocalTreeCmds and kestLocalServerAdminTreeCmds complete it.

#include "explorer/kestItemDisposal.h"
#include "explorer/qvFileExplorerShellTreeUtils_c.h"
#include "explorer/uiFileExplorerIcons_c.h"

#include <QString>

class uiFileExplorerTreeItemData_c;

// Kinds of the local tree's items.
enum : int
{
    kKindDesktop = 9997,
    kKindFile = 9998,
    kKindFolder = 9999,
    kKindVaultFolder = 10000,
    kKindFileByPath = 10001,
    kKindMyComputer = 10002,
    kKindMyDocuments = 10003,
    kKindNetwork = 10004,
    kKindDefaultFolder = 10005,
    kKindRecent = 10006,
    kKindFavorites = 10007,
    kKindSamples = 10008,
    kKindPathItem = 10009,
};

class uiFileExplorerKestCommonTreeCmds_c : public qvFileExplorerShellTreeUtils_c
{
public:
    explicit uiFileExplorerKestCommonTreeCmds_c(QTreeWidget* tree);
    uiFileExplorerKestCommonTreeCmds_c();
    ~uiFileExplorerKestCommonTreeCmds_c() override;

    // --- operations of the shell tree that this layer replaces
    void RefreshTree(int resync) override;
    void OnDeleteItemNotify(QTreeWidgetItem* oldItem, long* result) override;
    void DeleteItemData(QTreeWidgetItem* item) override;
    bool CreateSpecialFolderItemData(qvShellFileInfo info, int specialFolder, const Pidl& pidl,
                                     qvShellTreeItemDesc* desc) override;
    bool CreateItemData(qvShellFileInfo info, const Pidl& pidl, qvShellTreeItemDesc* desc) override;
    void OnLevelScanned(const qvLevelScan& scan) override;
    bool OpenItemHook(QTreeWidgetItem* item) override;
    bool OpenPathHook(const QString& path) override;
    bool GetItemImages(QTreeWidgetItem* item, const qvFileExplorerShellUtilsFolderContainer_c* entry,
                       int* image, int* selectedImage) override;
    bool CanRename(QTreeWidgetItem* item) override;
    bool CanDelete(QTreeWidgetItem* item) override;
    bool CanMove(QTreeWidgetItem* item) override;
    bool CanCopy(QTreeWidgetItem* item) override;
    bool EditItemLabel(QTreeWidgetItem* item) override;
    bool DeleteSelectedItems(QTreeWidgetItem* item) override;
    bool DeleteItemHook(QTreeWidgetItem* item) override;
    bool BuildShellItem(const Pidl& pidl, QTreeWidgetItem* parent, quint32 attributes,
                        qvShellTreeItemDesc* desc, int driveType) override;
    bool BuildSpecialFolderItem(int specialFolder, qvShellTreeItemDesc* desc) override;

    // --- own operations, in their fixed order
    virtual void Refresh(int flag);
    virtual void ExpandOrCollapse(QTreeWidgetItem* item, int action, bool leaveControl);
    // The item's file path: its stored path, else the shell's (a shortcut
    // resolved). A file added by path answers its stored path unless shellPath.
    virtual QString GetItemPath(QTreeWidgetItem* item, bool shellPath);
    virtual bool RebuildRoots();
    virtual void OnTreeDestroyed();
    virtual void OpenSelectedItems();
    virtual int DeleteCaretItem();
    virtual bool UseShortCadExtensions();
    virtual int FillRecentFolder(QTreeWidgetItem* item);
    virtual bool TestPath(const QString& path, int value);
    virtual bool AddVaultFolderRoot(QTreeWidgetItem* parent);
    virtual QTreeWidgetItem* AddFileItem(QTreeWidgetItem* parent, const QString& path, int state,
                                         int imageFlag = -1, int boldFlag = -1, int value1 = -1);
    virtual QTreeWidgetItem* AddPathItem(QTreeWidgetItem* parent, const QString& path, int state,
                                         QTreeWidgetItem* insertAfter);
    virtual int GetItemKind(QTreeWidgetItem* item);
    virtual int SelectItemTarget();
    virtual QTreeWidgetItem* FindItemByPath(const QString& path);
    virtual bool OpenItem(QTreeWidgetItem* item, int flag);
    // Opens a document with the desktop's program for its type; never runs
    // a program, script or launcher itself.
    virtual bool OpenFile(const QString& path, int flag);
    // The context menu's Open: the same way as a double-click.
    bool OpenDocument(const QString& path) override;
    // The product form: the kind is the hint, or classified from path and list.
    virtual bool CreateItemData(qvShellFileInfo info, const Pidl& pidl, const QString& path,
                                qvShellTreeItemDesc* desc, int kindHint);
    virtual void GetPidlIcons(const QString& name, const QString& path, const Pidl& pidl, bool shortcut,
                              int* image, int* selectedImage, bool networkChild, bool isFolder);
    virtual void GetFileIcons(const QString& name, const QString& path, int* image, int* selectedImage);
    virtual void GetAlternateFileIcons(const QString& name, const QString& path, int* image,
                                       int* selectedImage);
    virtual int GetKindImage(int kind);
    virtual void OnItemExpanded(const qvTreeViewNotify& notify, long* result);
    virtual void OnItemExpanding(const qvTreeViewNotify& notify, long* result);
    // The item opened when the point lies on an item's icon or label.
    virtual long OnDoubleClick(int keyFlags, int x, int y);
    virtual void OnCommand40020(int context) = 0;
    virtual void OnCommand40010(int context) = 0;
    virtual void RefreshVaultStates(int context) = 0;
    virtual bool AreStateImagesShown() = 0;
    virtual QString GetComputerLabel() = 0;
    virtual QString GetItemStoredPath(QTreeWidgetItem* item);
    virtual int GetItemValue1(QTreeWidgetItem* item);
    virtual int GetItemValue2(QTreeWidgetItem* item);
    virtual bool TestItemPath(QTreeWidgetItem* item);
    virtual void SetItemValue1(QTreeWidgetItem* item, int value);
    virtual void SetItemValue2(QTreeWidgetItem* item, int value);
    virtual QString GetKindFolderPath(int kind) = 0;
    // Looks at the disk for the folder a kind stands for, where that needs
    // a look, behind the window's wait: GetKindFolderPath then tells what it
    // found. False where the wait was given up, or no thread could be made
    // for the look; the kind's folder is then left as it was.
    virtual bool LookForKindFolder(int kind)
    {
        (void)kind;
        return true;
    }
    virtual QString GetKindLabel(int kind) = 0;
    virtual bool IsKindShown(int kind) = 0;
    virtual bool AddRecentRoot(QTreeWidgetItem* parent);
    virtual bool AddDesktopRoot(QTreeWidgetItem* parent);
    virtual bool AddDefaultFolderRoot(QTreeWidgetItem* parent);
    virtual bool AddSamplesRoot(QTreeWidgetItem* parent);
    virtual int UpdateStateImage(QTreeWidgetItem* item);
    virtual bool GetStateFromFileTime(QTreeWidgetItem* item, int* state) = 0;
    virtual bool DeleteItem(QTreeWidgetItem* item);
    virtual void DeleteItemDataTree(QTreeWidgetItem* item, bool withSiblings);
    virtual int DeleteChildren(QTreeWidgetItem* item);
    virtual bool CanQueryVault() = 0;
    virtual int EnsureGlobalSettings() = 0;
    virtual bool GetItemInfoText(QTreeWidgetItem* item, QString* text);
    virtual int SetStateImage(QTreeWidgetItem* item, int state);
    virtual bool HandleOpenPath(const QString& path, int flag);
    virtual void FillVaultFolder(QTreeWidgetItem* item, int a, int b, int c) = 0;
    virtual int AddVaultFolder(QTreeWidgetItem* parent);
    virtual int QueryItemFlags(const QString& path, int* bold, int* value1, int* imageFlag) = 0;
    virtual int QueryValue1(const QString& path) = 0;
    virtual int QueryImageFlag(const QString& path) = 0;
    virtual int QueryBoldFlag(const QString& path) = 0;
    virtual void UpdateItemImage(QTreeWidgetItem* item, int flag = -1);
    virtual void UpdateItemValue1(QTreeWidgetItem* item, int flag = -1);
    virtual void UpdateItemBold(QTreeWidgetItem* item, int flag = -1);
    virtual void ApplyItemValue1(QTreeWidgetItem* item, int value);
    virtual int SetItemImageVariant(QTreeWidgetItem* item, const QString& path, int flag);
    virtual int SetItemBold(QTreeWidgetItem* item, bool on);
    virtual bool IsCommandLocked() = 0;
    virtual void ApplyShortCadExtensions();
    virtual bool VaultFolderHasChildren() = 0;
    virtual QString GetItemInfoLine3(QTreeWidgetItem* item);
    virtual QString GetItemInfoLine1(QTreeWidgetItem* item);
    virtual QString GetItemInfoLine2(QTreeWidgetItem* item);

    // --- plain members
    // The kind of an item; a listing that found it a folder spares the look
    // on disk that tells a file from a folder.
    int ClassifyItem(const QString& path, const Pidl& pidl, bool knownFolder = false);
    bool IsDefaultFolderPath(const QString& path);
    bool IsSamplesFolderPath(const QString& path);
    static int KindToShellFolder(int kind);
    static int ShellFolderToKind(int specialFolder);
    static bool GetSpecialFolderPath(int specialFolder, QString* path);
    static QString GetKindSpecialPath(int kind);
    static QTreeWidgetItem* FindItemByKind(QTreeWidget* tree, QTreeWidgetItem* start, int kind,
                                           bool firstOnly, bool noDescend);
    static QTreeWidgetItem* FindItemByLabel(QTreeWidget* tree, QTreeWidgetItem* start, const QString& name,
                                            bool belowStart, bool noDescend);
    static QTreeWidgetItem* FindItemByStoredName(QTreeWidget* tree, QTreeWidgetItem* start,
                                                 const QString& name, bool belowStart, bool noDescend,
                                                 bool stripExtension);
    QTreeWidgetItem* FindRootByKind(int kind);
    bool IsLabelLocked(QTreeWidgetItem* item);
    bool IsStateImageSet(QTreeWidgetItem* item);
    void InitialFill();
    int AddKindRoot(int kind);
    int RemoveKindRoot(int kind);
    void SetDefaultFolderRoot(bool show);
    void RefreshVaultFolder(int value);
    void RefreshVaultFolderFiles(QTreeWidgetItem* item);
    int ResyncRoots();
    int RefreshRecentChildren(QTreeWidgetItem* item);
    QTreeWidgetItem* FindItemByPidl(const Pidl& pidl);
    void UpdateFileItems(const QString& path, int flags);
    void UpdateItemDecorations(QTreeWidgetItem* item, int flags, int query);

    uiFileExplorerIcons_c& Icons() { return m_icons; }
    // While the commands expand an item themselves, the control's expand
    // notifications must not expand it again.
    static bool IsExpansionGuardSet();
    // The item under a point of the tree's viewport; onItem tells whether the
    // point lies on its icon or label rather than its indent or the empty row.
    static QTreeWidgetItem* HitTest(QTreeWidget* tree, const QPoint& point, bool* onItem);

protected:
    uiFileExplorerTreeItemData_c* ItemData(QTreeWidgetItem* item) const;
    void SetRootBits();
    void addFilled(int* fillFlag, bool (uiFileExplorerKestCommonTreeCmds_c::*add)(QTreeWidgetItem*));
    // Drops the kept pointers to an item about to be deleted.
    void forgetItem(const QTreeWidgetItem* item);
    void applyStateImages(const QString& path, quint32 attributes, const std::optional<qint64>* listedModified,
                          qvShellTreeItemDesc* desc);
    // The path that opening an item hands on; empty for items that are not files.
    QString openablePath(QTreeWidgetItem* item);
    // A new item of the file at `path` named `name`, labelled `label`, with
    // the file's images and `data` as its record.
    qvFileExplorerShellTreeItem_c* newFileItem(const QString& label, const QString& name, const QString& path,
                                               std::unique_ptr<qvFileExplorerShellUtilsItemData_c> data);

    int m_defaultFolderFill = 0;
    int m_samplesFill = 0;
    uiFileExplorerIcons_c m_icons;
    int m_vaultFolderFlag = 0;
    QTreeWidgetItem* m_vaultFolderItem = nullptr;
    QTreeWidgetItem* m_recentItem = nullptr;
    QTreeWidgetItem* m_samplesItem = nullptr;
    bool m_shortExtensionsApplied = false;
    bool m_shortExtensionsValue = false;
    kestItemDisposal m_disposal;
};
