// Folder levels of the shell tree: filling a level the first time its item is
// expanded, and keeping expanded levels current by comparing each with a
// fresh snapshot of its folder.
#include "explorer/qvFileExplorerShellTreeUtils_c.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestWaitCursor.h"
#include "explorer/kestHeldTreeItem.h"
#include "explorer/kestShellLookWait.h"
#include "platform/SystemFileName.h"

#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Shell;

namespace {

constexpr quint32 kLevelAttributes =
    SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_LINK | SFGAO_SHARE | SFGAO_GHOSTED;
constexpr int kMaxName = 260;
constexpr unsigned int kLookingAtFolderString = 9420;
constexpr unsigned int kLookingAtVolumesString = 9421;
constexpr unsigned int kNotAnsweringString = 9422;
constexpr unsigned int kCutShortString = 10100;
constexpr unsigned int kUnreadableString = 10101;
constexpr unsigned int kTooLargeString = 10102;
constexpr unsigned int kNotStartedString = 10103;
constexpr unsigned int kNotLookedAtString = 10105;
// Where an item keeps its label without the mark of a folder that did not
// answer, so that the mark goes again once the folder answers.
constexpr int kUnmarkedLabelRole = Qt::UserRole + 0x4E41;

quint32 enumFlags(quint32 options)
{
    quint32 flags = 0;
    if (options & qvFileExplorerShellTreeUtils_c::ShowFiles)
        flags |= SHCONTF_NONFOLDERS;
    if (options & qvFileExplorerShellTreeUtils_c::ShowFolders)
        flags |= SHCONTF_FOLDERS;
    if (options & qvFileExplorerShellTreeUtils_c::ShowHidden)
        flags |= SHCONTF_INCLUDEHIDDEN;
    return flags;
}

// An item's expanded children, held: each one's refresh waits for its
// look, and what the wait dispatches may take away the others. An item
// asked on its own whether it is expanded looks itself up among its
// siblings, and after a sort that is a walk through the level for each
// child; by row each answer is one look.
std::vector<kestHeldTreeItem> expandedChildren(QTreeWidgetItem* item)
{
    std::vector<kestHeldTreeItem> children;
    QTreeWidget* tree = item->treeWidget();
    if (!tree)
        return children;
    const QModelIndex parent = kestHeldTreeItem::IndexOf(tree, item);
    const QAbstractItemModel* model = tree->model();
    for (int i = 0; i < item->childCount(); ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        if (tree->isExpanded(index))
            children.emplace_back(item->child(i), tree, index);
    }
    return children;
}

// The mark of an item whose look failed, saying why.
unsigned int markOf(ShellLook::Answer answer)
{
    switch (answer) {
    case ShellLook::Answer::CutShort:
        return kCutShortString;
    case ShellLook::Answer::Unreadable:
        return kUnreadableString;
    case ShellLook::Answer::TooLarge:
        return kTooLargeString;
    case ShellLook::Answer::NotStarted:
        return kNotStartedString;
    default:
        return kNotAnsweringString;
    }
}

void unmark(QTreeWidgetItem* item)
{
    const QVariant unmarked = item->data(0, kUnmarkedLabelRole);
    if (unmarked.isValid()) {
        item->setText(0, unmarked.toString());
        item->setData(0, kUnmarkedLabelRole, QVariant());
    }
}

// A look that failed again, perhaps for another reason, says the latest.
void mark(QTreeWidgetItem* item, unsigned int text)
{
    const QVariant unmarked = item->data(0, kUnmarkedLabelRole);
    const QString label = unmarked.isValid() ? unmarked.toString() : item->text(0);
    item->setData(0, kUnmarkedLabelRole, label);
    item->setText(0, CKestServerAdminApp::LoadString(text).arg(label).left(kMaxItemLabel));
}

} // namespace

bool qvFileExplorerShellTreeUtils_c::ShowShortcutsUnder(QTreeWidgetItem* item)
{
    bool show = m_options & ShowShortcuts;
    if (GetItemSpecialFolder(item) == CSIDL_DESKTOP)
        show = show && (m_options & ShowDesktopShortcuts);
    return show;
}

bool qvFileExplorerShellTreeUtils_c::AdmitChild(const Pidl& absolute, const QString& path, quint32 found,
                                                ShellLook::EntryAnswer answer, const LevelPlace& place,
                                                bool showShortcuts, quint32* attributes, int* driveType)
{
    if (IsExcluded(absolute))
        return false;
    *attributes = found;
    if (IsFilteredOut(*attributes, showShortcuts))
        return false;
    // A link whose look did not answer (one into a volume that does not
    // answer) is shown, marked so: following it to tell where it leads
    // would hold the window as long as that volume.
    if (place.underDesktop && answer == ShellLook::EntryAnswer::Answered &&
        IsHiddenDesktopShortcut(*attributes, path))
        return false;
    *driveType = -1;
    if (place.underComputer) {
        *driveType = ShellNamespace::DriveType(path);
        if (*driveType == DRIVE_UNKNOWN || *driveType == DRIVE_NO_ROOT_DIR)
            return false;
    }
    return true;
}

bool qvFileExplorerShellTreeUtils_c::PlaceChild(const ShellFolder* folder, const Pidl& parentPidl,
                                                const ShellChild& child, Pidl* absolute, QString* path)
{
    // The listing names the folder's child; a caller that names the level
    // by another list gets that list's child.
    if (parentPidl == folder->Absolute()) {
        *absolute = child.absolute;
        *path = child.path;
        return true;
    }
    *absolute = PidlConcat(parentPidl, LastItemOf(child.absolute));
    *path = ShellNamespace::PathFromIDList(*absolute);
    return false;
}

Pidl qvFileExplorerShellTreeUtils_c::LastItemOf(const Pidl& pidl)
{
    Pidl parent;
    Pidl last;
    PidlSplitLast(pidl, &parent, &last);
    return last;
}

void qvFileExplorerShellTreeUtils_c::FillFolderLevel(const ShellFolder* folder, const Pidl& parentPidl,
                                                     QTreeWidgetItem* parent, bool showShortcuts)
{
    if (!folder || parentPidl.isNull())
        return;
    // Taken before the listing: keys worked out under a layout that changes
    // meanwhile are then stale, never taken for current.
    const quint64 generation = ShellNamespace::LayoutGeneration();
    // The listing looks into each folder for folders of its own in the same
    // pass: a child built from it needs no second look, which would have
    // to find the child again from the top of the namespace.
    QList<ShellChild> children;
    QStringList unheld;
    ShellLook::Answer answer = ShellLook::Answer::Answered;
    bool listed = false;
    const kestHeldTreeItem held(parent, GetTree());
    const std::weak_ptr<const void> alive = Life();
    {
        const kestShellLookWait wait(LookingAtText(ShellNamespace::PathFromIDList(folder->Absolute())),
                                     GetTree() ? GetTree()->window() : nullptr, &held);
        listed = folder->EnumChildren(enumFlags(m_options), kLevelAttributes | SFGAO_HASSUBFOLDER, &children,
                                      &unheld, &answer);
    }
    // What the wait dispatched deleted this object with its window: nothing
    // of it is touched again.
    if (alive.expired())
        return;
    // What the wait dispatched took the level away: there is none to fill.
    m_levelAnswer = held.IsGone() ? ShellLook::Answer::GivenUp : answer;
    if (held.IsGone())
        return;
    // A folder that did not answer keeps its button: it may answer when
    // opened again.
    ShowAnswering(parent, m_levelAnswer);
    if (!listed) {
        auto* shellParent = qvFileExplorerShellTreeItem_c::From(parent);
        if (shellParent && m_levelAnswer == ShellLook::Answer::Answered)
            shellParent->SetChildren(0);
        return;
    }
    const LevelPlace place{IsSpecialFolder(CSIDL_DESKTOP, parentPidl),
                           IsSpecialFolder(CSIDL_DRIVES, parentPidl)};
    // The level goes into the tree at once: one insertion for all its items.
    QList<QTreeWidgetItem*> items;
    items.reserve(children.size());
    for (const ShellChild& child : children) {
        Pidl absolute;
        QString path;
        const bool listedHere = PlaceChild(folder, parentPidl, child, &absolute, &path);
        quint32 attributes = 0;
        int driveType = -1;
        if (!AdmitChild(absolute, path, child.attributes, child.answer, place, showShortcuts, &attributes,
                        &driveType))
            continue;
        // A child of a folder on disk is built from what its listing told,
        // a drive from what the look at its root found.
        const bool named = !child.name.isEmpty();
        const QString displayName =
            named || !child.contentsLooked ? child.name : ShellNamespace::DisplayName(absolute);
        const ListedChild told{&absolute, displayName, path, named, &child};
        const ListedChild* const outer = m_listedChild;
        m_listedChild = listedHere && (named || child.contentsLooked) ? &told : nullptr;
        QTreeWidgetItem* item = MakeShellItem(parent, absolute, attributes, driveType);
        m_listedChild = outer;
        if (!item)
            continue;
        if (driveType == -1)
            ShowEntryAnswering(item, child.answer, child.kindKnown);
        // The key a refresh looks the child up by, from the path at hand:
        // the first refresh then works out no key again.
        const QStringView last = NameViewOfPath(path);
        const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
        if (!last.isEmpty() && shellItem)
            shellItem->KeepLevelKey(generation, last == child.name ? child.name : last.toString());
        items << item;
    }
    if (parent && parent->childCount() == 0 && parent->treeWidget()) {
        // A level filled from empty goes in sorted, as sorting it after
        // would leave it (the tree's sort is stable as well); the view then
        // meets one insertion and no reordering.
        qvFileExplorerShellTreeItem_c::SortSiblings(items);
        parent->addChildren(items);
    } else {
        if (parent)
            parent->addChildren(items);
        else if (GetTree())
            GetTree()->addTopLevelItems(items);
        else
            qDeleteAll(items);
        if (parent && parent->childCount() > 0)
            SortChildren(parent);
    }
    // Entries left out because the program cannot hold their names: the
    // user hears which, and why, once the level stands and when the user
    // opens it, rather than finding them missing; a refresh says nothing more.
    SystemFileName::TellRefused(GetTree(), unheld);
}

void qvFileExplorerShellTreeUtils_c::FillChildren(QTreeWidgetItem* item)
{
    Pidl followed;
    const std::unique_ptr<ShellFolder> folder = GetItemFolder(item, &followed);
    if (!folder)
        return;
    FillFolderLevel(folder.get(), followed.isNull() ? GetItemPidl(item) : followed, item,
                    ShowShortcutsUnder(item));
}

bool qvFileExplorerShellTreeUtils_c::ScanLevel(const ShellFolder* folder, const Pidl& parentPidl,
                                               bool subfolders, bool showShortcuts, qvLevelScan* scan,
                                               ShellLook::Answer* answer, const kestHeldTreeItem* held)
{
    // Only a scan that goes deeper needs to know which children hold folders.
    QList<ShellChild> children;
    const std::weak_ptr<const void> alive = Life();
    {
        const kestShellLookWait wait(LookingAtText(ShellNamespace::PathFromIDList(folder->Absolute())),
                                     GetTree() ? GetTree()->window() : nullptr, held);
        const quint32 mask = kLevelAttributes | (subfolders ? SFGAO_HASSUBFOLDER : 0);
        // The answer is written where the caller asked only once the wait
        // is over: the caller may have gone with this object meanwhile.
        ShellLook::Answer looked = ShellLook::Answer::Answered;
        const bool listed = folder->EnumChildren(enumFlags(m_options), mask, &children, nullptr, &looked);
        if (alive.expired())
            return false;
        if (answer)
            *answer = looked;
        if (!listed)
            return false;
    }
    const LevelPlace place{IsSpecialFolder(CSIDL_DESKTOP, parentPidl),
                           IsSpecialFolder(CSIDL_DRIVES, parentPidl)};
    scan->reserve(scan->size() + size_t(children.size()));
    for (const ShellChild& listed : children) {
        qvLevelEntry entry;
        static_cast<ShellChild&>(entry) = listed;
        PlaceChild(folder, parentPidl, listed, &entry.absolute, &entry.path);
        if (!AdmitChild(entry.absolute, entry.path, listed.attributes, listed.answer, place, showShortcuts,
                        &entry.attributes, &entry.driveType))
            continue;
        // Removable, network and CD drives are never read to decide their
        // button, nor a drive that did not answer.
        if (IsUnreadDrive(entry.driveType, entry.path)) {
            entry.hasChildren = 1;
        } else {
            // What the listing found in the child decides it, without a look of the window's own.
            const ListedChild told{&entry.absolute, listed.name, entry.path, subfolders, &listed};
            const ListedChild* const outer = m_listedChild;
            m_listedChild = &told;
            entry.hasChildren = HasChildren(entry.attributes, entry.path, entry.absolute) ? 1 : 0;
            m_listedChild = outer;
        }

        // A file's key is mostly its name in the listing: then both share one text.
        const QStringView last = NameViewOfPath(entry.path);
        entry.name = last == listed.name ? listed.name : last.toString();
        if (entry.name.isEmpty()) {
            StrRet shellName;
            const Pidl child = LastItemOf(listed.absolute);
            if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_NORMAL, &shellName)))
                StrRetToText(&shellName, child, &entry.name, kMaxName);
        }
        scan->push_back(std::move(entry));
    }
    return true;
}

bool qvFileExplorerShellTreeUtils_c::ScanFolder(const ShellFolder* folder, const Pidl& parentPidl, int depth,
                                                qvFolderSnapshot* snapshot, bool showShortcuts)
{
    if (!folder)
        return false;
    if (depth == 0)
        return true;
    qvLevelScan scan;
    if (!ScanLevel(folder, parentPidl, depth > 1, showShortcuts, &scan))
        return true;
    snapshot->reserve(snapshot->size() + scan.size());
    for (qvLevelEntry& listed : scan) {
        auto entry = std::make_unique<qvFileExplorerShellUtilsFolderContainer_c>(
            listed.hasChildren, listed.attributes, listed.absolute, listed.path);
        entry->m_driveType = listed.driveType;
        // Only a folder holds subfolders, as the listing's look found it: it
        // is not looked at again to be bound.
        if (depth > 0 && (listed.attributes & SFGAO_HASSUBFOLDER)) {
            const ShellFolder sub(listed.absolute);
            auto nested = std::make_unique<qvFolderSnapshot>();
            ScanFolder(&sub, listed.absolute, depth - 1, nested.get(), showShortcuts);
            if (!nested->empty())
                entry->m_children = std::move(nested);
        }
        if (!listed.name.isEmpty())
            (*snapshot)[std::move(listed.name)] = std::move(entry);
    }
    return true;
}

QString qvFileExplorerShellTreeUtils_c::ChildKey(QTreeWidgetItem* child)
{
    // The same rule as a snapshot's: the file name, else the shell's name.
    // A key taken from the stored display name alone would not match a
    // drive or share whose name differs from its folder's, and such a child
    // would be dropped and inserted again, collapsed, on every refresh.
    // A file name follows from the item's list and the layout alone, so it
    // is worked out once for as long as both stay.
    const auto* shellChild = qvFileExplorerShellTreeItem_c::From(child);
    const quint64 generation = ShellNamespace::LayoutGeneration();
    if (const QString* kept = shellChild ? shellChild->LevelKey(generation) : nullptr)
        return *kept;
    const QString key = GetNameFromPath(ShellNamespace::PathFromIDList(GetItemPidl(child)));
    if (key.isEmpty())
        return GetItemName(child);
    if (shellChild)
        shellChild->KeepLevelKey(generation, key);
    return key;
}

int qvFileExplorerShellTreeUtils_c::RefreshLevel(QTreeWidgetItem* item, bool force)
{
    const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    if (!shellItem || !shellItem->Data() || shellItem->Data()->m_pidl.isNull() || !EnsureDesktopFolder())
        return 0;
    const bool showShortcuts = ShowShortcutsUnder(item);
    const kestHeldTreeItem itemHeld(item, GetTree());
    const std::weak_ptr<const void> alive = Life();
    // An item that does not answer its own look is not listed either: the
    // level stays as it was last seen.
    const ShellLook::Answer itself = UpdateChildrenButton(item);
    if (alive.expired())
        return 0;
    m_levelAnswer = itself;
    if (m_levelAnswer != ShellLook::Answer::Answered)
        return 0;
    if (!force && !IsItemExpanded(item))
        return 1;
    // Bound only where its level is listed: a closed item, a file among
    // them, is not looked at to be bound.
    Pidl followed;
    const std::unique_ptr<ShellFolder> folder = GetItemFolder(item, &followed);
    if (!folder)
        return 0;
    const Pidl folderPidl = followed.isNull() ? GetItemPidl(item) : followed;

    qvLevelScan scan;
    ShellLook::Answer listed = ShellLook::Answer::Answered;
    ScanLevel(folder.get(), folderPidl, false, showShortcuts, &scan, &listed, &itemHeld);
    if (alive.expired())
        return 0;
    m_levelAnswer = listed;
    if (itemHeld.IsGone()) {
        m_levelAnswer = ShellLook::Answer::GivenUp;
        return 0;
    }
    ShowAnswering(item, m_levelAnswer);
    // A level whose folder did not answer stays as it was last seen.
    if (m_levelAnswer != ShellLook::Answer::Answered)
        return 0;
    OnLevelScanned(scan);

    // The scan's children by key, in one array of places: each holds an
    // entry's number plus one (0 when free) and its key's hash, so a look
    // compares texts only where the hashes agree. Two entries may share a
    // key (the desktop lists a link named as one of its special folders):
    // both stay, and a child takes the one of its own list, as a fill
    // shows both.
    struct Place
    {
        quint32 hash = 0;
        int entry = 0;
    };
    size_t places = 16;
    while (places < 2 * scan.size())
        places *= 2;
    const size_t mask = places - 1;
    std::vector<Place> byKey(places);
    const qvSnapshotKeyHash hash;
    std::vector<bool> shared(scan.size(), false);
    for (size_t e = 0; e < scan.size(); ++e) {
        if (scan[e].name.isEmpty())
            continue;
        const quint32 h = quint32(hash(scan[e].name));
        size_t at = h & mask;
        for (; byKey[at].entry != 0; at = (at + 1) & mask) {
            const size_t other = size_t(byKey[at].entry - 1);
            if (byKey[at].hash == h && scan[other].name == scan[e].name)
                shared[other] = shared[e] = true;
        }
        byKey[at] = Place{h, int(e) + 1};
    }
    // The entry of a key, where several share it the one of the child's
    // list; else the first, whose list may differ as its kind changed.
    const auto entryOf = [&](const QString& key, const Pidl& pidl) {
        const quint32 h = quint32(hash(key));
        int first = 0;
        for (size_t at = h & mask; byKey[at].entry != 0; at = (at + 1) & mask) {
            const int e = byKey[at].entry;
            if (byKey[at].hash != h || scan[size_t(e - 1)].name != key)
                continue;
            if (!shared[size_t(e - 1)] || scan[size_t(e - 1)].absolute == pidl)
                return e;
            if (first == 0)
                first = e;
        }
        return first;
    };

    // Each child takes the entry of its key, the first in the level's order
    // where two take one; the others go. The children are visited in the
    // order of their memory, which is mostly the order they were listed
    // in, as their entries are listed again: a large level is then read
    // through, not jumped about in.
    const int count = item->childCount();
    const size_t size = size_t(count);
    std::vector<std::pair<QTreeWidgetItem*, int>> inMemory;
    inMemory.reserve(size);
    for (int i = 0; i < count; ++i)
        inMemory.emplace_back(item->child(i), i);
    std::sort(inMemory.begin(), inMemory.end(),
              [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    // A level listed as before lists its children in the order they were
    // made in, which is mostly the order of their memory: the entry after
    // the last one found is tried first, and a key is looked up only where
    // that fails.
    constexpr int kNone = -1;
    std::vector<int> found(size, kNone);
    size_t next = 0;
    for (const auto& [child, i] : inMemory) {
        const auto* shellChild = qvFileExplorerShellTreeItem_c::From(child);
        if (!shellChild || !shellChild->Data())
            continue;
        const QString key = ChildKey(child);
        const bool nextFits = next < scan.size() && scan[next].name == key &&
                              (!shared[next] || scan[next].absolute == GetItemPidl(child));
        const int e = nextFits ? int(next) : entryOf(key, GetItemPidl(child)) - 1;
        found[size_t(i)] = e;
        if (e != kNone)
            next = size_t(e) + 1;
    }
    std::vector<bool> taken(scan.size(), false);
    for (size_t i = 0; i < size; ++i) {
        const int e = found[i];
        if (e == kNone)
            continue;
        if (taken[size_t(e)])
            found[i] = kNone;
        taken[size_t(e)] = true;
    }
    // One entry object serves every child, handed what the scan holds: an
    // unchanged level then costs no object or copy per child. A taken
    // entry's list and path are not needed again.
    qvFileExplorerShellUtilsFolderContainer_c entry(0, 0, Pidl(), QString());
    bool changed = false;
    for (const auto& [child, i] : inMemory) {
        if (found[size_t(i)] < 0)
            continue;
        qvLevelEntry& listed = scan[size_t(found[size_t(i)])];
        if (listed.driveType == -1 && !listed.path.isEmpty() && GetItemSpecialFolder(child) == -1) {
            const bool childKindUnknown = qvFileExplorerShellTreeItem_c::From(child)->Data()->m_kindUnknown;
            // An entry the look did not come to this time stays as it was
            // last seen.
            if (!listed.kindKnown) {
                ShowEntryAnswering(child, listed.answer, !childKindUnknown);
                continue;
            }
            // One whose kind the look told since, or whose kind changed,
            // is built again as what it is now.
            if (childKindUnknown || GetItemPidl(child) != listed.absolute) {
                changed = RebuildShellItem(child, listed) || changed;
                continue;
            }
        }
        entry.m_pidl = std::move(listed.absolute);
        entry.m_path = std::move(listed.path);
        entry.m_hasChildren = listed.hasChildren;
        entry.m_attributes = listed.attributes;
        entry.m_driveType = listed.driveType;
        entry.m_listed = listed.driveType == -1 && !entry.m_path.isEmpty();
        entry.m_modified = listed.modified;
        UpdateItemFromEntry(child, &entry);
        if (listed.driveType != -1)
            ShowVolumeAnswering(child, entry.m_path);
        else
            ShowEntryAnswering(child, listed.answer, listed.kindKnown);
    }
    // From the last: each removal leaves the rows before it where they are.
    for (int i = count; i-- > 0;) {
        if (found[size_t(i)] >= 0)
            continue;
        delete item->takeChild(i);
        changed = true;
    }
    for (size_t e = 0; e < scan.size(); ++e) {
        if (taken[e] || scan[e].name.isEmpty())
            continue;
        if (scan[e].driveType != -1 || scan[e].path.isEmpty()) {
            InsertShellItem(item, PidlCopy(scan[e].absolute), 0, scan[e].driveType, nullptr);
        } else {
            // A child on disk is built from what the listing's look told, as
            // a fill builds it (one the look never came to from its kind
            // alone): a look of the window's own would wait where the
            // listing's went silent, or on a volume silent since.
            const ShellChild& looked = scan[e];
            const ListedChild told{&looked.absolute, looked.name, looked.path, true, &looked};
            const ListedChild* const outer = m_listedChild;
            m_listedChild = &told;
            QTreeWidgetItem* inserted =
                InsertShellItem(item, looked.absolute, looked.attributes, scan[e].driveType, nullptr);
            m_listedChild = outer;
            if (inserted)
                ShowEntryAnswering(inserted, looked.answer, looked.kindKnown);
        }
        changed = true;
    }
    scan.clear();

    int answer = 1;
    for (const kestHeldTreeItem& child : expandedChildren(item)) {
        if (QTreeWidgetItem* still = child.Get())
            answer = RefreshLevel(still, false);
        if (alive.expired())
            return 0;
    }
    if (itemHeld.IsGone())
        return 0;
    if (item->childCount() > 0 && changed)
        SortChildren(item);
    return answer;
}

void qvFileExplorerShellTreeUtils_c::UpdateItemFromEntry(
    QTreeWidgetItem* item, const qvFileExplorerShellUtilsFolderContainer_c* entry)
{
    auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    if (!shellItem || !entry)
        return;
    const bool childrenDiffer = (entry->m_hasChildren != 0) != (shellItem->Children() != 0);
    // Whether the item shows dimmed already is the item's own to tell.
    const bool cut = (entry->m_attributes & SFGAO_GHOSTED) && !(shellItem->State() & TVIS_CUT);
    int overlay = 0;
    const bool hasOverlay = GetOverlayImage(entry->m_path, entry->m_attributes, &overlay);
    int stateImage = 0;
    bool hasStateImage = false;
    if (entry->m_image >= 0) {
        stateImage = entry->m_image;
        hasStateImage = true;
    } else if (entry->m_driveType == -1) {
        hasStateImage = GetStateImage(entry->m_path, entry->m_attributes,
                                      entry->m_listed ? &entry->m_modified : nullptr, &stateImage);
    }
    int image = 0;
    int selectedImage = 0;
    const bool hasImages = GetItemImages(item, entry, &image, &selectedImage);

    // The cut look goes with the other changes only, as the item is written
    // once for all of them.
    if (childrenDiffer || hasOverlay || hasStateImage || hasImages) {
        if (cut)
            shellItem->SetState(TVIS_CUT, TVIS_CUT);
        if (hasStateImage)
            shellItem->SetState(quint32(stateImage) << 12, TVIS_STATEIMAGEMASK);
        else if (hasOverlay)
            shellItem->SetState(quint32(overlay) << 8, TVIS_OVERLAYMASK);
        if (childrenDiffer)
            shellItem->SetChildren(entry->m_hasChildren);
        if (hasImages)
            shellItem->SetImages(image, selectedImage);
    }
    if (!hasStateImage)
        shellItem->SetState(0, TVIS_STATEIMAGEMASK);
    if (entry->m_listed && shellItem->Data()) {
        shellItem->Data()->m_modifiedLooked = true;
        shellItem->Data()->m_modified = entry->m_modified;
    }
}

int qvFileExplorerShellTreeUtils_c::ExpandItem(QTreeWidgetItem* item, int action, bool controlExpands)
{
    kestWaitCursor wait;
    if (!item)
        return 0;
    if (action == TVE_EXPAND && !IsItemExpanded(item)) {
        m_levelAnswer = ShellLook::Answer::Answered;
        const kestHeldTreeItem held(item, GetTree());
        const std::weak_ptr<const void> alive = Life();
        // A volume whose look was given up is looked at first: whether it
        // answers decides its mark, and whether it is listed.
        const QString root = GetShellItemPath(item, false);
        if (!root.isEmpty() && ShellNamespace::VolumeState(root) == ShellLook::RootState::NotLooked) {
            {
                const kestShellLookWait look(LookingAtText(root), GetTree() ? GetTree()->window() : nullptr, &held);
                ShellNamespace::LookAgainAtVolume(root);
            }
            if (alive.expired() || held.IsGone())
                return 0;
            ShowVolumeAnswering(item, root);
            if (!ShellNamespace::VolumeAnswers(root))
                return 0;
        }
        // An entry its listing told no kind of is looked at first: what it
        // is decides whether there is a level to open.
        const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
        if (shellItem && shellItem->Data() && shellItem->Data()->m_kindUnknown &&
            !LookAtItemOfUnknownKind(item))
            return 0;
        if (item->childCount() > 0)
            RefreshLevel(item, true);
        else
            FillChildren(item);
        // A folder that did not answer, or whose look the user gave up, stays
        // closed; one that the wait's events took away, or this object with
        // it, is left alone.
        if (alive.expired() || held.IsGone() || m_levelAnswer != ShellLook::Answer::Answered)
            return 0;
        if (!controlExpands)
            item->setExpanded(true);
    }
    return 1;
}

void qvFileExplorerShellTreeUtils_c::OnItemExpandingNotify(const qvTreeViewNotify& notify, long* result)
{
    // As the tree control's notification answers: nonzero keeps the item closed.
    const int expanded = notify.action == TVE_EXPAND ? ExpandItem(notify.itemNew, TVE_EXPAND, true) : 1;
    if (result)
        *result = expanded ? 0 : 1;
}

bool qvFileExplorerShellTreeUtils_c::IsUnreadDrive(int driveType, const QString& root)
{
    return driveType == DRIVE_REMOVABLE || driveType == DRIVE_REMOTE || driveType == DRIVE_CDROM ||
           (driveType != -1 && !ShellNamespace::VolumeAnswers(root));
}

QString qvFileExplorerShellTreeUtils_c::LookingAtText(const QString& path)
{
    return path.isEmpty() ? CKestServerAdminApp::LoadString(kLookingAtVolumesString)
                          : CKestServerAdminApp::LoadString(kLookingAtFolderString).arg(path);
}

void qvFileExplorerShellTreeUtils_c::ShowAnswering(QTreeWidgetItem* item, ShellLook::Answer answer)
{
    if (!item || answer == ShellLook::Answer::GivenUp)
        return;
    if (answer == ShellLook::Answer::Answered)
        unmark(item);
    else
        mark(item, markOf(answer));
}

void qvFileExplorerShellTreeUtils_c::ShowEntryAnswering(QTreeWidgetItem* item, ShellLook::EntryAnswer answer,
                                                        bool kindKnown)
{
    if (!item)
        return;
    switch (answer) {
    case ShellLook::EntryAnswer::Answered:
        unmark(item);
        break;
    case ShellLook::EntryAnswer::NotAnswering:
        mark(item, kNotAnsweringString);
        break;
    case ShellLook::EntryAnswer::NotAsked:
        if (!kindKnown)
            mark(item, kNotLookedAtString);
        break;
    }
}

bool qvFileExplorerShellTreeUtils_c::LookAtItemOfUnknownKind(QTreeWidgetItem* item)
{
    const Pidl pidl = GetItemPidl(item);
    const QString path = ShellNamespace::PathFromIDList(pidl);
    ShellChild looked;
    ShellLook::Answer answer = ShellLook::Answer::Answered;
    const kestHeldTreeItem held(item, GetTree());
    const std::weak_ptr<const void> alive = Life();
    const quint32 attributes = LookAtWaiting(pidl, path, &held, &looked, &answer);
    if (alive.expired())
        return false;
    m_levelAnswer = held.IsGone() ? ShellLook::Answer::GivenUp : answer;
    ShowAnswering(held.Get(), m_levelAnswer);
    // Gone meanwhile, it is left for the level's next listing to take away.
    if (m_levelAnswer != ShellLook::Answer::Answered || attributes == 0)
        return false;
    const bool folder = attributes & SFGAO_FOLDER;
    // Where files are not shown (a folder picker), one found a file goes
    // once the expansion that looked at it is over: its callers still hold it.
    if (!folder && !(m_options & ShowFiles) && GetTree()) {
        QMetaObject::invokeMethod(
            GetTree(), [found = kestHeldTreeItem(item, GetTree())] { delete found.Get(); }, Qt::QueuedConnection);
        return false;
    }
    if (!RebuildShellItem(item, looked))
        return false;
    if (QTreeWidgetItem* parent = item->parent())
        SortChildren(parent);
    return folder;
}

void qvFileExplorerShellTreeUtils_c::ShowVolumeAnswering(QTreeWidgetItem* item, const QString& root)
{
    if (!item)
        return;
    switch (ShellNamespace::VolumeState(root)) {
    case ShellLook::RootState::NotAnswering:
        mark(item, kNotAnsweringString);
        break;
    case ShellLook::RootState::NotLooked:
        mark(item, kNotLookedAtString);
        break;
    default:
        unmark(item);
        break;
    }
}

void qvFileExplorerShellTreeUtils_c::OnItemExpandedNotify(const qvTreeViewNotify& notify, long* result)
{
    if (notify.itemNew && !IsItemExpanded(notify.itemNew))
        ExpandItem(notify.itemNew, TVE_COLLAPSE, true);
    if (result)
        *result = 0;
}

int qvFileExplorerShellTreeUtils_c::CompareItems(const qvFileExplorerShellUtilsItemData_c* first,
                                                 const qvFileExplorerShellUtilsItemData_c* second, long)
{
    if (!first || !second || first->m_pidl.isNull() || second->m_pidl.isNull())
        return 0;
    const ShellFolder desktop(ShellNamespace::SpecialFolderLocation(CSIDL_DESKTOP));
    const int order = desktop.CompareIDs(first->m_pidl, second->m_pidl);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void qvFileExplorerShellTreeUtils_c::SortChildren(QTreeWidgetItem* item)
{
    // The tree keeps expanded and selected children where they are while it sorts.
    item->sortChildren(0, Qt::AscendingOrder);
}

bool qvFileExplorerShellTreeUtils_c::GetPathNames(Pidl& pidl, QStringList* names)
{
    while (!pidl.isNull() && !IsSpecialFolder(CSIDL_DESKTOP, pidl)) {
        names->append(ShellNamespace::DisplayName(pidl));
        if (!PidlRemoveLast(pidl))
            break;
    }
    return !names->isEmpty();
}

void qvFileExplorerShellTreeUtils_c::FetchVirtualItem(QTreeWidgetItem*)
{
    // Every item of this namespace that has no path on disk is a folder of
    // the shell's own (Computer, Network, Trash): there is no file behind it
    // to fetch before it is used.
}
