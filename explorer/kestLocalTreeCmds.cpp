/*
 * Shared layer for local trees. It turns file-time comparisons into state-image indexes, gives
 * zero or false defaults to the vault queries, and walks selected items in visible order. File
 * times are never read from disk here. They come from what a shell look stored on the item
 * (m_modified and m_modifiedLooked) or from a listed time passed in, so a volume that does not
 * answer cannot block the window. GetStateImage and GetStateFromFileTime work out states only when
 * the subclass shows state images and the user is logged in.
 */
#include "explorer/kestLocalTreeCmds.h"

#include "app/CKestServerAdminApp.h"
#include "app/PathUtils.h"
#include "explorer/qvFileExplorerShellTreeItem_c.h"
#include "model/kestPathNames.h"

#include <QDateTime>
#include <QTreeWidget>

namespace {

QTreeWidgetItem* nextVisible(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // itemBelow follows the visible order, so items inside collapsed branches are never reached by
    // the selection walks.
    return tree->itemBelow(item);
}

// The file's time as a look found it against the vault's: a file the look
// did not reach counts as newer than the vault's copy.
int compareLooked(const std::optional<qint64>& modified, qint64 time)
{
    // A missing time becomes a null QDateTime.
    return CKestServerAdminApp::CompareFileTime(modified ? QDateTime::fromSecsSinceEpoch(*modified) : QDateTime(),
                                                time, true);
}

} // namespace

kestLocalTreeCmds::kestLocalTreeCmds(QTreeWidget* tree) : uiFileExplorerKestCommonTreeCmds_c(tree)
{
    m_icons.SetOverlayMode(2);
}

int kestLocalTreeCmds::StateFromComparison(int comparison)
{
    // For example, comparison 3 (older) gives state 1, and 4 gives 5; values outside 0 to 4 pass
    // through unchanged.
    switch (comparison) {
    case 0:
        return 0;
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 5;
    default:
        return comparison;
    }
}

HRESULT kestLocalTreeCmds::ResolveShortcutLink(const QString& path, QString* target)
{
    QString resolved;
    // The target receives whatever was resolved, even when the call fails; a null target is
    // allowed.
    const HRESULT result = ResolveShortcut(path, resolved);
    if (target)
        *target = resolved;
    return result;
}

bool kestLocalTreeCmds::GetStateImage(const QString& path, quint32 attributes,
                                      const std::optional<qint64>* listedModified, int* index)
{
    if (!AreStateImagesShown() || !IsLoggedIn())
        return false;
    // An entry is known by what the look that found it told: it is not
    // looked at again, as it may be one that does not answer. One no look
    // told of shows no state until one does.
    if (path.isEmpty() || !listedModified || (attributes & Shell::SFGAO_FOLDER) || IsShortcutExtension(path))
        return false;
    // The looked time is compared with time 0, not with a vault time; the index pointer may be
    // null.
    if (index)
        *index = StateFromComparison(compareLooked(*listedModified, 0));
    return true;
}

void kestLocalTreeCmds::GetExtension(const QString& path, QString* extension)
{
    if (extension)
        *extension = ExtensionFromPath(path);
}

bool kestLocalTreeCmds::GetStateFromFileTime(QTreeWidgetItem* item, int* state)
{
    // When states are not shown, the answer is true with state 0; only a missing looked time gives
    // false.
    int found = 0;
    if (AreStateImagesShown() && IsLoggedIn()) {
        int comparison = 0;
        if (!CompareLookedFileTime(item, 0, &comparison))
            return false;
        found = StateFromComparison(comparison);
    }
    if (state)
        *state = found;
    return true;
}

bool kestLocalTreeCmds::CompareLookedFileTime(QTreeWidgetItem* item, qint64 time, int* comparison)
{
    // The file is not looked at from the window: a volume that does not
    // answer would hold it for good.
    const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    const qvFileExplorerShellUtilsItemData_c* data = shellItem ? shellItem->Data() : nullptr;
    // False when the item is not a shell item or no look recorded its time; the comparison is then
    // left untouched.
    if (!data || !data->m_modifiedLooked)
        return false;
    *comparison = compareLooked(data->m_modified, time);
    return true;
}

bool kestLocalTreeCmds::CanQueryVault()
{
    return IsLoggedIn();
}

int kestLocalTreeCmds::QueryValue1(const QString&)
{
    return 0;
}

int kestLocalTreeCmds::QueryImageFlag(const QString&)
{
    return 0;
}

int kestLocalTreeCmds::QueryBoldFlag(const QString&)
{
    return 0;
}

void kestLocalTreeCmds::ApplyItemValue1(QTreeWidgetItem*, int) {}

bool kestLocalTreeCmds::VaultFolderHasChildren()
{
    return false;
}

void kestLocalTreeCmds::UpdateStateFromFileTime(QTreeWidgetItem* item, qint64 time)
{
    if (!AreStateImagesShown())
        return;
    // A time of 0 or less skips the comparison and sets StateFromComparison(5), which is 5. A
    // positive time without a looked time leaves the image as it is.
    int state = 5;
    if (time > 0 && !CompareLookedFileTime(item, time, &state))
        return;
    SetStateImage(item, StateFromComparison(state));
}

int kestLocalTreeCmds::ClearSelection()
{
    QTreeWidget* tree = GetTree();
    // Deselecting while walking works because NextSelected moves on from the item just cleared,
    // but only visible items are reached.
    for (QTreeWidgetItem* item = FirstSelected(tree); item; item = NextSelected(tree, item))
        item->setSelected(false);
    return 0;
}

int kestLocalTreeCmds::CountSelected()
{
    QTreeWidget* tree = GetTree();
    int count = 0;
    for (QTreeWidgetItem* item = FirstSelected(tree); item; item = NextSelected(tree, item))
        ++count;
    return count;
}

bool kestLocalTreeCmds::IsShortcutExtension(const QString& path)
{
    return ::IsShortcutExtension(path);
}

QTreeWidgetItem* kestLocalTreeCmds::FirstSelected(QTreeWidget* tree)
{
    // An empty tree or a null tree has no selection.
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem* item = tree->topLevelItem(0);
    // The first top-level item is tested itself before the walk moves below it.
    return item->isSelected() ? item : NextSelected(tree, item);
}

QTreeWidgetItem* kestLocalTreeCmds::NextSelected(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // A null start item ends the walk at once.
    for (item = item ? nextVisible(tree, item) : nullptr; item; item = nextVisible(tree, item))
        if (item->isSelected())
            return item;
    return nullptr;
}
