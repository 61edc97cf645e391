/*
 * Builds and maintains shell-namespace items in a QTreeWidget. Item descriptions are made from
 * pidls, attributes, shortcut targets, overlay state and child buttons, then inserted at a chosen
 * place. Any shell look that may stall runs behind kestShellLookWait, with kestHeldTreeItem
 * watching whether the item survives the wait. Answered looks are kept for two seconds, so several
 * permission checks on one item share a single look. Callers that already hold a look's result put
 * it in m_listedChild around the build and restore the previous value afterwards, so ReadShellInfo
 * and HasChildren use those facts instead of asking the shell again.
 */
#include "explorer/qvFileExplorerShellTreeUtils_c.h"

#include "explorer/kestHeldTreeItem.h"
#include "explorer/kestShellLookWait.h"
#include "platform/CodePage.h"
#include "platform/ui/ShellContextMenu.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTreeWidget>

#include <chrono>
#include <memory>

using namespace Shell;

namespace {

// Upper bound, exclusive, on the length of a shortcut target that TakeShortcutTarget accepts.
constexpr int kMaxShortcutTarget = 780;

// A target the reader's buffer cannot hold whole is no target: a cut path
// would name another file.
HRESULT TakeShortcutTarget(const QString& found, QString* target)
{
    // An empty target fails as well as an overlong one, so callers never receive an empty string
    // with S_OK from here. A 779-character target is taken; a 780-character one fails.
    if (found.isEmpty() || found.size() >= kMaxShortcutTarget)
        return E_FAIL;
    *target = found;
    return S_OK;
}

} // namespace

// m_setImageList decides whether items built later get system icons (see MakeShellItem,
// InsertSpecialFolder and RebuildShellItem).
qvFileExplorerShellTreeUtils_c::qvFileExplorerShellTreeUtils_c(QTreeWidget* tree, bool setImageList)
    : m_tree(tree), m_setImageList(setImageList)
{
    // The wait for volumes comes before any item is built, so the first looks do not stall on
    // them.
    kestShellLookWait::WaitForVolumes();
}

qvFileExplorerShellTreeUtils_c::~qvFileExplorerShellTreeUtils_c()
{
    RestoreTreeWindowProc();
}

// --- virtual operations

void qvFileExplorerShellTreeUtils_c::OnDeleteItemNotify(QTreeWidgetItem* oldItem, long* result)
{
    // The item's shell data is dropped before the tree deletes the item; result is optional and is
    // set to 0 only when given.
    DeleteItemData(oldItem);
    if (result)
        *result = 0;
}

void qvFileExplorerShellTreeUtils_c::DeleteItemData(QTreeWidgetItem* item)
{
    // Items that are not shell items have no data here and are left alone.
    if (auto* shellItem = qvFileExplorerShellTreeItem_c::From(item))
        shellItem->SetData(nullptr);
}

bool qvFileExplorerShellTreeUtils_c::CreateSpecialFolderItemData(qvShellFileInfo info, int specialFolder,
                                                                 const Pidl& pidl, qvShellTreeItemDesc* desc)
{
    // The description takes ownership of the new data; this always succeeds.
    desc->param = std::make_unique<qvFileExplorerShellUtilsItemData_c>(pidl, specialFolder, info.displayName);
    return true;
}

bool qvFileExplorerShellTreeUtils_c::CreateItemData(qvShellFileInfo info, const Pidl& pidl,
                                                    qvShellTreeItemDesc* desc)
{
    auto data = std::make_unique<qvFileExplorerShellUtilsItemData_c>(pidl, info.displayName);
    // Only the link attribute decides the Shortcut kind, which later steers path resolution
    // (GetItemDataPath, GetShellItemPath, GetItemFolder).
    if (info.attributes & SFGAO_LINK)
        data->m_kind = qvFileExplorerShellUtilsItemData_c::Shortcut;
    desc->param = std::move(data);
    return true;
}

HRESULT qvFileExplorerShellTreeUtils_c::GetShortcutTargetPath(const QString& path, QString* target,
                                                              qvShellFindData* findData)
{
    QString extension;
    // For an internet shortcut, findData is left as it was, so callers that test its attributes
    // see whatever they initialised it with.
    GetExtension(path, &extension);
    // An internet shortcut is opened as it is.
    if (extension.compare(QStringLiteral("url"), Qt::CaseInsensitive) == 0) {
        *target = path;
        return S_OK;
    }
    const QFileInfo link(path);
    // Anything that is not a symbolic link (and not .url) has no target here.
    if (!link.isSymLink())
        return E_FAIL;
    const HRESULT hr = TakeShortcutTarget(link.symLinkTarget(), target);
    // Target attributes are filled only on success and only when the caller asked for them.
    if (SUCCEEDED(hr) && findData)
        findData->attributes = ShellNamespace::FileAttributes(*target);
    return hr;
}

HRESULT qvFileExplorerShellTreeUtils_c::ResolveShortcutLink(const QString& path, QString* target)
{
    const QFileInfo link(path);
    if (!link.isSymLink())
        return E_FAIL;
    // Resolving follows the whole chain to an existing target, as a silent
    // resolve does; a broken link does not resolve.
    return TakeShortcutTarget(link.canonicalFilePath(), target);
}

// Null data yields an empty path, as does a failed lookup of the pidl's path.
QString qvFileExplorerShellTreeUtils_c::GetItemDataPath(const qvFileExplorerShellUtilsItemData_c* data,
                                                        bool resolve)
{
    if (!data)
        return QString();
    QString path = ShellNamespace::PathFromIDList(data->m_pidl);
    // Only Shortcut-kind data is resolved. The chain is resolved first, then a one-step target is
    // tried on the result. For a .url file, which is no symlink, the first step fails and the
    // second hands back the path unchanged.
    if (resolve && data->m_kind == qvFileExplorerShellUtilsItemData_c::Shortcut) {
        QString target;
        if (SUCCEEDED(ResolveShortcutLink(path, &target)))
            path = target;
        if (SUCCEEDED(GetShortcutTargetPath(path, &target, nullptr)))
            path = target;
    }
    return path;
}

// Unlike GetItemDataPath, this resolves a shortcut one step only, and it takes an empty target as
// no target.
QString qvFileExplorerShellTreeUtils_c::GetShellItemPath(QTreeWidgetItem* item, bool resolve)
{
    const Pidl pidl = GetItemPidl(item);
    if (pidl.isNull())
        return QString();
    QString path = ShellNamespace::PathFromIDList(pidl);
    if (resolve && IsShortcutItem(item)) {
        QString target;
        if (SUCCEEDED(GetShortcutTargetPath(path, &target, nullptr)) && !target.isEmpty())
            path = target;
    }
    return path;
}

// These defaults do nothing and return false.
void qvFileExplorerShellTreeUtils_c::OnLevelScanned(const qvLevelScan&) {}

bool qvFileExplorerShellTreeUtils_c::GetOverlayImage(const QString&, quint32, int*)
{
    return false;
}

bool qvFileExplorerShellTreeUtils_c::OpenItemHook(QTreeWidgetItem*)
{
    return false;
}

bool qvFileExplorerShellTreeUtils_c::OpenPathHook(const QString&)
{
    return false;
}

void qvFileExplorerShellTreeUtils_c::OnCADProgramStarted() {}

// True only for a shell item that has data of Shortcut kind.
bool qvFileExplorerShellTreeUtils_c::IsShortcutItem(QTreeWidgetItem* item)
{
    const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    return shellItem && shellItem->Data() &&
           shellItem->Data()->m_kind == qvFileExplorerShellUtilsItemData_c::Shortcut;
}

Pidl qvFileExplorerShellTreeUtils_c::GetItemPidl(QTreeWidgetItem* item)
{
    const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    // Non-shell items and items without data give a null Pidl, which callers test with isNull.
    return shellItem && shellItem->Data() ? shellItem->Data()->m_pidl : Pidl();
}

int qvFileExplorerShellTreeUtils_c::GetItemSpecialFolder(QTreeWidgetItem* item)
{
    const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    // -1 marks an item that stands for no special folder.
    return shellItem && shellItem->Data() ? shellItem->Data()->m_specialFolder : -1;
}

QString qvFileExplorerShellTreeUtils_c::GetItemName(QTreeWidgetItem* item)
{
    if (!item)
        return QString();
    const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    // The stored display name wins; an empty one falls back to the text of column 0.
    if (shellItem && shellItem->Data() && !shellItem->Data()->GetDisplayName().isEmpty())
        return shellItem->Data()->GetDisplayName();
    return item->text(0);
}

bool qvFileExplorerShellTreeUtils_c::CanRename(QTreeWidgetItem* item)
{
    // Each of these capability checks goes through ItemAllows, so one may wait on a shell look or
    // reuse one kept from the last two seconds.
    return ItemAllows(item, SFGAO_CANRENAME);
}

bool qvFileExplorerShellTreeUtils_c::CanDelete(QTreeWidgetItem* item)
{
    return ItemAllows(item, SFGAO_CANDELETE);
}

bool qvFileExplorerShellTreeUtils_c::CanMove(QTreeWidgetItem* item)
{
    return ItemAllows(item, SFGAO_CANMOVE);
}

bool qvFileExplorerShellTreeUtils_c::CanCopy(QTreeWidgetItem* item)
{
    return ItemAllows(item, SFGAO_CANCOPY);
}

// Returns true for any non-null item, whether or not editing began. The editable flag, once set,
// stays on the item.
bool qvFileExplorerShellTreeUtils_c::EditItemLabel(QTreeWidgetItem* item)
{
    if (!item)
        return false;
    // Only an item the shell lets rename is ever editable.
    if (CanRename(item) && m_tree) {
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_tree->editItem(item, 0);
    }
    return true;
}

QString qvFileExplorerShellTreeUtils_c::ReadShellInfo(const Pidl& pidl, quint32 attributes,
                                                      qvShellFileInfo* info) const
{
    // A child already described by the current listing supplies its name and path, so the window
    // asks the shell nothing more about it.
    const ListedChild* listed = ListedChildOf(pidl);
    info->displayName = listed ? listed->displayName : ShellNamespace::DisplayName(pidl);
    // What a listing told is all there is of the entry: a look of the
    // window's own would wait where the listing's went silent.
    info->attributes =
        attributes != 0 || listed ? attributes : ShellNamespace::Attributes(pidl, 0xFFFFFFFFu);
    // The path comes from the listing when there is one; otherwise it is derived from the pidl.
    return listed ? listed->path : ShellNamespace::PathFromIDList(pidl);
}

// The parent argument is unused. A false return means no item is to be made for this pidl.
bool qvFileExplorerShellTreeUtils_c::BuildShellItem(const Pidl& pidl, QTreeWidgetItem*, quint32 attributes,
                                                    qvShellTreeItemDesc* desc, int driveType)
{
    if (!EnsureDesktopFolder())
        return false;
    qvShellFileInfo info;
    QString path = ReadShellInfo(pidl, attributes, &info);

    // Only where attributes came from a caller and the subfolder mark is not known is the shell
    // asked for that one bit. With attributes of 0 the full query in ReadShellInfo already covered
    // it.
    if (attributes != 0 && SubfoldersUnknown(pidl)) {
        QString extension;
        GetExtension(path, &extension);
        // A compressed folder is a file here; it never gains the subfolder mark.
        if (extension.compare(QStringLiteral("zip"), Qt::CaseInsensitive) != 0) {
            if (HasPidlAttribute(pidl, SFGAO_HASSUBFOLDER))
                info.attributes |= SFGAO_HASSUBFOLDER;
        }
    }

    const bool isLink = info.attributes & SFGAO_LINK;
    QString target;
    qvShellFindData findData;
    // When shortcuts are followed, a link whose target cannot be read yields no item. So does one
    // whose target kind or hidden state the options leave out.
    if (isLink && m_followShortcuts) {
        if (FAILED(GetShortcutTargetPath(path, &target, &findData)) || target.isEmpty())
            return false;
        const bool targetIsFolder = findData.attributes & FILE_ATTRIBUTE_DIRECTORY;
        if (targetIsFolder && !(m_options & ShowFolders))
            return false;
        if ((findData.attributes & FILE_ATTRIBUTE_HIDDEN) && !(m_options & ShowHidden))
            return false;
        if (!targetIsFolder && !(m_options & ShowFiles))
            return false;
    } else if (isLink) {
        // When not following, the target is read only to decide the child button below; a failure
        // leaves target empty.
        GetShortcutTargetPath(path, &target, &findData);
    }

    CreateItemData(info, pidl, desc);
    desc->mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    // The label is the path only when m_labelIsPath is set and a path is known, and it is cut to
    // kMaxItemLabel characters.
    desc->text = (m_labelIsPath && !path.isEmpty() ? path : info.displayName).left(kMaxItemLabel);

    // Each of these three blocks replaces both state and stateMask, so of those that apply, the
    // last one decides what the description carries.
    if (isLink) {
        desc->mask |= TVIF_STATE;
        desc->state = 0x200;
        desc->stateMask = TVIS_OVERLAYMASK;
    }
    if (info.attributes & SFGAO_SHARE) {
        desc->mask |= TVIF_STATE;
        desc->state = 0x100;
        desc->stateMask = TVIS_OVERLAYMASK;
    }
    if (info.attributes & SFGAO_GHOSTED) {
        desc->mask |= TVIF_STATE;
        desc->state = TVIS_CUT;
        desc->stateMask = TVIS_CUT;
    }

    // From here on, a link's target path stands in for its own path when deciding whether it can
    // be expanded.
    if (isLink && !target.isEmpty())
        path = target;
    // A drive that is not to be read gets a button unlooked, so opening it is what triggers the
    // look.
    if (IsUnreadDrive(driveType, path))
        desc->children = 1;
    else
        desc->children = HasChildren(info.attributes, path, pidl) ? 1 : 0;
    // A link whose target was read and is not a directory never gets a button, whatever
    // HasChildren said.
    if (isLink && !target.isEmpty() && !(findData.attributes & FILE_ATTRIBUTE_DIRECTORY))
        desc->children = 0;
    desc->image = info.iconIndex;
    desc->selectedImage = info.iconIndex;
    return true;
}

bool qvFileExplorerShellTreeUtils_c::BuildSpecialFolderItem(int specialFolder, qvShellTreeItemDesc* desc)
{
    // A special folder the system cannot locate makes no item.
    const Pidl pidl = ShellNamespace::SpecialFolderLocation(specialFolder);
    if (pidl.isNull())
        return false;
    qvShellFileInfo info;
    info.displayName = ShellNamespace::DisplayName(pidl);
    info.attributes = ShellNamespace::Attributes(pidl, 0xFFFFFFFFu);
    CreateSpecialFolderItemData(info, specialFolder, pidl, desc);
    desc->mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    desc->text = info.displayName.left(kMaxItemLabel);
    // With an empty path and a null pidl, a folder carrying the subfolder mark takes the first
    // rule of HasChildren and always gets a button.
    desc->children = HasChildren(info.attributes, QString(), Pidl()) ? 1 : 0;
    desc->image = info.iconIndex;
    desc->selectedImage = info.iconIndex;
    return true;
}

// --- the shell

bool qvFileExplorerShellTreeUtils_c::EnsureDesktopFolder()
{
    // The desktop folder is made once and kept. Every CompareIDs and BindToObject below goes
    // through it, and this always returns true.
    if (!m_desktopFolder)
        m_desktopFolder = std::make_unique<ShellFolder>(ShellNamespace::SpecialFolderLocation(CSIDL_DESKTOP));
    return true;
}

bool qvFileExplorerShellTreeUtils_c::IsSpecialFolder(int specialFolder, const Pidl& pidl)
{
    if (pidl.isNull() || !EnsureDesktopFolder())
        return false;
    const Pidl located = ShellNamespace::SpecialFolderLocation(specialFolder);
    // Equality is decided by the desktop folder's CompareIDs returning 0, not by comparing the
    // bytes.
    return !located.isNull() && m_desktopFolder->CompareIDs(located, pidl) == 0;
}

bool qvFileExplorerShellTreeUtils_c::GetSpecialFolderId(const Pidl& pidl, int* id)
{
    // Candidates are tried in this order and the first match wins; id is written only when one
    // matches.
    for (int candidate : {CSIDL_CONTROLS, CSIDL_PERSONAL, CSIDL_NETWORK, CSIDL_BITBUCKET, CSIDL_DRIVES}) {
        if (IsSpecialFolder(candidate, pidl)) {
            *id = candidate;
            return true;
        }
    }
    return false;
}

bool qvFileExplorerShellTreeUtils_c::IsFilteredOut(quint32 attributes, bool showShortcuts) const
{
    // Shortcuts are filtered only when the caller says not to show them. Everything else depends
    // on the non-file-system option.
    if ((attributes & SFGAO_LINK) && !showShortcuts)
        return true;
    // Without ShowNonFileSystemItems, an entry that is neither a folder nor part of the file
    // system is left out. Example: attributes with only SFGAO_LINK and showShortcuts true are
    // still filtered.
    return !(m_options & ShowNonFileSystemItems) && !(attributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM));
}

bool qvFileExplorerShellTreeUtils_c::IsShortcutToFolder(const QString& path)
{
    // A shortcut here is a symbolic link; an internet shortcut answers with
    // its own path and no target attributes, so it never counts.
    if (path.isEmpty() || !QFileInfo(path).isSymLink())
        return false;
    QString target;
    qvShellFindData findData;
    return SUCCEEDED(GetShortcutTargetPath(path, &target, &findData)) && !target.isEmpty() &&
           (findData.attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool qvFileExplorerShellTreeUtils_c::IsHiddenDesktopShortcut(quint32 attributes, const QString& path)
{
    // When shortcuts are not followed, no link counts as hidden here.
    return m_followShortcuts && (attributes & SFGAO_LINK) && !IsShortcutToFolder(path);
}

bool qvFileExplorerShellTreeUtils_c::IsItemExpanded(QTreeWidgetItem* item) const
{
    return item && item->isExpanded();
}

ShellLook::Answer qvFileExplorerShellTreeUtils_c::LookAtItem(QTreeWidgetItem* item, quint32* attributes)
{
    *attributes = 0;
    // An item with no pidl answers at once, with no attributes.
    const Pidl pidl = GetItemPidl(item);
    if (pidl.isNull())
        return ShellLook::Answer::Answered;
    // A look kept from the last two seconds answers without a new wait.
    if (const KeptLook* kept = KeptLookOf(item, pidl)) {
        *attributes = kept->attributes;
        return ShellLook::Answer::Answered;
    }
    ShellChild looked;
    ShellLook::Answer answer = ShellLook::Answer::Answered;
    quint32 found = 0;
    // The held item reports whether the tree item was deleted while the wait ran events.
    const kestHeldTreeItem held(item, m_tree);
    {
        const kestShellLookWait wait(LookingAtText(ShellNamespace::PathFromIDList(pidl)),
                                     m_tree ? m_tree->window() : nullptr, &held);
        found = ShellNamespace::LookAt(pidl, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_LINK, &looked, &answer);
    }
    // A deleted item or a given-up look both come back as GivenUp, and nothing is kept.
    if (held.IsGone() || answer == ShellLook::Answer::GivenUp)
        return ShellLook::Answer::GivenUp;
    ShowAnswering(item, answer);
    if (answer != ShellLook::Answer::Answered)
        return answer;
    // Only answered looks are kept, each stamped with the time so KeptLookOf can age it out.
    m_keptLooks.append({item, pidl, found, SteadyMs()});
    *attributes = found;
    return answer;
}

qint64 qvFileExplorerShellTreeUtils_c::SteadyMs()
{
    // A steady clock is used, so wall-clock changes cannot make a kept look seem younger or older.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const qvFileExplorerShellTreeUtils_c::KeptLook*
qvFileExplorerShellTreeUtils_c::KeptLookOf(const QTreeWidgetItem* item, const Pidl& pidl)
{
    // Long enough for the checks of one command, and for a menu's choice
    // that follows its look.
    constexpr qint64 kKeptMs = 2000;
    const qint64 now = SteadyMs();
    // Expired entries are pruned on every query, so the list holds only looks from the last two
    // seconds. Example: a look made at 1000 ms is still found at 3000 ms and is removed at 3001
    // ms.
    m_keptLooks.removeIf([now](const KeptLook& kept) { return now - kept.atMs > kKeptMs; });
    for (const KeptLook& kept : std::as_const(m_keptLooks))
        if ((!item || kept.item == item) && kept.pidl == pidl)
            return &kept;
    return nullptr;
}

bool qvFileExplorerShellTreeUtils_c::ItemAllows(QTreeWidgetItem* item, quint32 mask)
{
    quint32 attributes = 0;
    // Every bit of mask must be present, and a look that was not answered denies the capability.
    return LookAtItem(item, &attributes) == ShellLook::Answer::Answered && (attributes & mask) == mask;
}

bool qvFileExplorerShellTreeUtils_c::HasItemAttribute(QTreeWidgetItem* item, quint32 mask)
{
    return HasPidlAttribute(GetItemPidl(item), mask);
}

bool qvFileExplorerShellTreeUtils_c::HasPidlAttribute(const Pidl& pidl, quint32 mask)
{
    if (pidl.isNull() || !EnsureDesktopFolder())
        return false;
    Pidl parentPidl;
    Pidl last;
    // The attributes are asked of the item's parent folder, using the last identifier of the pidl.
    PidlSplitLast(pidl, &parentPidl, &last);
    const std::unique_ptr<ShellFolder> parentFolder = m_desktopFolder->BindToObject(parentPidl);
    // When binding to the parent fails (for example, a top-level item with an empty parent), the
    // desktop folder is asked instead.
    const ShellFolder* parent = parentFolder ? parentFolder.get() : m_desktopFolder.get();
    // The mask goes in as the query and comes back holding the answer. Unlike ItemAllows, any one
    // bit of the mask is enough here.
    quint32 attributes = mask;
    return SUCCEEDED(parent->GetAttributesOf(last, &attributes)) && (attributes & mask);
}

void qvFileExplorerShellTreeUtils_c::BuildExcludedList()
{
    m_excluded.clear();
    const struct
    {
        int folder;
        quint32 shownBy;
    } candidates[] = {{CSIDL_CONTROLS, 0},
                      {CSIDL_PERSONAL, RootMyDocuments},
                      {CSIDL_NETWORK, RootNetwork},
                      {CSIDL_BITBUCKET, RootRecycleBin},
                      {CSIDL_DRIVES, RootMyComputer}};
    for (const auto& candidate : candidates) {
        // A special folder shown as a root item is not excluded. The control panel's shownBy is 0,
        // so it is excluded whenever it can be located.
        if (candidate.shownBy && (m_rootItems & candidate.shownBy))
            continue;
        const Pidl located = ShellNamespace::SpecialFolderLocation(candidate.folder);
        // Folders the system cannot locate are simply not listed.
        if (!located.isNull())
            m_excluded.append(located);
    }
}

bool qvFileExplorerShellTreeUtils_c::IsExcluded(const Pidl& pidl)
{
    if (!EnsureDesktopFolder())
        return false;
    // Lists of different lengths never name the same item: a child of a
    // folder on disk is told from the special folders by its length alone.
    const int items = PidlItemCount(pidl);
    for (const Pidl& excluded : m_excluded)
        if (PidlItemCount(excluded) == items && m_desktopFolder->CompareIDs(excluded, pidl) == 0)
            return true;
    return false;
}

bool qvFileExplorerShellTreeUtils_c::HasChildren(quint32 attributes, const QString& path, const Pidl& pidl)
{
    // First rule: a folder marked as having subfolders gets a button when it has no path (a
    // special or virtual folder) or is a link.
    const bool folder = attributes & SFGAO_FOLDER;
    const bool link = attributes & SFGAO_LINK;
    if (folder && (attributes & SFGAO_HASSUBFOLDER) && (path.isEmpty() || link))
        return true;
    // A folder the level's listing found holding a folder one sees has a
    // child to show: no second look into it is needed. (A drive's mark is
    // given unlooked, so it does not count.)
    if (folder && (attributes & SFGAO_HASSUBFOLDER) && (m_options & ShowFolders) && !SubfoldersUnknown(pidl))
        return true;
    // An entry the listing's look never came to is known by its kind alone:
    // a folder keeps its button, and opening it is a look of its own. One
    // whose kind the listing did not tell may be a folder: it keeps its
    // button too, and opening it looks at what it is.
    const ListedChild* listed = ListedChildOf(pidl);
    // An entry of unknown kind keeps its button even when it is neither a folder nor a link.
    if (listed && listed->child && !listed->child->kindKnown)
        return true;
    // Neither a folder nor a link: nothing to expand.
    if (!folder && !link)
        return false;
    // The listing's look at the child did not answer, so only its folder bit decides.
    if (listed && listed->child && listed->child->answer != ShellLook::EntryAnswer::Answered)
        return folder;
    // The level's listing looked at the child already: a link it found
    // leading to no folder leads to none, and of a folder (a link's target)
    // what it holds that a listing of it shows decides.
    if (listed && listed->child && !folder)
        return false;
    // Only a look that reached the folder's contents can refuse the button here.
    if (listed && listed->child && listed->child->contentsLooked) {
        const ShellChild& child = *listed->child;
        // Hidden contents count only when hidden items are shown.
        const bool holds = child.holdsShown || ((m_options & ShowHidden) && child.holdsHidden);
        // With files left out, what it holds counts only where the look did
        // not tell whether any of it is a folder (a volume's root): it may be.
        if (holds && ((m_options & ShowFiles) || SubfoldersUnknown(pidl)))
            return true;
        return m_followShortcuts && link;
    }
    // No look told what the folder holds (a volume, a special folder, an
    // item built from its list alone): it may hold folders as well as files,
    // so it keeps its button, and opening it is a look of its own. A link
    // leads where the look at it found.
    if (folder)
        return true;
    return m_followShortcuts && link && folder;
}

ShellLook::Answer qvFileExplorerShellTreeUtils_c::UpdateChildrenButton(QTreeWidgetItem* item)
{
    // A non-shell item is left alone and reported as answered.
    if (!qvFileExplorerShellTreeItem_c::From(item))
        return ShellLook::Answer::Answered;
    const Pidl pidl = GetItemPidl(item);
    bool wanted = true;
    const QString path = GetShellItemPath(item, false);
    // A volume's root is a drive, whose kind the layout tells without a look.
    const int found = path.isEmpty() ? DRIVE_UNKNOWN : ShellNamespace::DriveType(path);
    // Drive types the layout cannot tell (unknown, no root) become -1, the value meaning no drive
    // elsewhere in this code.
    const int driveType = found == DRIVE_UNKNOWN || found == DRIVE_NO_ROOT_DIR ? -1 : found;
    // The desktop and drives that are not to be read skip the look and keep wanted true, so they
    // always end with a button.
    if (GetItemSpecialFolder(item) != CSIDL_DESKTOP && !IsUnreadDrive(driveType, path)) {
        // The item and what it holds are looked at in a look of their own,
        // as a listing looks at its entries: the window waits for a volume
        // that does not answer no longer than for a listing.
        ShellChild looked;
        ShellLook::Answer answer = ShellLook::Answer::Answered;
        quint32 attributes = 0;
        const kestHeldTreeItem held(item, GetTree());
        // The weak pointer tells whether this object itself was destroyed during the wait, which
        // the held item alone cannot show.
        const std::weak_ptr<const void> alive = Life();
        {
            const kestShellLookWait wait(LookingAtText(path), GetTree() ? GetTree()->window() : nullptr,
                                         &held);
            attributes = ShellNamespace::LookAt(
                pidl, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_LINK | SFGAO_HASSUBFOLDER, &looked, &answer);
        }
        if (alive.expired() || held.IsGone())
            return ShellLook::Answer::GivenUp;
        ShowAnswering(item, answer);
        if (answer != ShellLook::Answer::Answered)
            return answer;
        // The look's result is put in as the current listing so that HasChildren reads the facts
        // just found instead of looking again; the previous value is restored right after.
        const ListedChild told{&pidl, looked.name, path, driveType == -1, &looked};
        const ListedChild* const outer = m_listedChild;
        m_listedChild = &told;
        // A link leads to a folder where its look found one there.
        const bool linkToFolder = (attributes & SFGAO_LINK) && (attributes & SFGAO_FOLDER);
        wanted = linkToFolder || HasChildren(attributes, path, pidl);
        m_listedChild = outer;
    }
    auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    // The item is touched only when the button state actually changes.
    if (wanted != (shellItem->Children() != 0))
        shellItem->SetChildren(wanted ? 1 : 0);
    return ShellLook::Answer::Answered;
}

void qvFileExplorerShellTreeUtils_c::SetChildrenButton(QTreeWidgetItem* item,
                                                       const qvFileExplorerShellUtilsFolderContainer_c* entry)
{
    auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    // A missing entry or a non-shell item leaves the button as it is.
    if (!shellItem || !entry)
        return;
    const bool wanted = entry->m_hasChildren != 0;
    if (wanted != (shellItem->Children() != 0))
        shellItem->SetChildren(wanted ? 1 : 0);
}

std::unique_ptr<ShellFolder> qvFileExplorerShellTreeUtils_c::GetItemFolder(QTreeWidgetItem* item,
                                                                           Pidl* followed)
{
    const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    if (!shellItem || !shellItem->Data() || shellItem->Data()->m_pidl.isNull() || !EnsureDesktopFolder())
        return nullptr;
    const qvFileExplorerShellUtilsItemData_c* data = shellItem->Data();
    // The desktop item gets a fresh folder object on the desktop's absolute pidl, never the kept
    // desktop folder itself.
    if (data->m_specialFolder == CSIDL_DESKTOP)
        return std::make_unique<ShellFolder>(m_desktopFolder->Absolute());
    if (data->m_kind != qvFileExplorerShellUtilsItemData_c::Shortcut)
        return m_desktopFolder->BindToObject(data->m_pidl);
    // With shortcuts not followed, a shortcut item has no folder to open.
    if (!m_followShortcuts)
        return nullptr;
    const QString linkPath = ShellNamespace::PathFromIDList(data->m_pidl);
    QString path;
    // The whole chain is resolved first; when that fails, the link's own path is used.
    if (FAILED(ResolveShortcutLink(linkPath, &path)) || path.isEmpty())
        path = linkPath;
    QString target;
    // A one-step target read from the link itself overrides the resolved chain when it gives one.
    if (SUCCEEDED(GetShortcutTargetPath(linkPath, &target, nullptr)) && !target.isEmpty())
        path = target;
    const Pidl targetPidl = ShellNamespace::ParseDisplayName(path);
    if (targetPidl.isNull())
        return nullptr;
    // followed receives the target pidl only when binding reaches this point, and is left
    // untouched otherwise.
    if (followed)
        *followed = targetPidl;
    return m_desktopFolder->BindToObject(targetPidl);
}

// --- inserting

namespace {

// The desktop's own icon for an item, for a tree that shows the system's
// icons rather than those of the icon store.
QIcon systemIcon(const Pidl& pidl)
{
    // One provider is shared by every call.
    static const QFileIconProvider provider;
    const QList<QByteArray> items = PidlItems(pidl);
    if (items.isEmpty())
        return provider.icon(QAbstractFileIconProvider::Desktop);
    // A pidl made of a single two-byte item whose first byte is 'S' is read as carrying a special
    // folder number in its second byte; any other pidl gives -1.
    const int special =
        items.size() == 1 && items[0].size() == 2 && items[0][0] == 'S' ? quint8(items[0][1]) : -1;
    switch (special) {
    case CSIDL_DRIVES:
        return provider.icon(QAbstractFileIconProvider::Computer);
    case CSIDL_NETWORK:
        return provider.icon(QAbstractFileIconProvider::Network);
    case CSIDL_BITBUCKET:
        return provider.icon(QAbstractFileIconProvider::Trashcan);
    default:
        break;
    }
    const QString path = ShellNamespace::PathFromIDList(pidl);
    // An item without a file-system path gets the generic folder icon.
    return path.isEmpty() ? provider.icon(QAbstractFileIconProvider::Folder) : provider.icon(QFileInfo(path));
}

void insertAt(QTreeWidget* tree, QTreeWidgetItem* parent, QTreeWidgetItem* insertAfter, QTreeWidgetItem* item)
{
    if (parent) {
        // When insertAfter is null or is not a child of that parent, the item goes at the end.
        const int after = insertAfter ? parent->indexOfChild(insertAfter) : -1;
        parent->insertChild(after >= 0 ? after + 1 : parent->childCount(), item);
    } else {
        const int after = insertAfter ? tree->indexOfTopLevelItem(insertAfter) : -1;
        tree->insertTopLevelItem(after >= 0 ? after + 1 : tree->topLevelItemCount(), item);
    }
}

} // namespace

// The item is made but not inserted; the caller places it (see InsertShellItem).
QTreeWidgetItem* qvFileExplorerShellTreeUtils_c::MakeShellItem(QTreeWidgetItem* parent, const Pidl& pidl,
                                                               quint32 attributes, int driveType)
{
    if (!m_tree || pidl.isNull())
        return nullptr;
    qvShellTreeItemDesc desc;
    if (!DescribeShellItem(parent, pidl, attributes, driveType, &desc))
        return nullptr;
    auto* item = new qvFileExplorerShellTreeItem_c(std::move(desc));
    if (m_setImageList)
        item->setIcon(0, systemIcon(pidl));
    // Only a drive, that is any driveType other than -1, gets the volume answering mark.
    if (driveType != -1)
        ShowVolumeAnswering(item, ShellNamespace::PathFromIDList(pidl));
    return item;
}

bool qvFileExplorerShellTreeUtils_c::DescribeShellItem(QTreeWidgetItem* parent, const Pidl& pidl,
                                                       quint32 attributes, int driveType,
                                                       qvShellTreeItemDesc* desc)
{
    // A description without item data counts as failure, so every item made here carries data.
    if (!BuildShellItem(pidl, parent, attributes, desc, driveType) || !desc->param)
        return false;
    const ListedChild* listed = ListedChildOf(pidl);
    // Facts from the current listing go into the item data: whether its kind is known and its
    // modification time, marked as already looked at.
    if (listed && listed->child) {
        desc->param->m_kindUnknown = !listed->child->kindKnown;
        desc->param->m_modifiedLooked = true;
        desc->param->m_modified = listed->child->modified;
    }
    return true;
}

bool qvFileExplorerShellTreeUtils_c::RebuildShellItem(QTreeWidgetItem* item, const ShellChild& looked)
{
    auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    if (!shellItem || looked.absolute.isNull())
        return false;
    // The look stands in as the current listing while the item is described; the previous value is
    // restored before any return.
    const ListedChild told{&looked.absolute, looked.name, looked.path, true, &looked};
    const ListedChild* const outer = m_listedChild;
    m_listedChild = &told;
    qvShellTreeItemDesc desc;
    const bool described = DescribeShellItem(item->parent(), looked.absolute, looked.attributes, -1, &desc);
    m_listedChild = outer;
    if (!described)
        return false;
    // The mark of the item it stood for goes with its label, and the level
    // it showed with its kind.
    ShowAnswering(item, ShellLook::Answer::Answered);
    // The item is collapsed and its children are deleted, because what it held belonged to the
    // kind it had before.
    if (item->childCount() > 0) {
        item->setExpanded(false);
        qDeleteAll(item->takeChildren());
    }
    shellItem->Rebuild(std::move(desc));
    if (m_setImageList)
        item->setIcon(0, systemIcon(looked.absolute));
    ShowEntryAnswering(item, looked.answer, looked.kindKnown);
    return true;
}

QTreeWidgetItem* qvFileExplorerShellTreeUtils_c::InsertShellItem(QTreeWidgetItem* parent, const Pidl& pidl,
                                                                 quint32 attributes, int driveType,
                                                                 QTreeWidgetItem* insertAfter)
{
    QTreeWidgetItem* item = MakeShellItem(parent, pidl, attributes, driveType);
    if (item)
        insertAt(m_tree, parent, insertAfter, item);
    return item;
}

QTreeWidgetItem* qvFileExplorerShellTreeUtils_c::InsertPidl(QTreeWidgetItem* parent, const Pidl& pidl,
                                                            QTreeWidgetItem* insertAfter)
{
    // Attributes of 0 make ReadShellInfo ask the shell for all of them, unless a listing already
    // describes the pidl.
    return InsertShellItem(parent, pidl, 0, -1, insertAfter);
}

quint32 qvFileExplorerShellTreeUtils_c::LookAtWaiting(const Pidl& pidl, const QString& path,
                                                      const kestHeldTreeItem* held, ShellChild* looked,
                                                      ShellLook::Answer* answer)
{
    // The wait lasts only for this call; held lets it notice that the item was deleted.
    const kestShellLookWait wait(LookingAtText(path), m_tree ? m_tree->window() : nullptr, held);
    return ShellNamespace::LookAt(pidl, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_LINK | SFGAO_HASSUBFOLDER, looked,
                                  answer);
}

Pidl qvFileExplorerShellTreeUtils_c::ParsePathWaiting(const QString& path, bool* givenUp)
{
    *givenUp = false;
    // An empty path parses to nothing, and this does not count as giving up.
    if (path.isEmpty())
        return Pidl();
    // The first look at the volumes, which parsing asks for, is the
    // window's own, behind its wait: the thread finds them known.
    ShellNamespace::Layout();
    // The parsed pidl lives in shared storage that the task holds its own copy of, so the task's
    // write stays valid if the wait ends before the task does.
    const auto parsed = std::make_shared<Pidl>();
    const kestHeldTreeItem tree(nullptr, m_tree);
    if (!kestShellLookWait::RunOffThread(
            LookingAtText(path), m_tree ? m_tree->window() : nullptr, &tree,
            [parsed, path] { *parsed = ShellNamespace::ParseDisplayName(path); })) {
        *givenUp = true;
        return Pidl();
    }
    return *parsed;
}

QTreeWidgetItem* qvFileExplorerShellTreeUtils_c::InsertPath(QTreeWidgetItem* parent, const QString& path,
                                                            QTreeWidgetItem* insertAfter)
{
    // Both the parent and insertAfter are held across the two waits below, either of which may let
    // the tree delete them.
    const kestHeldTreeItem heldParent(parent, m_tree);
    const kestHeldTreeItem heldAfter(insertAfter, m_tree);
    bool givenUp = false;
    const Pidl pidl = ParsePathWaiting(path, &givenUp);
    if (pidl.isNull() || heldParent.IsGone())
        return nullptr;
    // The item is built from a look at it, as a listing's entry is built
    // from the listing's look: nothing of it is looked at by the window.
    ShellChild looked;
    ShellLook::Answer answer = ShellLook::Answer::Answered;
    const quint32 attributes = LookAtWaiting(pidl, path, &heldParent, &looked, &answer);
    // A deleted parent, an unanswered look or a look that found no attributes all make no item.
    if (heldParent.IsGone() || answer != ShellLook::Answer::Answered || attributes == 0)
        return nullptr;
    const ListedChild told{&pidl, ShellNamespace::DisplayName(pidl), looked.path, true, &looked};
    const ListedChild* const outer = m_listedChild;
    m_listedChild = &told;
    // heldAfter supplies the place to insert, as it stands after the waits.
    QTreeWidgetItem* item = InsertShellItem(parent, pidl, attributes, -1, heldAfter.Get());
    m_listedChild = outer;
    return item;
}

QTreeWidgetItem* qvFileExplorerShellTreeUtils_c::InsertSpecialFolder(QTreeWidgetItem* parent,
                                                                     int specialFolder,
                                                                     QTreeWidgetItem* insertAfter)
{
    if (!m_tree)
        return nullptr;
    qvShellTreeItemDesc desc;
    if (!BuildSpecialFolderItem(specialFolder, &desc))
        return nullptr;
    auto* item = new qvFileExplorerShellTreeItem_c(std::move(desc));
    if (m_setImageList)
        item->setIcon(0, systemIcon(ShellNamespace::SpecialFolderLocation(specialFolder)));
    insertAt(m_tree, parent, insertAfter, item);
    return item;
}

QTreeWidgetItem* qvFileExplorerShellTreeUtils_c::InsertSpecialFolderLast(QTreeWidgetItem* parent,
                                                                         int specialFolder)
{
    // A negative special folder id makes no item.
    return specialFolder < 0 ? nullptr : InsertSpecialFolder(parent, specialFolder, nullptr);
}

// --- names

bool qvFileExplorerShellTreeUtils_c::StrRetToText(const StrRet* name, const Pidl& itemPidl, QString* buffer,
                                                  int bufferSize)
{
    // bufferSize counts a terminator, so at most bufferSize - 1 characters are kept. For example,
    // a size of 1 gives an empty string and still returns true.
    if (!name || !buffer || bufferSize <= 0)
        return false;
    switch (name->uType) {
    case StrRet::WSTR:
        *buffer = name->wide.left(bufferSize - 1);
        return true;
    case StrRet::OFFSET: {
        // The narrow text lies inside the identifier; an offset outside it is no text.
        if (name->offset < 0 || name->offset >= itemPidl.size())
            return false;
        // The narrow text runs from the offset to the first NUL, or to the end of the identifier
        // when there is none.
        QByteArray text = itemPidl.mid(name->offset);
        const qsizetype end = text.indexOf('\0');
        if (end >= 0)
            text.truncate(end);
        *buffer = AnsiCodePage::toUnicode(text).left(bufferSize - 1);
        return true;
    }
    case StrRet::CSTR: {
        // Embedded text is cut at its first NUL just as the offset form is.
        QByteArray text = name->cstr;
        const qsizetype end = text.indexOf('\0');
        if (end >= 0)
            text.truncate(end);
        *buffer = AnsiCodePage::toUnicode(text).left(bufferSize - 1);
        return true;
    }
    default:
        // Unknown kinds of name give no text.
        return false;
    }
}

QStringView qvFileExplorerShellTreeUtils_c::NameViewOfPath(QStringView path)
{
    // A path of this computer's file system is cut at "/" alone: there a
    // backslash is part of a name, and two files told apart only before it
    // would otherwise show, refresh and compare as one. Other paths (a
    // server's, a share's) are cut at the last separator of either kind.
    const bool local = path.startsWith(QLatin1Char('/'));
    const auto separates = [local](QChar c) {
        return c == QLatin1Char('/') || (!local && c == QLatin1Char('\\'));
    };
    qsizetype end = path.size();
    // One trailing separator is ignored. For example, "/home/a/b/" gives "b", while "//" and "/"
    // give an empty name.
    if (end > 0 && separates(path[end - 1]))
        --end;
    qsizetype cut = end - 1;
    while (cut >= 0 && !separates(path[cut]))
        --cut;
    // When no separator is found, cut is -1 and the whole path (less a trailing separator) is the
    // name. An empty path gives an empty name.
    return path.sliced(cut + 1, end - cut - 1);
}

QString qvFileExplorerShellTreeUtils_c::GetNameFromPath(const QString& path)
{
    const QStringView name = NameViewOfPath(path);
    // When the name is the whole path, the path itself is returned instead of a new string.
    return name.size() == path.size() ? path : name.toString();
}

// --- options

void qvFileExplorerShellTreeUtils_c::SetOption(quint32 bit, bool on)
{
    if (on)
        m_options |= bit;
    else if (m_options != bit) // the options never become empty
        m_options &= ~bit;
}

void qvFileExplorerShellTreeUtils_c::SetRootItem(quint32 bit, bool on)
{
    // Root item bits take effect on exclusion only when BuildExcludedList next runs.
    if (on)
        m_rootItems |= bit;
    else
        m_rootItems &= ~bit;
}

void qvFileExplorerShellTreeUtils_c::SetShellCommandIds(int first, int last)
{
    // The range is stored as given, without checking that first is not greater than last.
    m_firstShellCommandId = first;
    m_lastShellCommandId = last;
}
