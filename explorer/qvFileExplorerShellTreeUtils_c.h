#pragma once
// The base of the local file tree's commands: it binds a tree to the shell
// namespace. Each tree item stands for a shell item and owns item data with
// the item's absolute identifier list. This class decides which shell items
// become tree items, builds them (label, overlay, children button), fills a
// level when it is first expanded and keeps expanded levels current by
// comparing them with a fresh snapshot of their folder. The layers above
// replace or complete its operations; those they must supply are abstract,
// and its context menu and file operations (qvFileExplorerShellTreeUtilsShellMenu.cpp)
// go through the shell's own menu and file operation.

#include "explorer/qvFileExplorerShellTreeItem_c.h"
#include "explorer/qvFileExplorerShellUtilsFolderContainer_c.h"
#include "explorer/qvFileExplorerShellUtilsItemData_c.h"
#include "platform/HResult.h"
#include "platform/ShellNamespace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CMenu;
class kestHeldTreeItem;
class QEvent;
class QObject;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class ShellContextMenu;

// Expand actions of a tree item.
constexpr int TVE_COLLAPSE = 1;
constexpr int TVE_EXPAND = 2;

// What the shell tells about an item when it is built into the tree.
struct qvShellFileInfo
{
    QString displayName;
    quint32 attributes = 0;
    int iconIndex = 0;
};

// One child of a folder level as a scan admits it: what its listing's look
// told (placed in the tree's namespace, its attributes as admitted, `name`
// the key its level's item is found by: its file name, else its display
// name), with what the tree decides of it, and no object of its own. A
// refresh compares a level with these and builds tree items only for the
// children that are new.
struct qvLevelEntry : ShellChild
{
    int driveType = -1;
    int hasChildren = 0;
};
using qvLevelScan = std::vector<qvLevelEntry>;

// What a shortcut's target is, as a directory listing would report it.
struct qvShellFindData
{
    quint32 attributes = 0;
};

// The tree's notification of an item about to expand or just expanded.
struct qvTreeViewNotify
{
    int action = 0;
    QTreeWidgetItem* itemOld = nullptr;
    QTreeWidgetItem* itemNew = nullptr;
};

// The longest label an item of the tree shows, whoever builds the item.
inline constexpr int kMaxItemLabel = 260;

class qvFileExplorerShellTreeUtils_c
{
public:
    // What the window says while a folder (Computer where the path is
    // empty) is looked at.
    static QString LookingAtText(const QString& path);
    // Which shell items are shown.
    enum Option : quint32
    {
        ShowFiles = 0x01,
        ShowFolders = 0x02,
        ShowHidden = 0x04,
        ShowNonFileSystemItems = 0x08,
        ShowShortcuts = 0x10,
        ShowDesktopShortcuts = 0x20,
    };
    // Which special folders may appear.
    enum RootItem : quint32
    {
        RootMyDocuments = 0x01,
        RootNetwork = 0x02,
        RootRecycleBin = 0x04,
        RootMyComputer = 0x08,
    };

    qvFileExplorerShellTreeUtils_c(QTreeWidget* tree, bool setImageList);
    virtual ~qvFileExplorerShellTreeUtils_c();
    qvFileExplorerShellTreeUtils_c(const qvFileExplorerShellTreeUtils_c&) = delete;
    qvFileExplorerShellTreeUtils_c& operator=(const qvFileExplorerShellTreeUtils_c&) = delete;

    // --- virtual operations, in their fixed order
    virtual void RefreshTree(int flag) = 0;
    virtual void OnDeleteItemNotify(QTreeWidgetItem* oldItem, long* result);
    virtual void DeleteItemData(QTreeWidgetItem* item);
    virtual bool CreateSpecialFolderItemData(qvShellFileInfo info, int specialFolder, const Pidl& pidl,
                                             qvShellTreeItemDesc* desc);
    virtual bool CreateItemData(qvShellFileInfo info, const Pidl& pidl, qvShellTreeItemDesc* desc);
    virtual HRESULT GetShortcutTargetPath(const QString& path, QString* target, qvShellFindData* findData);
    virtual HRESULT ResolveShortcutLink(const QString& path, QString* target);
    virtual QString GetItemDataPath(const qvFileExplorerShellUtilsItemData_c* data, bool resolve);
    virtual QString GetShellItemPath(QTreeWidgetItem* item, bool resolve);
    virtual void OnLevelScanned(const qvLevelScan& scan);
    // `listedModified` is what the listing's look found of the entry's
    // modification time (empty where it did not reach it); null where no
    // listing told.
    virtual bool GetStateImage(const QString& path, quint32 attributes,
                               const std::optional<qint64>* listedModified, int* index) = 0;
    virtual bool GetOverlayImage(const QString& path, quint32 attributes, int* index);
    // The extension without the dot.
    virtual void GetExtension(const QString& path, QString* extension) = 0;
    virtual bool OpenItemHook(QTreeWidgetItem* item);
    virtual bool OpenPathHook(const QString& path);
    // Opens a file as the desktop does (the context menu's Open).
    virtual bool OpenDocument(const QString& path);
    virtual void OnCADProgramStarted();
    virtual bool CopyFileTo(const QString& source, QTreeWidgetItem* target);
    virtual bool MoveFileTo(const QString& source, QTreeWidgetItem* target);
    virtual bool GetItemImages(QTreeWidgetItem* item, const qvFileExplorerShellUtilsFolderContainer_c* entry,
                               int* image, int* selectedImage) = 0;
    virtual bool IsShortcutItem(QTreeWidgetItem* item);
    virtual Pidl GetItemPidl(QTreeWidgetItem* item);
    virtual int GetItemSpecialFolder(QTreeWidgetItem* item);
    virtual QString GetItemName(QTreeWidgetItem* item);
    virtual bool CanRename(QTreeWidgetItem* item);
    virtual bool CanDelete(QTreeWidgetItem* item);
    virtual bool CanMove(QTreeWidgetItem* item);
    virtual bool CanCopy(QTreeWidgetItem* item);
    virtual int OnTavrinRename(int command, const QString& path) = 0;
    virtual int OnTavrinReplace(int command, const QString& path) = 0;
    virtual int OnTavrinMove(int command, const QString& path) = 0;
    virtual int OnTavrinCopyDesign(int command, int option, const QString& path) = 0;
    virtual bool EditItemLabel(QTreeWidgetItem* item);
    virtual bool DeleteSelectedItems(QTreeWidgetItem* item);
    virtual bool MoveItemTo(QTreeWidgetItem* item, QTreeWidgetItem* target);
    virtual bool CopyItemTo(QTreeWidgetItem* item, QTreeWidgetItem* target);
    virtual bool CopySelectedToClipboard();
    virtual bool PasteClipboardFiles(QTreeWidgetItem* target);
    virtual bool GetClipboardFiles(QStringList* paths);
    virtual bool DeleteItemHook(QTreeWidgetItem* item);
    virtual void FillFolderLevel(const ShellFolder* folder, const Pidl& parentPidl, QTreeWidgetItem* parent,
                                 bool showShortcuts);
    virtual bool BuildShellItem(const Pidl& pidl, QTreeWidgetItem* parent, quint32 attributes,
                                qvShellTreeItemDesc* desc, int driveType);
    virtual bool BuildSpecialFolderItem(int specialFolder, qvShellTreeItemDesc* desc);

    // --- the shell's context menu and file operations
    // The command chosen from the tree's own items, 0 when the menu was
    // dismissed, -1 when a shell command was chosen and run or there is no item.
    int TrackShellContextMenu(CMenu* menu, const Pidl& pidl, int x, int y, int insertPosition,
                              bool addSeparator, bool canRename);
    // The same without showing the menu: `command` is taken as chosen.
    int ExecuteShellContextMenuCommand(CMenu* menu, const Pidl& pidl, int x, int y, int insertPosition,
                                       bool addSeparator, bool canRename, int command);
    // Only merges the shell's items into the menu; -1.
    int AddShellContextMenu(CMenu* menu, const Pidl& pidl, int x, int y, int insertPosition,
                            bool addSeparator, bool canRename);
    // What the tree window's events meet while the shell menu is up: true
    // when the event was handled there.
    static bool ContextMenuWindowProc(QObject* window, QEvent* event);
    bool HandleContextMenuMessage(QEvent* event, long* result);
    void RestoreTreeWindowProc();
    bool IsTreeSubclassed() const { return m_savedWindowProc != nullptr; }
    ShellContextMenu* GetActiveContextMenu() const { return m_activeContextMenu.get(); }
    void InvokeShellCommand(ShellContextMenu* contextMenu, int offset, const QString& path);
    bool StartCADProgramForFile(const QString& path);
    bool UseShellForDrawings() const { return true; }
    // True when the item now has the new name. A typed name is a name,
    // never a path.
    bool RenameItem(QTreeWidgetItem* item, const QString& newName);
    // 0 when the shortcut has no path or was not renamed, 1 when it was.
    int RenameShortcut(QTreeWidgetItem* item, const QString& newName);
    // The name a rename gives: a file or link keeps its type when the user
    // types the name alone, and takes a typed type as it is (the tree shows
    // a link's name whole, its type included); a folder's dot is part of its
    // name, and a name without a type gains no bare dot.
    QString RenamedName(const QString& oldPath, const QString& newName, bool folder);
    // Folds doubled backslashes; a leading pair (a network path) stays.
    static void NormalizeBackslashes(QString& path);
    static bool IsSingleCharacter(const QString& text, QChar character);
    static bool IsPointInEditChild(QWidget* window, QWidget* ancestor, const QPoint& screenPoint);

    // --- the shell
    bool EnsureDesktopFolder();
    ShellFolder* DesktopFolder() const { return m_desktopFolder.get(); }
    bool IsSpecialFolder(int specialFolder, const Pidl& pidl);
    bool GetSpecialFolderId(const Pidl& pidl, int* id);
    bool IsFilteredOut(quint32 attributes, bool showShortcuts) const;
    bool IsShortcutToFolder(const QString& path);
    bool IsHiddenDesktopShortcut(quint32 attributes, const QString& path);
    bool IsItemExpanded(QTreeWidgetItem* item) const;
    // What a look of its own, behind the window's wait, finds of an item
    // on disk: its attributes as a listing's look finds an entry's (a
    // special folder's are told without a look). An item that did not
    // answer is marked so. The looks are kept a moment, so that the checks
    // of one command look once. GivenUp where the user gave the look up or
    // the item went meanwhile: the caller then touches nothing of the tree,
    // nor of this object, which may have gone with it.
    ShellLook::Answer LookAtItem(QTreeWidgetItem* item, quint32* attributes);
    // Whether the look at the item answered and found every bit of `mask`.
    bool ItemAllows(QTreeWidgetItem* item, quint32 mask);
    // The same look for the item a list names: the tree's current item
    // where it is that one, else a look held by the tree alone.
    ShellLook::Answer LookAtPidl(const Pidl& pidl, quint32* attributes);
    bool HasItemAttribute(QTreeWidgetItem* item, quint32 mask);
    bool HasPidlAttribute(const Pidl& pidl, quint32 mask);
    void BuildExcludedList();
    void FreeExcludedList() { m_excluded.clear(); }
    bool IsExcluded(const Pidl& pidl);
    bool HasChildren(quint32 attributes, const QString& path, const Pidl& pidl);
    // Whether the item (a drive that is never read aside) answered the look
    // that decides its button; one that did not keeps its button and is
    // marked so, and one that answered loses the mark. GivenUp as well
    // where the item went while its look waited.
    ShellLook::Answer UpdateChildrenButton(QTreeWidgetItem* item);
    void SetChildrenButton(QTreeWidgetItem* item, const qvFileExplorerShellUtilsFolderContainer_c* entry);
    // The folder of an item; a followed shortcut's target list goes to `followed`.
    std::unique_ptr<ShellFolder> GetItemFolder(QTreeWidgetItem* item, Pidl* followed);

    // --- inserting; a null insertAfter puts the item last
    QTreeWidgetItem* InsertShellItem(QTreeWidgetItem* parent, const Pidl& pidl, quint32 attributes,
                                     int driveType, QTreeWidgetItem* insertAfter = nullptr);
    QTreeWidgetItem* InsertPidl(QTreeWidgetItem* parent, const Pidl& pidl,
                                QTreeWidgetItem* insertAfter = nullptr);
    // The path is parsed, and its item looked at, behind the window's wait;
    // null where it is not there, did not answer or was given up.
    QTreeWidgetItem* InsertPath(QTreeWidgetItem* parent, const QString& path,
                                QTreeWidgetItem* insertAfter = nullptr);
    // The list of a path on disk, parsed off the window's thread while the
    // window waits as for a look; null where there is none, or where the
    // wait gave it up (`givenUp`: the caller then touches nothing of the
    // tree, nor of this object).
    Pidl ParsePathWaiting(const QString& path, bool* givenUp);
    QTreeWidgetItem* InsertSpecialFolder(QTreeWidgetItem* parent, int specialFolder,
                                         QTreeWidgetItem* insertAfter = nullptr);
    QTreeWidgetItem* InsertSpecialFolderLast(QTreeWidgetItem* parent, int specialFolder);

    // --- folder levels
    void FillChildren(QTreeWidgetItem* item);
    bool ScanFolder(const ShellFolder* folder, const Pidl& parentPidl, int depth, qvFolderSnapshot* snapshot,
                    bool showShortcuts);
    // The admitted children of a folder, in the order listed, with whether
    // each holds folders when `subfolders` asks; false when it cannot be listed.
    // `answer`, when given, says whether the folder answered its look; the
    // look is given up once `held`, when given, is gone.
    bool ScanLevel(const ShellFolder* folder, const Pidl& parentPidl, bool subfolders, bool showShortcuts,
                   qvLevelScan* scan, ShellLook::Answer* answer = nullptr,
                   const kestHeldTreeItem* held = nullptr);
    int RefreshLevel(QTreeWidgetItem* item, bool force);
    int RefreshLevelOf(QTreeWidgetItem* item, bool force) { return RefreshLevel(item, force); }
    void UpdateItemFromEntry(QTreeWidgetItem* item, const qvFileExplorerShellUtilsFolderContainer_c* entry);
    // 0 when the item's folder did not answer its look, or the user gave
    // the look up: the item then stays closed.
    int ExpandItem(QTreeWidgetItem* item, int action, bool controlExpands);
    void OnItemExpandingNotify(const qvTreeViewNotify& notify, long* result);
    void OnItemExpandedNotify(const qvTreeViewNotify& notify, long* result);
    // The shell's order of two items; the sort value is not used.
    static int CompareItems(const qvFileExplorerShellUtilsItemData_c* first,
                            const qvFileExplorerShellUtilsItemData_c* second, long sortValue);
    // The display names from the innermost item outwards; the list is consumed.
    bool GetPathNames(Pidl& pidl, QStringList* names);
    void FetchVirtualItem(QTreeWidgetItem* item);
    // A display name as text of at most bufferSize - 1 characters.
    static bool StrRetToText(const StrRet* name, const Pidl& itemPidl, QString* buffer, int bufferSize);

    // The last component of a path, "/" and "\" both separating, after one
    // trailing separator is dropped.
    static QString GetNameFromPath(const QString& path);
    // The same as a view into the path.
    static QStringView NameViewOfPath(QStringView path);

    // --- options
    quint32 GetOptions() const { return m_options; }
    bool GetShowFiles() const { return m_options & ShowFiles; }
    void SetShowFiles(bool show) { SetOption(ShowFiles, show); }
    bool GetShowFolders() const { return m_options & ShowFolders; }
    void SetShowFolders(bool show) { SetOption(ShowFolders, show); }
    bool GetShowHidden() const { return m_options & ShowHidden; }
    void SetShowHidden(bool show) { SetOption(ShowHidden, show); }
    bool GetShowNonFileSystemItems() const { return m_options & ShowNonFileSystemItems; }
    void SetShowNonFileSystemItems(bool show) { SetOption(ShowNonFileSystemItems, show); }
    bool GetShowShortcuts() const { return m_options & ShowShortcuts; }
    void SetShowShortcuts(bool show) { SetOption(ShowShortcuts, show); }
    bool GetShowDesktopShortcuts() const { return m_options & ShowDesktopShortcuts; }
    void SetShowDesktopShortcuts(bool show) { SetOption(ShowDesktopShortcuts, show); }
    bool GetShowMyDocuments() const { return m_rootItems & RootMyDocuments; }
    void SetShowMyDocuments(bool show) { SetRootItem(RootMyDocuments, show); }
    bool GetShowNetwork() const { return m_rootItems & RootNetwork; }
    void SetShowNetwork(bool show) { SetRootItem(RootNetwork, show); }
    bool GetShowRecycleBin() const { return m_rootItems & RootRecycleBin; }
    void SetShowRecycleBin(bool show) { SetRootItem(RootRecycleBin, show); }
    bool GetShowMyComputer() const { return m_rootItems & RootMyComputer; }
    void SetShowMyComputer(bool show) { SetRootItem(RootMyComputer, show); }
    quint32 GetRootItems() const { return m_rootItems; }
    void SetRootItems(quint32 rootItems) { m_rootItems = rootItems; }
    int GetFirstShellCommandId() const { return m_firstShellCommandId; }
    int GetLastShellCommandId() const { return m_lastShellCommandId; }
    void SetShellCommandIds(int first, int last);
    QTreeWidget* GetTree() const { return m_tree; }
    void SetTree(QTreeWidget* tree) { m_tree = tree; }
    bool GetLabelIsPath() const { return m_labelIsPath; }
    void SetLabelIsPath(bool labelIsPath) { m_labelIsPath = labelIsPath; }
    bool GetFollowShortcuts() const { return m_followShortcuts; }
    void SetFollowShortcuts(bool follow) { m_followShortcuts = follow; }
    bool GetSetsImageList() const { return m_setImageList; }
    // Sets or clears one option bit; clearing the only bit set is ignored.
    void SetOption(quint32 bit, bool on);
    void SetRootItem(quint32 bit, bool on);

protected:
    // A tree item of a shell item, built but not yet in the tree.
    QTreeWidgetItem* MakeShellItem(QTreeWidgetItem* parent, const Pidl& pidl, quint32 attributes,
                                   int driveType);
    // What the item of a shell item shows and holds, as MakeShellItem builds it.
    bool DescribeShellItem(QTreeWidgetItem* parent, const Pidl& pidl, quint32 attributes, int driveType,
                           qvShellTreeItemDesc* desc);
    // The item stands for the child on disk a look found from now on, in
    // its place: its kind, image, button and mark as a listing that told
    // them would have built it.
    bool RebuildShellItem(QTreeWidgetItem* item, const ShellChild& looked);
    // Where the item's kind was not told by its listing: it is looked at
    // behind the window's wait and rebuilt as what the look found. True
    // where it is a folder now to be opened; m_levelAnswer says how the
    // look answered.
    bool LookAtItemOfUnknownKind(QTreeWidgetItem* item);
    // A look at a shell item behind the window's wait, whose Cancel gives it
    // up, as LookAt answers it: `held` is the item the wait is for.
    quint32 LookAtWaiting(const Pidl& pidl, const QString& path, const kestHeldTreeItem* held, ShellChild* looked,
                          ShellLook::Answer* answer);
    // A level's entry as the listing's look found it, to build its item from.
    // The show-shortcuts flag for the children of an item.
    bool ShowShortcutsUnder(QTreeWidgetItem* item);
    // The key of an existing child, formed as a snapshot forms the key of its entry.
    QString ChildKey(QTreeWidgetItem* child);
    void SortChildren(QTreeWidgetItem* item);
    // Where a level lies: children of the desktop and of Computer have rules of their own.
    struct LevelPlace
    {
        bool underDesktop = false;
        bool underComputer = false;
    };
    // Whether a child of a level is shown, with its attributes (those its
    // listing found, with the answer its look got) and its kind of drive;
    // filling and scanning a level skip the same children.
    bool AdmitChild(const Pidl& absolute, const QString& path, quint32 found, ShellLook::EntryAnswer answer,
                    const LevelPlace& place, bool showShortcuts, quint32* attributes, int* driveType);
    // The absolute list and path of a listed child of the level
    // `parentPidl` names; true when they are the listing's own.
    static bool PlaceChild(const ShellFolder* folder, const Pidl& parentPidl, const ShellChild& child,
                           Pidl* absolute, QString* path);
    // The last item of a list, with its terminator: a child relative to its folder.
    static Pidl LastItemOf(const Pidl& pidl);
    // What the listing told of the child being built from it: its display
    // name and path need no second look then. Null outside such a build.
    struct ListedChild
    {
        const Pidl* pidl = nullptr;
        QString displayName;
        QString path;
        // The listing was asked whether its folders hold folders: the
        // attributes' SFGAO_HASSUBFOLDER is then the answer, set or not.
        bool subfoldersKnown = false;
        // The listing's entry, which tells what a folder holds where the
        // listing looked into it.
        const ShellChild* child = nullptr;
    };
    // Whether the item being built from a listing still needs a look for
    // its subfolders: not when the listing looked already.
    bool SubfoldersUnknown(const Pidl& pidl) const
    {
        const ListedChild* listed = ListedChildOf(pidl);
        return !listed || !listed->subfoldersKnown;
    }
    const ListedChild* ListedChildOf(const Pidl& pidl) const
    {
        return m_listedChild && (m_listedChild->pidl == &pidl || *m_listedChild->pidl == pidl) ? m_listedChild
                                                                                               : nullptr;
    }
    // The display name, the attributes (those given, else looked up) and the
    // path of the item being built, from the listing where it told them.
    QString ReadShellInfo(const Pidl& pidl, quint32 attributes, qvShellFileInfo* info) const;
    // A drive that is never read to decide what it is or whether it has
    // children: a removable, network or CD drive, and one whose root did
    // not answer its look (a look of the window's own would hang there).
    static bool IsUnreadDrive(int driveType, const QString& root);
    // Marks an item whose folder did not answer its look, or answered what
    // the program refuses, by its label saying why, and takes the mark away
    // once it answers; a look given up changes nothing.
    static void ShowAnswering(QTreeWidgetItem* item, ShellLook::Answer answer);
    // The same for an entry of a listing: one the look went silent on is not
    // answering, and one it never came to whose kind is not known is not
    // looked at; one of a known kind is shown by that kind alone.
    static void ShowEntryAnswering(QTreeWidgetItem* item, ShellLook::EntryAnswer answer, bool kindKnown);
    static void ShowVolumeAnswering(QTreeWidgetItem* item, const QString& root);
    // How the last level filled or refreshed answered its look.
    ShellLook::Answer m_levelAnswer = ShellLook::Answer::Answered;
    // Held across a wait that runs the window's events: what they do may
    // delete this object with the window that holds it, and a hold that
    // expired says so before any member is touched again.
    std::weak_ptr<const void> Life() const { return m_life; }
    // The items a user sees selected, in tree order, collapsed levels left out.
    QList<QTreeWidgetItem*> SelectedVisibleItems() const;
    // Hands `take` each of them whose look answered and that `allows`
    // allows; false where a look was given up: the caller then touches
    // nothing of the tree, nor of this object.
    bool ForEachSelectedAllowed(bool (qvFileExplorerShellTreeUtils_c::*allows)(QTreeWidgetItem*),
                                const std::function<void(QTreeWidgetItem*)>& take);

private:
    std::shared_ptr<const void> m_life = std::make_shared<const char>();
    const ListedChild* m_listedChild = nullptr;
    // The last looks at items (see LookAtItem), each with its item's list
    // and when it answered.
    struct KeptLook
    {
        const QTreeWidgetItem* item = nullptr;
        Pidl pidl;
        quint32 attributes = 0;
        qint64 atMs = 0;
    };
    QList<KeptLook> m_keptLooks;
    static qint64 SteadyMs();
    // The kept look at the item (at any item, where null) of that list,
    // while it is fresh.
    const KeptLook* KeptLookOf(const QTreeWidgetItem* item, const Pidl& pidl);
    int m_firstShellCommandId = 1;
    int m_lastShellCommandId = 10000;
    QTreeWidget* m_tree = nullptr;
    quint32 m_options = 0x33;
    bool m_labelIsPath = false;
    quint32 m_rootItems = 0x0B;
    bool m_followShortcuts = true;
    // The hook on the tree window while the shell menu is up.
    std::unique_ptr<QObject> m_savedWindowProc;
    bool m_setImageList = false;
    QList<Pidl> m_excluded;
    QStringList m_stringList;
    std::unique_ptr<ShellFolder> m_desktopFolder;
    std::unique_ptr<ShellContextMenu> m_activeContextMenu;

    using FileTransfer = bool (qvFileExplorerShellTreeUtils_c::*)(const QString&, QTreeWidgetItem*);
    // Copies or moves an item into a target item's folder; its level is refreshed after.
    bool TransferItemTo(QTreeWidgetItem* item, QTreeWidgetItem* target, FileTransfer transfer);
    // Copies (FO_COPY) or moves (FO_MOVE) a path into a target item's folder.
    bool TransferFileTo(unsigned int operation, const QString& source, QTreeWidgetItem* target);
    int RunShellContextMenu(CMenu* menu, const Pidl& pidl, int x, int y, int insertPosition,
                            bool addSeparator, bool canRename, int command, bool show, bool mergeOnly);
};
