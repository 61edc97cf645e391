#pragma once
// What every local tree of the product family needs on top of the common
// commands: shortcut resolution, extensions, vault-state images computed from
// file times and walks over the selected items.

#include "explorer/uiFileExplorerKestCommonTreeCmds_c.h"

class kestConnection;

class kestLocalTreeCmds : public uiFileExplorerKestCommonTreeCmds_c
{
public:
    explicit kestLocalTreeCmds(QTreeWidget* tree);

    HRESULT ResolveShortcutLink(const QString& path, QString* target) override;
    bool GetStateImage(const QString& path, quint32 attributes, const std::optional<qint64>* listedModified,
                       int* index) override;
    void GetExtension(const QString& path, QString* extension) override;
    bool UseShortCadExtensions() override = 0;
    bool GetStateFromFileTime(QTreeWidgetItem* item, int* state) override;
    bool CanQueryVault() override;
    int QueryValue1(const QString& path) override;
    int QueryImageFlag(const QString& path) override;
    int QueryBoldFlag(const QString& path) override;
    void ApplyItemValue1(QTreeWidgetItem* item, int value) override;
    bool VaultFolderHasChildren() override;

    // --- own operations, in their fixed order
    // The command chosen from the tree's menu at a point of the viewport.
    virtual int ShowContextMenu(int ignored, int x, int y, bool locked) = 0;
    virtual void OnCommand40021(int context) = 0;
    virtual void CompareWithVault() = 0;
    virtual void OnCommand40059(int context) = 0;
    virtual bool IsLoggedIn() = 0;
    virtual void UpdateStateFromFileTime(QTreeWidgetItem* item, qint64 time);
    virtual int CompareLocalFileTime(const QString& path, qint64 time, bool flag) = 0;
    virtual kestConnection* GetConnection() = 0;
    virtual int ClearSelection();
    virtual int CountSelected();

    static bool IsShortcutExtension(const QString& path);
    static QTreeWidgetItem* FirstSelected(QTreeWidget* tree);
    static QTreeWidgetItem* NextSelected(QTreeWidget* tree, QTreeWidgetItem* item);
    // The item's file time, as the look that built or listed it found it,
    // compared with `time` as CompareLocalFileTime does; false where no look
    // gave the item a time.
    static bool CompareLookedFileTime(QTreeWidgetItem* item, qint64 time, int* comparison);
    // The file-time comparison as a state image: 1 same → 3, 2 newer → 2, 3 older → 1.
    static int StateFromComparison(int comparison);
};
