// Filling and keeping the local tree: the root level and its special roots,
// the whole-tree refresh, expanding, building items from the shell with the
// product's kinds and images, file items added by path and state images.
#include "explorer/uiFileExplorerKestCommonTreeCmds_c.h"

#include "app/kestWaitCursor.h"
#include "explorer/kestHeldTreeItem.h"
#include "explorer/qvFileExplorerShellTreeItem_c.h"
#include "explorer/uiFileExplorerKestCommonRegistry_c.h"
#include "explorer/uiFileExplorerTreeItemData_c.h"
#include "platform/ShellNamespace.h"

#include <QTreeWidget>

using namespace Shell;

namespace {

// Set while the commands expand or collapse an item in the control.
bool g_expansionGuard = false;

// Raises the global flag for one scope and lowers it on every way out, including early returns.
// While it is raised, ExpandOrCollapse returns at once, so the control's own expansion
// notifications cannot call back into the commands.
class ExpansionGuard
{
public:
    ExpansionGuard() { g_expansionGuard = true; }
    ~ExpansionGuard() { g_expansionGuard = false; }
};

// With insertAfter, the item goes right after it: if insertAfter sits at index 2, the item lands
// at 3. Without it, the item is appended. A null parent places the item among the top-level roots.
void insertItem(QTreeWidget* tree, QTreeWidgetItem* parent, QTreeWidgetItem* insertAfter,
                QTreeWidgetItem* item)
{
    if (parent) {
        const int index = insertAfter ? parent->indexOfChild(insertAfter) + 1 : parent->childCount();
        parent->insertChild(index, item);
    } else {
        const int index =
            insertAfter ? tree->indexOfTopLevelItem(insertAfter) + 1 : tree->topLevelItemCount();
        tree->insertTopLevelItem(index, item);
    }
}

} // namespace

// Lets notification handlers elsewhere tell an expansion the commands made themselves from one the
// user made.
bool uiFileExplorerKestCommonTreeCmds_c::IsExpansionGuardSet()
{
    return g_expansionGuard;
}

// Copies the current show options for My Documents, My Computer and Network into the root bits,
// then rebuilds the excluded list from them.
void uiFileExplorerKestCommonTreeCmds_c::SetRootBits()
{
    SetShowMyDocuments(IsKindShown(kKindMyDocuments));
    SetShowMyComputer(IsKindShown(kKindMyComputer));
    SetShowNetwork(IsKindShown(kKindNetwork));
    BuildExcludedList();
}

// --- the root level

void uiFileExplorerKestCommonTreeCmds_c::addFilled(
    int* fillFlag, bool (uiFileExplorerKestCommonTreeCmds_c::*add)(QTreeWidgetItem*))
{
    // The flag lets classification recognise the root's own folder while it is added.
    *fillFlag = 1;
    (this->*add)(nullptr);
    *fillFlag = 0;
}

// The roots go in this order: recent, samples, vault folder, desktop, then the default folder. The
// recent root is expanded right away. The default folder gets a root only if LookForKindFolder
// finds it.
void uiFileExplorerKestCommonTreeCmds_c::InitialFill()
{
    if (IsKindShown(kKindRecent) && AddRecentRoot(nullptr) && m_recentItem)
        ExpandOrCollapse(m_recentItem, TVE_EXPAND, false);
    if (IsKindShown(kKindSamples))
        addFilled(&m_samplesFill, &uiFileExplorerKestCommonTreeCmds_c::AddSamplesRoot);
    if (IsKindShown(kKindVaultFolder))
        AddVaultFolder(nullptr);
    AddDesktopRoot(nullptr);
    if (IsKindShown(kKindDefaultFolder) && LookForKindFolder(kKindDefaultFolder))
        addFilled(&m_defaultFolderFill, &uiFileExplorerKestCommonTreeCmds_c::AddDefaultFolderRoot);
}

bool uiFileExplorerKestCommonTreeCmds_c::AddDesktopRoot(QTreeWidgetItem*)
{
    // The root bits are refreshed before the desktop item is inserted, so it is built under the
    // current options.
    SetRootBits();
    QTreeWidgetItem* desktop = InsertSpecialFolderLast(nullptr, CSIDL_DESKTOP);
    if (!desktop)
        return false;
    // The label reads as the kind's label followed by the lowercased computer label in
    // parentheses.
    desktop->setText(0, GetKindLabel(kKindDesktop) + QStringLiteral(" (") + GetComputerLabel().toLower() +
                            QLatin1Char(')'));
    return true;
}

bool uiFileExplorerKestCommonTreeCmds_c::AddDefaultFolderRoot(QTreeWidgetItem*)
{
    const QString path = GetKindFolderPath(kKindDefaultFolder);
    // An empty path means there is nothing to add, which is not a failure, so the method answers
    // true.
    if (path.isEmpty())
        return true;
    // A folder that is not there gets no item, its look telling.
    QTreeWidgetItem* item = InsertPath(nullptr, path);
    if (!item)
        return false;
    // The label is the kind's label followed by the folder path in parentheses, cut to
    // kMaxItemLabel characters.
    item->setText(0,
                  QStringLiteral("%1 (%2)").arg(GetKindLabel(kKindDefaultFolder), path).left(kMaxItemLabel));
    return true;
}

bool uiFileExplorerKestCommonTreeCmds_c::AddSamplesRoot(QTreeWidgetItem* parent)
{
    const QString path = GetKindFolderPath(kKindSamples);
    // With no samples folder, the option itself is switched off in the registry, so later
    // refreshes stop asking for the root.
    if (path.isEmpty()) {
        uiFileExplorerKestCommonRegistry_c::SetShowSamples(0);
        return true;
    }
    QTreeWidgetItem* after = nullptr;
    // Among the roots, samples goes right after the recent root when there is one.
    if (!parent)
        after = FindRootByKind(kKindRecent);
    QTreeWidgetItem* item = nullptr;
    // The item is always inserted at the top level: a given parent only rules out the move to the
    // front below.
    if (parent || after)
        item = InsertPath(nullptr, path, after);
    else if (GetTree()) {
        // First: before every other root.
        item = InsertPath(nullptr, path);
        if (item) {
            // InsertPath appends, so the item is taken out again and put back at index 0.
            GetTree()->takeTopLevelItem(GetTree()->indexOfTopLevelItem(item));
            GetTree()->insertTopLevelItem(0, item);
        }
    }
    if (!item)
        return false;
    // Remembered so RemoveKindRoot can delete this root without searching for it.
    m_samplesItem = item;
    item->setText(0, QStringLiteral("%1 (%2)").arg(GetKindLabel(kKindSamples), path).left(kMaxItemLabel));
    return true;
}

int uiFileExplorerKestCommonTreeCmds_c::AddKindRoot(int kind)
{
    // Each of the four handled kinds answers 1 whether or not a root was added; any other kind
    // answers 0. The recent case does not check the option, so callers must.
    switch (kind) {
    case kKindVaultFolder:
        if (IsKindShown(kKindVaultFolder))
            AddVaultFolder(nullptr);
        return 1;
    case kKindDefaultFolder:
        // Given up, the default folder gets no root.
        if (IsKindShown(kKindDefaultFolder) && LookForKindFolder(kKindDefaultFolder))
            addFilled(&m_defaultFolderFill, &uiFileExplorerKestCommonTreeCmds_c::AddDefaultFolderRoot);
        return 1;
    case kKindRecent:
        if (AddRecentRoot(nullptr) && m_recentItem)
            ExpandOrCollapse(m_recentItem, TVE_EXPAND, false);
        return 1;
    case kKindSamples:
        if (IsKindShown(kKindSamples))
            addFilled(&m_samplesFill, &uiFileExplorerKestCommonTreeCmds_c::AddSamplesRoot);
        return 1;
    default:
        return 0;
    }
}

int uiFileExplorerKestCommonTreeCmds_c::RemoveKindRoot(int kind)
{
    QTreeWidget* tree = GetTree();
    switch (kind) {
    case kKindVaultFolder:
        // The remembered item is used when there is one; otherwise the top level is searched for
        // the kind.
        DeleteItem(m_vaultFolderItem ? m_vaultFolderItem : FindItemByKind(tree, nullptr, kind, false, false));
        // Cleared after deletion so that no later removal or refresh touches the deleted item.
        m_vaultFolderItem = nullptr;
        return 0;
    case kKindDefaultFolder:
        DeleteItem(FindItemByKind(tree, nullptr, kind, false, false));
        return 1;
    case kKindRecent:
        DeleteItem(m_recentItem ? m_recentItem : FindItemByKind(tree, nullptr, kind, false, false));
        return 1;
    case kKindSamples:
        DeleteItem(m_samplesItem ? m_samplesItem : FindItemByKind(tree, nullptr, kind, false, false));
        m_samplesItem = nullptr;
        return 1;
    default:
        return 0;
    }
}

void uiFileExplorerKestCommonTreeCmds_c::SetDefaultFolderRoot(bool show)
{
    if (show)
        AddKindRoot(kKindDefaultFolder);
    else
        RemoveKindRoot(kKindDefaultFolder);
}

// --- refreshing

void uiFileExplorerKestCommonTreeCmds_c::Refresh(int flag)
{
    RefreshTree(flag);
}

void uiFileExplorerKestCommonTreeCmds_c::RefreshTree(int resync)
{
    // Refreshes every root level in one pass, then adds and removes the special roots so they
    // match the options.
    QTreeWidget* tree = GetTree();
    if (!tree)
        return;
    kestWaitCursor wait;
    // Each level's refresh waits for its look, and what the wait dispatches
    // may delete this object with the window holding the tree.
    const std::weak_ptr<const void> alive = Life();
    ApplyShortCadExtensions();
    // A resync adjusts only the desktop's children to the options. A plain refresh just reloads
    // the bits and later refreshes every other root level as well.
    if (resync)
        ResyncRoots();
    else
        SetRootBits();
    // The roots to show follow the bits just set. Where the default folder
    // is now (the working folder may be gone) is looked at once, before any
    // root is held; given up, its root is left as it is.
    const bool wantDefault = IsKindShown(kKindDefaultFolder);
    // LookForKindFolder may wait, and the object can be destroyed during that wait; that is why
    // alive is checked right after.
    const bool defaultLooked = wantDefault && LookForKindFolder(kKindDefaultFolder);
    if (alive.expired())
        return;
    const bool updates = tree->updatesEnabled();
    // Updates stay off until the end so the tree repaints once; the earlier setting is then
    // restored rather than forced on.
    tree->setUpdatesEnabled(false);

    const bool wantRecent = IsKindShown(kKindRecent);
    const bool wantSamples = IsKindShown(kKindSamples) && !GetKindFolderPath(kKindSamples).isEmpty();
    bool seenRecent = false;
    bool seenSamples = false;
    bool seenDefault = false;
    QList<int> toRemove;
    // The loop checks alive before each root because every level refresh can wait.
    for (int i = 0; !alive.expired() && i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        switch (GetItemKind(root)) {
        case kKindVaultFolder:
            RefreshVaultFolder(0);
            break;
        case kKindDefaultFolder:
            seenDefault = true;
            if (!wantDefault) {
                // Removals are collected and done after the loop so the loop's indices stay valid.
                toRemove << kKindDefaultFolder;
            } else if (!defaultLooked) {
                // If the search for the default folder gave up, its root is left exactly as it is.
                break;
            } else if (ShellNamespace::PathFromIDList(GetItemPidl(root))
                           .compare(GetKindFolderPath(kKindDefaultFolder), Qt::CaseInsensitive) != 0) {
                DeleteItem(root);
                // Stepping back after the delete makes the next iteration visit the item that
                // moved into this slot. For example, if the root at index 3 is deleted, i becomes
                // 2 and then 3 again.
                --i;
                addFilled(&m_defaultFolderFill, &uiFileExplorerKestCommonTreeCmds_c::AddDefaultFolderRoot);
            } else {
                RefreshLevelOf(root, false);
            }
            break;
        case kKindRecent:
            seenRecent = true;
            if (wantRecent)
                RefreshRecentChildren(root);
            else
                toRemove << kKindRecent;
            break;
        case kKindSamples:
            seenSamples = true;
            if (wantSamples)
                RefreshLevelOf(root, false);
            else
                toRemove << kKindSamples;
            break;
        default:
            // During a resync, ResyncRoots has already dealt with the desktop, so the other roots
            // are not reloaded.
            if (!resync)
                RefreshLevelOf(root, false);
            break;
        }
    }
    if (alive.expired())
        return;
    for (int kind : toRemove)
        RemoveKindRoot(kind);
    // Roots the options now want but the loop did not find are added after it.
    if (wantRecent && !seenRecent)
        AddKindRoot(kKindRecent);
    if (wantSamples && !seenSamples)
        AddKindRoot(kKindSamples);
    if (defaultLooked && !seenDefault)
        addFilled(&m_defaultFolderFill, &uiFileExplorerKestCommonTreeCmds_c::AddDefaultFolderRoot);
    tree->setUpdatesEnabled(updates);
}

int uiFileExplorerKestCommonTreeCmds_c::ResyncRoots()
{
    QTreeWidget* tree = GetTree();
    // Reconciles each of the three desktop children with its option. A child no longer wanted
    // loses its bit and its item. A child newly wanted causes the desktop level to be rebuilt.
    // This method answers 1 on every path.
    QTreeWidgetItem* desktop = FindItemByKind(tree, nullptr, kKindDesktop, false, false);
    bool rebuild = false;
    struct RootBit
    {
        quint32 bit;
        int kind;
    };
    for (const RootBit& root :
         {RootBit{RootMyDocuments, kKindMyDocuments}, RootBit{RootMyComputer, kKindMyComputer},
          RootBit{RootNetwork, kKindNetwork}}) {
        const bool shown = GetRootItems() & root.bit;
        const bool wanted = IsKindShown(root.kind);
        if (shown == wanted)
            continue;
        if (wanted) {
            if (root.kind == kKindNetwork) {
                // A wanted Network root rebuilds at once and stops. The remaining rows need no
                // check, because RebuildRoots reloads every bit and refreshes the whole desktop
                // level.
                RebuildRoots();
                return 1;
            }
            rebuild = true;
        } else {
            SetRootItem(root.bit, false);
            DeleteItem(FindItemByKind(tree, desktop, root.kind, false, false));
        }
    }
    if (rebuild)
        RebuildRoots();
    return 1;
}

bool uiFileExplorerKestCommonTreeCmds_c::RebuildRoots()
{
    SetRootBits();
    QTreeWidgetItem* desktop = FindItemByKind(GetTree(), nullptr, kKindDesktop, false, false);
    // Without a desktop root there is nothing to refresh, and the method answers false.
    if (!desktop)
        return false;
    RefreshLevelOf(desktop, false);
    return true;
}

void uiFileExplorerKestCommonTreeCmds_c::RefreshVaultFolder(int value)
{
    // The remembered vault item is used when there is one; otherwise the top level is searched for
    // it.
    QTreeWidgetItem* folder = m_vaultFolderItem
                                  ? m_vaultFolderItem
                                  : FindItemByKind(GetTree(), nullptr, kKindVaultFolder, false, false);
    if (folder)
        FillVaultFolder(folder, 1, value, 0);
}

void uiFileExplorerKestCommonTreeCmds_c::RefreshVaultFolderFiles(QTreeWidgetItem* item)
{
    RefreshVaultFolder(0);
    if (AreStateImagesShown())
        UpdateFileItems(GetItemPath(item, false), 8);
}

int uiFileExplorerKestCommonTreeCmds_c::RefreshRecentChildren(QTreeWidgetItem* item)
{
    // Only direct children are updated, each from its file time; the method always answers 0.
    for (int i = 0; item && i < item->childCount(); ++i)
        UpdateStateImage(item->child(i));
    return 0;
}

// --- expanding

void uiFileExplorerKestCommonTreeCmds_c::ExpandOrCollapse(QTreeWidgetItem* item, int action,
                                                          bool leaveControl)
{
    // An expansion caused by this method's own setExpanded call comes back here under the guard
    // and stops.
    if (g_expansionGuard || !item)
        return;
    kestWaitCursor wait;
    if (action == TVE_EXPAND) {
        if (IsItemExpanded(item))
            return;
        // Filling waits, and what the wait dispatches may take the item away.
        const kestHeldTreeItem held(item, GetTree());
        const int kind = GetItemKind(item);
        // The vault folder and recent roots count as opened whatever their filling finds.
        int opened = 1;
        if (kind == kKindVaultFolder)
            FillVaultFolder(item, 0, 0, 1);
        else if (kind == kKindRecent) {
            // The recent root is filled only the first time, while it has no children.
            if (item->childCount() == 0)
                FillRecentFolder(item);
        } else {
            // The control's own expansion follows below, under the guard.
            opened = ExpandItem(item, TVE_EXPAND, true);
        }
        // A folder that did not answer stays closed, as the control keeps it.
        if (held.IsGone() || !opened)
            return;
        // leaveControl is set when a control notification started this call; the control is
        // already changing the item, so it must not be told again.
        if (!leaveControl) {
            ExpansionGuard guard;
            item->setExpanded(true);
        }
        return;
    }
    if (IsItemExpanded(item) && !leaveControl) {
        ExpansionGuard guard;
        item->setExpanded(false);
    }
}

void uiFileExplorerKestCommonTreeCmds_c::OnItemExpanding(const qvTreeViewNotify& notify, long* result)
{
    // The vault folder and recent roots fill themselves on expansion; every other case goes to the
    // shell layer's handler. Both paths report 0 unless that handler sets an answer.
    const int kind = GetItemKind(notify.itemNew);
    long answer = 0;
    if ((kind == kKindVaultFolder || kind == kKindRecent) && notify.action == TVE_EXPAND)
        ExpandOrCollapse(notify.itemNew, TVE_EXPAND, true);
    else
        OnItemExpandingNotify(notify, &answer);
    if (result)
        *result = answer;
}

void uiFileExplorerKestCommonTreeCmds_c::OnItemExpanded(const qvTreeViewNotify& notify, long* result)
{
    // An item that the control has left collapsed goes through the collapse branch with
    // leaveControl set, so the control is not touched again.
    if (notify.itemNew && !notify.itemNew->isExpanded())
        ExpandOrCollapse(notify.itemNew, TVE_COLLAPSE, true);
    if (result)
        *result = 0;
}

// --- building items

void uiFileExplorerKestCommonTreeCmds_c::applyStateImages(const QString& path, quint32 attributes,
                                                          const std::optional<qint64>* listedModified,
                                                          qvShellTreeItemDesc* desc)
{
    // As in the shell tree: the later of the answers wins.
    int index = 0;
    // The state image index goes in bits 12 and up: index 3 becomes 0x3000. The overlay index goes
    // in bits 8 and up: index 2 becomes 0x200.
    if (GetStateImage(path, attributes, listedModified, &index)) {
        desc->mask |= TVIF_STATE;
        desc->state = quint32(index) << 12;
        desc->stateMask |= TVIS_STATEIMAGEMASK;
    }
    if (GetOverlayImage(path, attributes, &index)) {
        desc->mask |= TVIF_STATE;
        desc->state = quint32(index) << 8;
        desc->stateMask = TVIS_OVERLAYMASK;
    }
}

bool uiFileExplorerKestCommonTreeCmds_c::BuildShellItem(const Pidl& pidl, QTreeWidgetItem* parent,
                                                        quint32 attributes, qvShellTreeItemDesc* desc,
                                                        int driveType)
{
    if (!EnsureDesktopFolder())
        return false;
    qvShellFileInfo info;
    const QString path = ReadShellInfo(pidl, attributes, &info);
    // The level's attributes tell the folder bit already, and only a folder
    // holds subfolders: a file costs no further look on disk, nor at its name.
    if (attributes != 0 && (info.attributes & SFGAO_FOLDER) && !(info.attributes & SFGAO_HASSUBFOLDER) &&
        SubfoldersUnknown(pidl)) {
        QString extension;
        GetExtension(path, &extension);
        if (extension.compare(QStringLiteral("zip"), Qt::CaseInsensitive) != 0 &&
            HasPidlAttribute(pidl, SFGAO_HASSUBFOLDER))
            info.attributes |= SFGAO_HASSUBFOLDER;
    }
    // A drive that has not been read is typed as a folder and given an expander without reading
    // it.
    const bool isDrive = IsUnreadDrive(driveType, path);
    int kindHint = isDrive ? kKindFolder : -1;
    // A file-system item that is no folder is a file, as classifying it would find.
    if (kindHint == -1 && !path.isEmpty() && (info.attributes & SFGAO_FILESYSTEM) &&
        !(info.attributes & SFGAO_FOLDER))
        kindHint = kKindFile;
    CreateItemData(info, pidl, path, desc, kindHint);
    // The mask is assigned here, after CreateItemData, so the state bits below are added on top of
    // exactly these flags.
    desc->mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    // The label is the full path when the tree shows paths and the path is known, otherwise the
    // shell's display name, cut to kMaxItemLabel.
    desc->text = (GetLabelIsPath() && !path.isEmpty() ? path : info.displayName).left(kMaxItemLabel);

    if (info.attributes & SFGAO_GHOSTED) {
        desc->mask |= TVIF_STATE;
        desc->state = TVIS_CUT;
        desc->stateMask = TVIS_CUT;
    }
    // An entry whose kind its listing did not tell may be a folder, which
    // shows no state: it shows one once a look tells it is a file.
    const ListedChild* listed = ListedChildOf(pidl);
    // Drives get no state images, and neither do listed children whose kind is still unknown. A
    // child's listed modification time is passed on so the state need not look at the file again.
    if (driveType == -1 && !(listed && listed->child && !listed->child->kindKnown))
        applyStateImages(path, info.attributes, listed && listed->child ? &listed->child->modified : nullptr,
                         desc);
    desc->children = isDrive ? 1 : (HasChildren(info.attributes, path, pidl) ? 1 : 0);

    const auto* data = static_cast<const uiFileExplorerTreeItemData_c*>(desc->param.get());
    const int kind = data->GetKind();
    // Files and folders take their images from the icon set by name. A kind of -1 means the item
    // is not built and the method answers false. Any other kind takes its kind image for both
    // states.
    if (kind == kKindFileByPath || kind == kKindFile || kind == kKindFolder) {
        const bool networkChild = kind == kKindFolder && GetItemKind(parent) == kKindNetwork;
        GetPidlIcons(desc->text, path, pidl, info.attributes & SFGAO_LINK, &desc->image, &desc->selectedImage,
                     networkChild, kind == kKindFolder);
    } else if (kind == -1) {
        return false;
    } else {
        desc->image = desc->selectedImage = GetKindImage(kind);
    }
    return true;
}

bool uiFileExplorerKestCommonTreeCmds_c::BuildSpecialFolderItem(int specialFolder, qvShellTreeItemDesc* desc)
{
    // The base builds the item with this layer's item data; the product's
    // image of the kind and the state and overlay images replace the shell's.
    if (!qvFileExplorerShellTreeUtils_c::BuildSpecialFolderItem(specialFolder, desc))
        return false;
    const auto* data = static_cast<const uiFileExplorerTreeItemData_c*>(desc->param.get());
    desc->image = desc->selectedImage = GetKindImage(data->GetKind());
    // All attribute bits are requested so the state and overlay rules can test any of them.
    const quint32 attributes = ShellNamespace::Attributes(data->m_pidl, 0xFFFFFFFFu);
    applyStateImages(QString(), attributes, nullptr, desc);
    return true;
}

bool uiFileExplorerKestCommonTreeCmds_c::GetItemImages(QTreeWidgetItem* item,
                                                       const qvFileExplorerShellUtilsFolderContainer_c* entry,
                                                       int* image, int* selectedImage)
{
    // -88 marks "not set", so the answer is true only when at least one image was actually
    // produced.
    int newImage = -88;
    int newSelected = -88;
    if (!item || !entry)
        return false;
    const int kind = GetItemKind(item);
    if (kind == kKindFileByPath || kind == kKindFile || kind == kKindFolder) {
        const bool networkChild = kind == kKindFolder && GetItemKind(item->parent()) == kKindNetwork;
        GetPidlIcons(GetItemName(item), entry->m_path, entry->m_pidl, entry->m_attributes & SFGAO_LINK,
                     &newImage, &newSelected, networkChild, kind == kKindFolder);
    } else if (kind == -1) {
        return false;
    } else {
        // Refreshes the kind's image in the list; the item keeps its number.
        GetKindImage(kind);
    }
    if (image)
        *image = newImage;
    if (selectedImage)
        *selectedImage = newSelected;
    return newImage != -88 || newSelected != -88;
}

void uiFileExplorerKestCommonTreeCmds_c::GetPidlIcons(const QString& name, const QString&, const Pidl& pidl,
                                                      bool, int* image, int* selectedImage, bool,
                                                      bool isFolder)
{
    // The path, link flag and network flag are dropped: images come from the name, and from the
    // folder flag alone.
    m_icons.IconForPidl(name, pidl, image, selectedImage, isFolder);
}

void uiFileExplorerKestCommonTreeCmds_c::GetFileIcons(const QString& name, const QString& path, int* image,
                                                      int* selectedImage)
{
    m_icons.IconForFile(name, path, image, selectedImage);
}

void uiFileExplorerKestCommonTreeCmds_c::GetAlternateFileIcons(const QString& name, const QString& path,
                                                               int* image, int* selectedImage)
{
    // The same lookup as GetFileIcons, with both indices 9 higher.
    m_icons.IconForFileShifted(name, path, image, selectedImage);
}

// --- file items added by path

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::AddFileItem(QTreeWidgetItem* parent, const QString& path,
                                                                 int state, int imageFlag, int boldFlag,
                                                                 int value1)
{
    if (!GetTree())
        return nullptr;
    const kestHeldTreeItem heldParent(parent, GetTree());
    bool givenUp = false;
    // Parsing may wait, so both a give-up and the parent's removal during the wait end the call
    // without an item.
    const Pidl pidl = ParsePathWaiting(path, &givenUp);
    if (givenUp || heldParent.IsGone())
        return nullptr;
    // The file's time, which its vault state is worked out from, comes from
    // a look of its own: the window never looks at the file.
    ShellChild looked;
    ShellLook::Answer answer = ShellLook::Answer::NotAnswering;
    const std::weak_ptr<const void> alive = Life();
    // Without a parsed item list there is no look, and the answer stays NotAnswering.
    if (!pidl.isNull())
        LookAtWaiting(pidl, path, &heldParent, &looked, &answer);
    // A look that gave up ends the call. One that did not answer still adds the item, just without
    // a known time.
    if (alive.expired() || heldParent.IsGone() || answer == ShellLook::Answer::GivenUp)
        return nullptr;
    QTreeWidget* tree = GetTree();
    // The label is the shell's display name when it has one, otherwise the path; only its last
    // component is shown.
    QString label = path;
    if (!pidl.isNull()) {
        const QString display = ShellNamespace::DisplayName(pidl);
        if (!display.isEmpty())
            label = display;
    }
    const QString name = GetNameFromPath(path);
    auto* item =
        newFileItem(GetNameFromPath(label), name, path,
                    std::make_unique<uiFileExplorerQvTreeItemData_c>(pidl, kKindFileByPath, name, path));
    // The looked-at time is recorded so the file's vault state can be worked out later without
    // another look at disk.
    if (answer == ShellLook::Answer::Answered) {
        item->Data()->m_modifiedLooked = true;
        item->Data()->m_modified = looked.modified;
    }
    // File items are appended at the end of their parent's children.
    insertItem(tree, parent, nullptr, item);
    SetStateImage(item, AreStateImagesShown() ? state : 0);
    // A flag of -1 leaves that decoration as newFileItem made it.
    if (imageFlag != -1)
        SetItemImageVariant(item, path, imageFlag);
    if (boldFlag != -1)
        SetItemBold(item, boldFlag != 0);
    if (value1 != -1)
        ApplyItemValue1(item, value1);
    // Other tree items showing the same path get their state images updated too.
    if (AreStateImagesShown())
        UpdateFileItems(path, 8);
    return item;
}

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::AddPathItem(QTreeWidgetItem* parent, const QString& path,
                                                                 int state, QTreeWidgetItem* insertAfter)
{
    if (!GetTree())
        return nullptr;
    const kestHeldTreeItem heldParent(parent, GetTree());
    const kestHeldTreeItem heldAfter(insertAfter, GetTree());
    bool givenUp = false;
    const Pidl pidl = ParsePathWaiting(path, &givenUp);
    if (givenUp || heldParent.IsGone() || heldAfter.IsGone())
        return nullptr;
    QTreeWidget* tree = GetTree();
    const QString name = GetNameFromPath(path);
    // A path item's label is the full path, not just the file name.
    auto* item = newFileItem(path, name, path,
                             std::make_unique<uiFileExplorerTreeItemData_c>(pidl, kKindPathItem, name, path));
    // A path item goes after insertAfter when one is given, otherwise first under its parent or
    // first among the roots.
    if (insertAfter)
        insertItem(tree, parent, insertAfter, item);
    else if (parent)
        parent->insertChild(0, item);
    else
        tree->insertTopLevelItem(0, item);
    // This also needs the vault to be queryable, which AddFileItem does not check.
    SetStateImage(item, AreStateImagesShown() && CanQueryVault() ? state : 0);
    return item;
}

qvFileExplorerShellTreeItem_c*
uiFileExplorerKestCommonTreeCmds_c::newFileItem(const QString& label, const QString& name,
                                                const QString& path,
                                                std::unique_ptr<qvFileExplorerShellUtilsItemData_c> data)
{
    qvShellTreeItemDesc desc;
    desc.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    desc.text = label.left(kMaxItemLabel);
    // The item's images come from the file's name, and its data is owned by the item from here on.
    GetFileIcons(name, path, &desc.image, &desc.selectedImage);
    desc.param = std::move(data);
    return new qvFileExplorerShellTreeItem_c(std::move(desc));
}

// --- state images and decorations

int uiFileExplorerKestCommonTreeCmds_c::SetStateImage(QTreeWidgetItem* item, int state)
{
    auto* shell = qvFileExplorerShellTreeItem_c::From(item);
    if (!shell)
        return 0;
    // States 0 to 3 and 6 are kept as they are; every other state, such as 4 or -1, becomes image
    // 5.
    const int index = (state >= 0 && state <= 3) || state == 6 ? state : 5;
    shell->SetState(quint32(index) << 12, TVIS_STATEIMAGEMASK);
    return 1;
}

int uiFileExplorerKestCommonTreeCmds_c::UpdateStateImage(QTreeWidgetItem* item)
{
    if (AreStateImagesShown() && CanQueryVault()) {
        int state = 5;
        // When the file time gives no state, the item is left as it was and the answer is 0.
        if (!GetStateFromFileTime(item, &state))
            return 0;
        return SetStateImage(item, state);
    }
    // With state images hidden or the vault not queryable, the state image is cleared.
    return SetStateImage(item, 0);
}

void uiFileExplorerKestCommonTreeCmds_c::UpdateFileItems(const QString& path, int flags)
{
    QTreeWidget* tree = GetTree();
    if (!tree)
        return;
    // Only expanded branches are walked, and a vault folder's whole subtree is skipped. An item
    // matches by exact label or by path, compared without regard to case.
    const std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
        const int kind = GetItemKind(item);
        if (kind == kKindVaultFolder)
            return;
        if ((kind == kKindFileByPath || kind == kKindFile) && !item->text(0).isEmpty() &&
            (item->text(0) == path || GetItemPath(item, false).compare(path, Qt::CaseInsensitive) == 0))
            UpdateItemDecorations(item, flags, 0);
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                visit(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i));
}

void uiFileExplorerKestCommonTreeCmds_c::UpdateItemDecorations(QTreeWidgetItem* item, int flags, int query)
{
    // Bit 8 updates the state image. Bits 1 to 7, together with query, ask for and apply the
    // image, bold and value1 flags.
    if (flags & 8)
        UpdateStateImage(item);
    if (query && (flags & 7)) {
        int bold = 0;
        int value1 = 0;
        int imageFlag = 0;
        QueryItemFlags(GetItemPath(item, false), &bold, &value1, &imageFlag);
        UpdateItemImage(item, imageFlag);
        UpdateItemBold(item, bold);
        UpdateItemValue1(item, value1);
    }
    // Only the item's rectangle is repainted.
    if (GetTree())
        GetTree()->viewport()->update(GetTree()->visualItemRect(item));
}

void uiFileExplorerKestCommonTreeCmds_c::UpdateItemImage(QTreeWidgetItem* item, int flag)
{
    const QString path = GetItemPath(item, false);
    // A flag of -1 asks the query; any nonzero answer becomes 1.
    SetItemImageVariant(item, path, flag != -1 ? flag : (QueryImageFlag(path) != 0));
}

void uiFileExplorerKestCommonTreeCmds_c::UpdateItemValue1(QTreeWidgetItem* item, int flag)
{
    ApplyItemValue1(item, flag != -1 ? flag : (QueryValue1(GetItemPath(item, false)) != 0));
}

void uiFileExplorerKestCommonTreeCmds_c::UpdateItemBold(QTreeWidgetItem* item, int flag)
{
    SetItemBold(item, flag != -1 ? flag != 0 : QueryBoldFlag(GetItemPath(item, false)) != 0);
}

int uiFileExplorerKestCommonTreeCmds_c::SetItemImageVariant(QTreeWidgetItem* item, const QString& path,
                                                            int flag)
{
    auto* shell = qvFileExplorerShellTreeItem_c::From(item);
    if (!shell)
        return 0;
    int image = shell->Image();
    int selected = shell->SelectedImage();
    // A nonzero flag uses the plain file images, zero the shifted ones. Both lookups start from
    // the item's current numbers, so the item keeps them when the icon set does not change them.
    if (flag)
        GetFileIcons(path, path, &image, &selected);
    else
        GetAlternateFileIcons(path, path, &image, &selected);
    shell->SetImages(image, selected);
    return 1;
}

int uiFileExplorerKestCommonTreeCmds_c::SetItemBold(QTreeWidgetItem* item, bool on)
{
    if (!item)
        return 0;
    QFont font = item->font(0);
    font.setBold(on);
    item->setFont(0, font);
    // The bold state is mirrored into value2, so the two stay equal.
    SetItemValue2(item, on);
    return 1;
}

void uiFileExplorerKestCommonTreeCmds_c::ApplyShortCadExtensions()
{
    if (!CanQueryVault())
        return;
    // Kept per tree: each tree's icon set has its own store to keep in step.
    const bool first = !m_shortExtensionsApplied;
    // The global settings are loaded once per tree, before the first reading of the setting.
    if (first)
        EnsureGlobalSettings();
    const bool value = UseShortCadExtensions();
    // The icon set is updated only on the first call or when the setting has changed since the
    // last one.
    if (first || value != m_shortExtensionsValue) {
        m_icons.SetShortCadExtensions(value);
        m_shortExtensionsValue = value;
    }
    m_shortExtensionsApplied = true;
}
