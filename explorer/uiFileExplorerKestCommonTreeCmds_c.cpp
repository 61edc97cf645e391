// The item model of the local tree: kinds, item data, paths, the finders
// and the operations of the shell tree that the product replaces.
#include "explorer/uiFileExplorerKestCommonTreeCmds_c.h"

#include "explorer/qvFileExplorerShellTreeItem_c.h"
#include "explorer/uiFileExplorerTreeItemData_c.h"
#include "platform/ShellNamespace.h"

#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

using namespace Shell;

namespace {

// Used only as the special-folder column of the kind table, so ShellFolderToKind maps these ids
// back to Favorites and Recent.
constexpr int kCsidlFavorites = 6;
constexpr int kCsidlRecent = 8;

// One row per special kind: the shell special folder it maps to (-1 when it has none), the index
// of its image in the icon list, and a theme icon name that may replace that image, or null.
struct KindRow
{
    int kind;
    int specialFolder;
    int image;
    const char* themeIcon;
};
// Both lookups scan this table in order, so the first row with a matching kind or special folder
// wins; rows with -1 are never found by ShellFolderToKind, which turns away negative ids first.
constexpr KindRow kKinds[] = {
    {kKindDesktop, CSIDL_DESKTOP, 48, "user-desktop"},
    {kKindMyComputer, CSIDL_DRIVES, 25, "computer"},
    {kKindMyDocuments, CSIDL_PERSONAL, 49, "folder-documents"},
    {kKindNetwork, CSIDL_NETWORK, 50, "network-workgroup"},
    {kKindDefaultFolder, -1, 55, nullptr},
    {kKindRecent, kCsidlRecent, 57, nullptr},
    {kKindFavorites, kCsidlFavorites, 58, "user-bookmarks"},
    {kKindSamples, -1, 59, nullptr},
};

// Linear search by kind; null for any kind without a row (plain folders, files, the vault folder),
// which callers turn into -1.
const KindRow* kindRow(int kind)
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// With an item, its first child; with none, the tree's first top-level item; null when that level
// is empty or there is no tree.
QTreeWidgetItem* firstChildOf(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (item)
        return item->childCount() > 0 ? item->child(0) : nullptr;
    return tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
}

// An item and the siblings after it, walked by row: an item asked for its
// row searches its level, so a walk asking at each step is quadratic.
struct SiblingWalk
{
    // The row of first is looked up once here, and advancing is then just ++row. A null first
    // gives row -1, so At returns null at once. The tree must be non-null whenever first is a
    // top-level item, since its row is asked of the tree.
    SiblingWalk(QTreeWidget* tree, QTreeWidgetItem* first)
        : tree(tree), parent(first ? first->parent() : nullptr),
          row(!first   ? -1
              : parent ? parent->indexOfChild(first)
                       : tree->indexOfTopLevelItem(first))
    {
    }
    // Qt's child and topLevelItem return null for a row past the end, which is what ends every
    // caller's loop.
    QTreeWidgetItem* At() const
    {
        if (row < 0)
            return nullptr;
        return parent ? parent->child(row) : tree->topLevelItem(row);
    }

    QTreeWidget* tree;
    // Null for the top level, whose rows are then counted in the tree.
    QTreeWidgetItem* parent;
    // Index of the current sibling; callers advance it directly.
    int row;
};

// True when the item already has child items or its shell item reports children; an item with the
// flag but no filled-in level still yields no child to search.
bool hasChildrenFlag(QTreeWidgetItem* item)
{
    const auto* shell = qvFileExplorerShellTreeItem_c::From(item);
    return item->childCount() > 0 || (shell && shell->Children() != 0);
}

// The walk of the finders: from the start (the first root when none), a hit
// by the test, children searched where the item has the children flag.
template <typename Test>
QTreeWidgetItem* findFrom(QTreeWidget* tree, QTreeWidgetItem* start, bool belowStart, bool noDescend,
                          bool firstOnly, bool stopAtEmptyLabel, const Test& test)
{
    // No tree, no match.
    if (!tree)
        return nullptr;
    // Example: FindItemByKind(tree, nullptr, kKindDesktop, false, false) starts at the first root,
    // tests it, searches its subtree, then moves to the next root.
    SiblingWalk walk(tree, start ? start : firstChildOf(tree, nullptr));
    for (QTreeWidgetItem* item = walk.At(); item; ++walk.row, item = walk.At()) {
        // An empty label ends the walk of this level and its later siblings; a parent level then
        // carries on with its own next sibling.
        if (stopAtEmptyLabel && item->text(0).isEmpty())
            return nullptr;
        // belowStart leaves the start item itself untested, so only its subtree can match.
        if (!belowStart && test(item))
            return item;
        // Depth first: the children are searched before the next sibling, with belowStart cleared
        // so every descendant is tested.
        if (!noDescend && hasChildrenFlag(item)) {
            if (QTreeWidgetItem* child = firstChildOf(tree, item))
                if (QTreeWidgetItem* found =
                        findFrom(tree, child, false, false, firstOnly, stopAtEmptyLabel, test))
                    return found;
        }
        // firstOnly is passed down, so at every level only the first item is walked; belowStart
        // holds only at the start level, whose later siblings are not visited.
        if (firstOnly || belowStart)
            break;
    }
    return nullptr;
}

} // namespace

uiFileExplorerKestCommonTreeCmds_c::uiFileExplorerKestCommonTreeCmds_c(QTreeWidget* tree)
    : qvFileExplorerShellTreeUtils_c(tree, false), m_icons(0, 0)
{
    // Matches UseShortCadExtensions, which also answers true.
    m_icons.SetShortCadExtensions(1);
}

// Commands built without a tree.
uiFileExplorerKestCommonTreeCmds_c::uiFileExplorerKestCommonTreeCmds_c()
    : uiFileExplorerKestCommonTreeCmds_c(nullptr)
{
}

uiFileExplorerKestCommonTreeCmds_c::~uiFileExplorerKestCommonTreeCmds_c() = default;

// Null for a non-shell item, a shell item without data, or data of another type; GetItemKind and
// the value accessors turn that into -1.
uiFileExplorerTreeItemData_c* uiFileExplorerKestCommonTreeCmds_c::ItemData(QTreeWidgetItem* item) const
{
    const auto* shell = qvFileExplorerShellTreeItem_c::From(item);
    return shell ? dynamic_cast<uiFileExplorerTreeItemData_c*>(shell->Data()) : nullptr;
}

// --- kinds

int uiFileExplorerKestCommonTreeCmds_c::KindToShellFolder(int kind)
{
    // -1 both for kinds with no row and for rows without a special folder, such as
    // kKindDefaultFolder and kKindSamples.
    const KindRow* row = kindRow(kind);
    return row ? row->specialFolder : -1;
}

int uiFileExplorerKestCommonTreeCmds_c::ShellFolderToKind(int specialFolder)
{
    // Negative ids are refused first so the -1 rows are never matched.
    if (specialFolder < 0)
        return -1;
    for (const KindRow& row : kKinds)
        if (row.specialFolder == specialFolder)
            return row.kind;
    return -1;
}

// Writes the path out even when it is empty; true only when the folder has a location and a
// non-empty file-system path, so a virtual folder with an id list but no path gives false.
bool uiFileExplorerKestCommonTreeCmds_c::GetSpecialFolderPath(int specialFolder, QString* path)
{
    const Pidl pidl = ShellNamespace::SpecialFolderLocation(specialFolder);
    if (pidl.isNull())
        return false;
    const QString found = ShellNamespace::PathFromIDList(pidl);
    if (path)
        *path = found;
    return !found.isEmpty();
}

QString uiFileExplorerKestCommonTreeCmds_c::GetKindSpecialPath(int kind)
{
    QString path;
    // Only these kinds resolve a path; the desktop, default folder, samples and every other kind
    // give an empty string.
    switch (kind) {
    case kKindMyComputer:
    case kKindMyDocuments:
    case kKindNetwork:
    case kKindRecent:
    case kKindFavorites:
        GetSpecialFolderPath(KindToShellFolder(kind), &path);
        break;
    default:
        break;
    }
    return path;
}

int uiFileExplorerKestCommonTreeCmds_c::GetKindImage(int kind)
{
    // The vault folder has no table row; its image depends only on m_vaultFolderFlag.
    if (kind == kKindVaultFolder)
        return m_vaultFolderFlag ? 38 : 39;
    const KindRow* row = kindRow(kind);
    if (!row)
        return -1;
    // The desktop's own look of a special folder, where its theme has one.
    if (row->themeIcon && row->specialFolder >= 0 && m_icons.IsReady()) {
        const QIcon icon = QIcon::fromTheme(QLatin1String(row->themeIcon));
        if (!icon.isNull())
            m_icons.ReplaceIconAt(icon, row->image, false);
    }
    return row->image;
}

// -1 for a null item or one without data of this type.
int uiFileExplorerKestCommonTreeCmds_c::GetItemKind(QTreeWidgetItem* item)
{
    const uiFileExplorerTreeItemData_c* data = ItemData(item);
    return data ? data->GetKind() : -1;
}

int uiFileExplorerKestCommonTreeCmds_c::ClassifyItem(const QString& path, const Pidl& pidl, bool knownFolder)
{
    // The shell's own folders are known by their lists alone, with no look
    // at the disk where they lie.
    int special = -1;
    // The first kind in this order whose special folder matches the list wins.
    for (int kind :
         {kKindDesktop, kKindMyComputer, kKindMyDocuments, kKindNetwork, kKindRecent, kKindFavorites})
        if (special == -1 && IsSpecialFolder(KindToShellFolder(kind), pidl))
            special = kind;
    // A path that is neither special nor known as a folder is looked at on disk: anything that is
    // not a directory, a missing path included, counts as a file and skips every later check.
    if (special == -1 && !path.isEmpty() && !knownFolder && !QFileInfo(path).isDir())
        return kKindFile;
    // Checked before special kinds are returned, so a special folder whose path equals the default
    // folder's is classified as the default folder; only when m_defaultFolderFill is set.
    if (!path.isEmpty() && m_defaultFolderFill && IsDefaultFolderPath(path))
        return kKindDefaultFolder;
    if (special != -1)
        return special;
    // No path and no special match: a plain folder.
    if (path.isEmpty())
        return kKindFolder;
    // Only when m_samplesFill is set, and only for an exact, case-insensitive match of the whole
    // path.
    if (m_samplesFill && IsSamplesFolderPath(path))
        return kKindSamples;
    return kKindFolder;
}

bool uiFileExplorerKestCommonTreeCmds_c::IsDefaultFolderPath(const QString& path)
{
    return path.compare(GetKindFolderPath(kKindDefaultFolder), Qt::CaseInsensitive) == 0;
}

bool uiFileExplorerKestCommonTreeCmds_c::IsSamplesFolderPath(const QString& path)
{
    return path.compare(GetKindFolderPath(kKindSamples), Qt::CaseInsensitive) == 0;
}

// --- item data

void uiFileExplorerKestCommonTreeCmds_c::OnDeleteItemNotify(QTreeWidgetItem* oldItem, long* result)
{
    // The notification result is always 0.
    DeleteItemData(oldItem);
    if (result)
        *result = 0;
}

void uiFileExplorerKestCommonTreeCmds_c::DeleteItemData(QTreeWidgetItem* item)
{
    // Only the data is cleared; the item stays, and a non-shell item is left as it is.
    if (auto* shell = qvFileExplorerShellTreeItem_c::From(item))
        shell->SetData(nullptr);
}

bool uiFileExplorerKestCommonTreeCmds_c::CreateSpecialFolderItemData(qvShellFileInfo info, int specialFolder,
                                                                     const Pidl& pidl,
                                                                     qvShellTreeItemDesc* desc)
{
    // The kind comes from the special-folder id (-1 when it has no row); the path is resolved from
    // the id list and may be empty for a virtual folder.
    desc->param = std::make_unique<uiFileExplorerTreeItemData_c>(
        pidl, specialFolder, ShellFolderToKind(specialFolder), info.displayName,
        ShellNamespace::PathFromIDList(pidl));
    return true;
}

bool uiFileExplorerKestCommonTreeCmds_c::CreateItemData(qvShellFileInfo info, const Pidl& pidl,
                                                        qvShellTreeItemDesc* desc)
{
    // The kind is left to be worked out, as a hint of -1.
    return CreateItemData(info, pidl, ShellNamespace::PathFromIDList(pidl), desc, -1);
}

bool uiFileExplorerKestCommonTreeCmds_c::CreateItemData(qvShellFileInfo info, const Pidl& pidl,
                                                        const QString& path, qvShellTreeItemDesc* desc,
                                                        int kindHint)
{
    // A file-system folder as the level's listing looked at it (a link
    // to a folder counts as one, as a look at its path would find).
    const ListedChild* listed = ListedChildOf(pidl);
    // All three must hold: folder and file-system attributes and an entry in the level's listing;
    // ClassifyItem then skips its look at the disk.
    const bool knownFolder =
        (info.attributes & SFGAO_FOLDER) && (info.attributes & SFGAO_FILESYSTEM) && listed != nullptr;
    // An entry that did not answer the listing's look (a link into a volume
    // that does not answer) is known by its listed kind alone: a look of the
    // window's own would wait as long as that volume.
    const bool silent = listed && listed->child && listed->child->answer != ShellLook::EntryAnswer::Answered;
    // A hint other than -1 wins; a silent entry not known as a folder becomes kKindFile with no
    // look of its own; otherwise ClassifyItem decides.
    const int kind = kindHint != -1           ? kindHint
                     : silent && !knownFolder ? int(kKindFile)
                                              : ClassifyItem(path, pidl, knownFolder);
    // A file's name is mostly its display name: then both share one text.
    const QStringView last = NameViewOfPath(path);
    // With no path the display name is used; otherwise the name taken from the path, sharing the
    // display name's text when the two are equal, so a display name that hides an extension does
    // not replace the real one.
    const QString name = path.isEmpty()             ? info.displayName
                         : last == info.displayName ? info.displayName
                                                    : last.toString();
    auto data = std::make_unique<uiFileExplorerTreeItemData_c>(pidl, kind, name, path);
    // Links are marked as shortcuts whatever kind they got, so GetItemPath asks the shell for
    // their path instead of using the stored one.
    if (info.attributes & SFGAO_LINK)
        data->m_kind = qvFileExplorerShellUtilsItemData_c::Shortcut;
    desc->param = std::move(data);
    return true;
}

// Nothing is done with a scanned level in this layer.
void uiFileExplorerKestCommonTreeCmds_c::OnLevelScanned(const qvLevelScan&) {}

QString uiFileExplorerKestCommonTreeCmds_c::GetItemPath(QTreeWidgetItem* item, bool shellPath)
{
    if (!item)
        return QString();
    const uiFileExplorerTreeItemData_c* data = ItemData(item);
    // A path-only file gives its stored path unless the shell path is asked for.
    if (data && data->GetKind() == kKindFileByPath && !shellPath)
        return data->GetPath();
    // Other items give their stored path when there is one, except shortcuts; shortcuts, items
    // without data and items with no stored path fall back to the shell's path.
    if (data && data->m_kind != qvFileExplorerShellUtilsItemData_c::Shortcut && !data->GetPath().isEmpty())
        return data->GetPath();
    return GetShellItemPath(item, true);
}

// The stored path as it is, with no shell fallback; empty without data.
QString uiFileExplorerKestCommonTreeCmds_c::GetItemStoredPath(QTreeWidgetItem* item)
{
    const uiFileExplorerTreeItemData_c* data = ItemData(item);
    return data ? data->GetPath() : QString();
}

int uiFileExplorerKestCommonTreeCmds_c::GetItemValue1(QTreeWidgetItem* item)
{
    const uiFileExplorerTreeItemData_c* data = ItemData(item);
    // Values live only on path-only files; -1 for every other kind.
    return data && data->GetKind() == kKindFileByPath ? data->m_value1 : -1;
}

int uiFileExplorerKestCommonTreeCmds_c::GetItemValue2(QTreeWidgetItem* item)
{
    const uiFileExplorerTreeItemData_c* data = ItemData(item);
    return data && data->GetKind() == kKindFileByPath ? data->m_value2 : -1;
}

void uiFileExplorerKestCommonTreeCmds_c::SetItemValue1(QTreeWidgetItem* item, int value)
{
    uiFileExplorerTreeItemData_c* data = ItemData(item);
    // Has no effect on any kind but a path-only file.
    if (data && data->GetKind() == kKindFileByPath)
        data->m_value1 = value;
}

void uiFileExplorerKestCommonTreeCmds_c::SetItemValue2(QTreeWidgetItem* item, int value)
{
    uiFileExplorerTreeItemData_c* data = ItemData(item);
    if (data && data->GetKind() == kKindFileByPath)
        data->m_value2 = value;
}

bool uiFileExplorerKestCommonTreeCmds_c::TestPath(const QString&, int)
{
    // Always false in this layer, so TestItemPath is false too.
    return false;
}

bool uiFileExplorerKestCommonTreeCmds_c::TestItemPath(QTreeWidgetItem* item)
{
    return TestPath(GetItemPath(item, false), 0);
}

bool uiFileExplorerKestCommonTreeCmds_c::IsLabelLocked(QTreeWidgetItem* item)
{
    // Only a path-only file directly under the vault folder has a locked label; a root item has no
    // parent and is never locked.
    return item && GetItemKind(item) == kKindFileByPath && item->parent() &&
           GetItemKind(item->parent()) == kKindVaultFolder;
}

bool uiFileExplorerKestCommonTreeCmds_c::IsStateImageSet(QTreeWidgetItem* item)
{
    const auto* shell = qvFileExplorerShellTreeItem_c::From(item);
    // Always false when the vault cannot be queried.
    if (!shell || !CanQueryVault())
        return false;
    // The tree-view state image index sits in bits 12 to 15, and indexes 1 to 3 count as set; a
    // state of 0x2000 gives 2, set, while 0x4000 gives 4, not set.
    const quint32 index = (shell->State() & TVIS_STATEIMAGEMASK) >> 12;
    return index >= 1 && index <= 3;
}

// --- what may be done with an item

bool uiFileExplorerKestCommonTreeCmds_c::CanRename(QTreeWidgetItem* item)
{
    const int kind = GetItemKind(item);
    // The vault folder and path-only files are never renamed, whatever the base would answer.
    if (kind == kKindVaultFolder || kind == kKindFileByPath)
        return false;
    // Without a Recent root every root item counts as its child: none is renamed.
    QTreeWidgetItem* recent =
        m_recentItem ? m_recentItem : FindItemByKind(GetTree(), nullptr, kKindRecent, false, false);
    if (item && item->parent() == recent)
        return false;
    return qvFileExplorerShellTreeUtils_c::CanRename(item);
}

bool uiFileExplorerKestCommonTreeCmds_c::CanDelete(QTreeWidgetItem* item)
{
    const int kind = GetItemKind(item);
    // The My Computer and Network items are also kept from deletion here.
    if (kind == kKindVaultFolder || kind == kKindFileByPath || kind == kKindMyComputer ||
        kind == kKindNetwork)
        return false;
    return qvFileExplorerShellTreeUtils_c::CanDelete(item);
}

bool uiFileExplorerKestCommonTreeCmds_c::CanMove(QTreeWidgetItem* item)
{
    const int kind = GetItemKind(item);
    // Moving and copying are barred for the same two kinds as renaming, then left to the base.
    return kind != kKindVaultFolder && kind != kKindFileByPath &&
           qvFileExplorerShellTreeUtils_c::CanMove(item);
}

bool uiFileExplorerKestCommonTreeCmds_c::CanCopy(QTreeWidgetItem* item)
{
    const int kind = GetItemKind(item);
    return kind != kKindVaultFolder && kind != kKindFileByPath &&
           qvFileExplorerShellTreeUtils_c::CanCopy(item);
}

bool uiFileExplorerKestCommonTreeCmds_c::EditItemLabel(QTreeWidgetItem* item)
{
    // Returns true even when renaming is refused and no edit starts.
    if (CanRename(item))
        qvFileExplorerShellTreeUtils_c::EditItemLabel(item);
    return true;
}

bool uiFileExplorerKestCommonTreeCmds_c::DeleteSelectedItems(QTreeWidgetItem* item)
{
    // The looks' waits may take the tree away, and these commands with it.
    const QPointer<QTreeWidget> tree(GetTree());
    qvFileExplorerShellTreeUtils_c::DeleteSelectedItems(item);
    if (tree)
        tree->setFocus();
    return true;
}

bool uiFileExplorerKestCommonTreeCmds_c::DeleteItemHook(QTreeWidgetItem*)
{
    // Always false: no item is deleted by a hook in this layer.
    return false;
}

int uiFileExplorerKestCommonTreeCmds_c::DeleteCaretItem()
{
    QTreeWidgetItem* caret = GetTree() ? GetTree()->currentItem() : nullptr;
    // The current item is the anchor; 0 with no tree or no current item, otherwise 1, as
    // DeleteSelectedItems always returns true.
    return caret ? DeleteSelectedItems(caret) : 0;
}

bool uiFileExplorerKestCommonTreeCmds_c::DeleteItem(QTreeWidgetItem* item)
{
    if (!item)
        return false;
    // The data is cleared and any remembered pointer to the item dropped before it is freed, so no
    // member is left pointing at freed memory.
    DeleteItemData(item);
    forgetItem(item);
    delete item;
    return true;
}

void uiFileExplorerKestCommonTreeCmds_c::forgetItem(const QTreeWidgetItem* item)
{
    // Clears whichever of the three remembered items is this one; a null item only matches members
    // that are already null.
    if (item == m_vaultFolderItem)
        m_vaultFolderItem = nullptr;
    if (item == m_recentItem)
        m_recentItem = nullptr;
    if (item == m_samplesItem)
        m_samplesItem = nullptr;
}

void uiFileExplorerKestCommonTreeCmds_c::DeleteItemDataTree(QTreeWidgetItem* item, bool withSiblings)
{
    // Without siblings the tree is null, the walk never advances and only item and its subtree are
    // visited; with siblings the level is walked across by row.
    QTreeWidget* tree = withSiblings ? GetTree() : nullptr;
    SiblingWalk walk(tree, tree ? item : nullptr);
    for (; item; item = tree ? (++walk.row, walk.At()) : nullptr) {
        // Children are always handled with their siblings from the first child, so the data of
        // every descendant is cleared before the item's own.
        if (item->childCount() > 0)
            DeleteItemDataTree(item->child(0), true);
        DeleteItemData(item);
    }
}

int uiFileExplorerKestCommonTreeCmds_c::DeleteChildren(QTreeWidgetItem* item)
{
    if (!item)
        return 0;
    // The level leaves the tree in one removal: taken one by one, every
    // child would be a removal of its own for the view to account for.
    QList<QTreeWidgetItem*> children = item->takeChildren();
    // Each item owns its record, which goes with it: what is left to do is
    // giving memory back, which need not hold up the window.
    for (QTreeWidgetItem* child : children)
        forgetItem(child);
    // The taken children, with their subtrees, pass to the disposal as owner.
    m_disposal.Dispose(std::move(children));
    // Always 0, whether or not there were children.
    return 0;
}

void uiFileExplorerKestCommonTreeCmds_c::OnTreeDestroyed()
{
    // Data is cleared over every root and all their descendants.
    if (QTreeWidget* tree = GetTree())
        if (tree->topLevelItemCount() > 0)
            DeleteItemDataTree(tree->topLevelItem(0), true);
}

bool uiFileExplorerKestCommonTreeCmds_c::UseShortCadExtensions()
{
    // Always true, matching the icon list set up in the constructor.
    return true;
}

int uiFileExplorerKestCommonTreeCmds_c::FillRecentFolder(QTreeWidgetItem*)
{
    // Fills nothing in this layer and always reports 1.
    return 1;
}

bool uiFileExplorerKestCommonTreeCmds_c::HandleOpenPath(const QString&, int)
{
    // No path is handled in this layer, so OpenItem falls back to OpenFile and the open hooks
    // report false.
    return false;
}

QString uiFileExplorerKestCommonTreeCmds_c::openablePath(QTreeWidgetItem* item)
{
    // Only files, path-only files and path items can be opened; every other kind gives an empty
    // string.
    const int kind = GetItemKind(item);
    if (kind != kKindFile && kind != kKindFileByPath && kind != kKindPathItem)
        return QString();
    const QString path = GetItemPath(item, false);
    // An openable item without a path falls back to its name.
    return path.isEmpty() ? GetItemName(item) : path;
}

bool uiFileExplorerKestCommonTreeCmds_c::OpenItemHook(QTreeWidgetItem* item)
{
    // True only when the item is openable and HandleOpenPath takes its path, which this layer
    // never does.
    const QString path = openablePath(item);
    return !path.isEmpty() && HandleOpenPath(path, 0);
}

bool uiFileExplorerKestCommonTreeCmds_c::OpenPathHook(const QString& path)
{
    // False in this layer for any path.
    return HandleOpenPath(path, 0);
}

// --- finders

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::FindItemByKind(QTreeWidget* tree, QTreeWidgetItem* start,
                                                                    int kind, bool firstOnly, bool noDescend)
{
    // The only finder that stops at empty labels; its test is the same kind check as GetItemKind.
    return findFrom(tree, start, false, noDescend, firstOnly, true, [kind](QTreeWidgetItem* item) {
        const auto* shell = qvFileExplorerShellTreeItem_c::From(item);
        const auto* data = shell ? dynamic_cast<const uiFileExplorerTreeItemData_c*>(shell->Data()) : nullptr;
        return data && data->GetKind() == kind;
    });
}

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::FindItemByLabel(QTreeWidget* tree,
                                                                     QTreeWidgetItem* start,
                                                                     const QString& name, bool belowStart,
                                                                     bool noDescend)
{
    // Case-insensitive match of the whole first-column text.
    return findFrom(tree, start, belowStart, noDescend, false, false, [&name](QTreeWidgetItem* item) {
        return item->text(0).compare(name, Qt::CaseInsensitive) == 0;
    });
}

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::FindItemByStoredName(QTreeWidget* tree,
                                                                          QTreeWidgetItem* start,
                                                                          const QString& name,
                                                                          bool belowStart, bool noDescend,
                                                                          bool stripExtension)
{
    // Matches the stored path, not the label; with stripExtension everything from the last dot is
    // dropped first, so a stored C:/x/plan.dwg matches the name C:/x/plan.
    return findFrom(tree, start, belowStart, noDescend, false, false, [&](QTreeWidgetItem* item) {
        const auto* shell = qvFileExplorerShellTreeItem_c::From(item);
        const auto* data = shell ? dynamic_cast<const uiFileExplorerTreeItemData_c*>(shell->Data()) : nullptr;
        if (!data)
            return false;
        QString stored = data->GetPath();
        if (stripExtension && stored.lastIndexOf(QLatin1Char('.')) >= 0)
            stored.truncate(stored.lastIndexOf(QLatin1Char('.')));
        return stored.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::FindRootByKind(int kind)
{
    // Only top-level items are tested, in order, and the first match wins; children are never
    // searched.
    QTreeWidget* tree = GetTree();
    if (!tree)
        return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (GetItemKind(tree->topLevelItem(i)) == kind)
            return tree->topLevelItem(i);
    return nullptr;
}

// --- hooks without behaviour in this layer

bool uiFileExplorerKestCommonTreeCmds_c::AddVaultFolderRoot(QTreeWidgetItem* parent)
{
    // The vault folder has no id list and no path; its stored name and label both come from its
    // kind.
    auto data = std::make_unique<uiFileExplorerTreeItemData_c>(Pidl(), kKindVaultFolder,
                                                               GetKindLabel(kKindVaultFolder), QString());
    qvShellTreeItemDesc desc;
    desc.text = GetKindLabel(kKindVaultFolder);
    desc.image = desc.selectedImage = GetKindImage(kKindVaultFolder);
    // Set from VaultFolderHasChildren, so hasChildrenFlag counts the item as having children
    // before any are added.
    desc.children = VaultFolderHasChildren() ? 1 : 0;
    desc.param = std::move(data);
    auto* item = new qvFileExplorerShellTreeItem_c(std::move(desc));
    if (parent)
        parent->addChild(item);
    else if (GetTree())
        GetTree()->addTopLevelItem(item);
    else {
        // With no parent and no tree the item is freed and not remembered.
        delete item;
        return false;
    }
    // Remembered until it is deleted, when forgetItem clears it.
    m_vaultFolderItem = item;
    return true;
}

int uiFileExplorerKestCommonTreeCmds_c::AddVaultFolder(QTreeWidgetItem* parent)
{
    // Always 1, whether or not the root was added.
    AddVaultFolderRoot(parent);
    return 1;
}

bool uiFileExplorerKestCommonTreeCmds_c::AddRecentRoot(QTreeWidgetItem*)
{
    // Adds nothing and always reports success.
    return true;
}

void uiFileExplorerKestCommonTreeCmds_c::ApplyItemValue1(QTreeWidgetItem* item, int value)
{
    // Same rule as SetItemValue1: ignored unless the item is a path-only file.
    SetItemValue1(item, value);
}

QString uiFileExplorerKestCommonTreeCmds_c::GetItemInfoLine1(QTreeWidgetItem* item)
{
    // The first info line is the item's path as GetItemPath gives it.
    return GetItemPath(item, false);
}

QString uiFileExplorerKestCommonTreeCmds_c::GetItemInfoLine2(QTreeWidgetItem*)
{
    return QString();
}

QString uiFileExplorerKestCommonTreeCmds_c::GetItemInfoLine3(QTreeWidgetItem*)
{
    return QString();
}

bool uiFileExplorerKestCommonTreeCmds_c::GetItemInfoText(QTreeWidgetItem* item, QString* text)
{
    QString info = GetItemInfoLine1(item);
    // No info text at all when the first line, the item's path, is empty.
    if (info.isEmpty())
        return false;
    const int kind = GetItemKind(item);
    // The second and third lines are added only for files, each on its own line and skipped when
    // empty; both are empty in this layer.
    if (kind == kKindFile || kind == kKindFileByPath)
        for (const QString& line : {GetItemInfoLine2(item), GetItemInfoLine3(item)})
            if (!line.isEmpty())
                info += QLatin1Char('\n') + line;
    // Text may be null when only the answer is wanted.
    if (text)
        *text = info;
    return true;
}
