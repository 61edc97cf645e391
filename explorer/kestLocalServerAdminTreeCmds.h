#pragma once
// The administration tool's choices for the local tree: which roots it shows
// and with which labels, where the default folder lies, which bitmaps the
// images come from, and the commands that reach the vault server or the
// bulk load (compare a file with the vault, refresh vault states, add the
// selection to the bulk load).

#include "explorer/kestLocalTreeCmds.h"

class kestLocalServerAdminTreeCmds : public kestLocalTreeCmds
{
public:
    // The commands of the tree's menu (menu 110).
    enum Command : int
    {
        kCommandAddToBulkLoad = 32779,
        kCommand40010 = 40010,
        kCommandGetLatest = 40020,
        kCommandAddToVault = 40021,
        kCommandOpen = 40046,
        kCommandRefresh = 40049,
        kCommandCompare = 40050,
        kCommandRefreshStates = 40058,
        kCommand40059 = 40059,
        kCommandCompareWithVault = 40092,
        kCommandRefreshVaultStates = 40093,
    };

    explicit kestLocalServerAdminTreeCmds(QTreeWidget* tree);

    int OnTavrinRename(int command, const QString& path) override;
    int OnTavrinReplace(int command, const QString& path) override;
    int OnTavrinMove(int command, const QString& path) override;
    int OnTavrinCopyDesign(int command, int option, const QString& path) override;
    bool UseShortCadExtensions() override;
    bool AddVaultFolderRoot(QTreeWidgetItem* parent) override;
    void OnCommand40020(int context) override;
    void OnCommand40010(int context) override;
    void RefreshVaultStates(int context) override;
    bool AreStateImagesShown() override;
    QString GetComputerLabel() override;
    QString GetKindFolderPath(int kind) override;
    bool LookForKindFolder(int kind) override;
    QString GetKindLabel(int kind) override;
    bool IsKindShown(int kind) override;
    int EnsureGlobalSettings() override;
    bool HandleOpenPath(const QString& path, int flag) override;
    void FillVaultFolder(QTreeWidgetItem* item, int a, int b, int c) override;
    int AddVaultFolder(QTreeWidgetItem* parent) override;
    int QueryItemFlags(const QString& path, int* bold, int* value1, int* imageFlag) override;
    void ApplyItemValue1(QTreeWidgetItem* item, int value) override;
    bool IsCommandLocked() override;
    int ShowContextMenu(int ignored, int x, int y, bool locked) override;
    void OnCommand40021(int context) override;
    void CompareWithVault() override;
    void OnCommand40059(int context) override;
    bool IsLoggedIn() override;
    int CompareLocalFileTime(const QString& path, qint64 time, bool flag) override;
    kestConnection* GetConnection() override;

    // --- own operations
    virtual int GetFilesBitmapId() { return 102; }
    virtual int GetMainBitmapId() { return 184; }

    // The desktop's folders alone: its own, Documents, Computer and the
    // network, with no file and no root of the product's.
    void SetFoldersOnly(bool foldersOnly);

    // Runs the open bulk load dialog's Add for the caret item.
    void AddSelectionToBulkLoad();
    bool ReplaceFromVault(const QString& path, const QString& fileName, bool a, bool b);

private:
    bool m_foldersOnly = false;
    // The default folder, where it has to be looked at, as its last look
    // found it; empty before one.
    QString m_strDefaultFolder;
};
