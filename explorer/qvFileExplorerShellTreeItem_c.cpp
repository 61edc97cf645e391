#include "explorer/qvFileExplorerShellTreeItem_c.h"

#include "explorer/qvFileExplorerShellTreeUtils_c.h"

qvFileExplorerShellTreeItem_c::qvFileExplorerShellTreeItem_c(qvShellTreeItemDesc&& desc)
    : QTreeWidgetItem(UserType)
{
    m_data = std::move(desc.param);
    setText(0, desc.text);
    SetChildren(desc.children);
    SetImages(desc.image, desc.selectedImage);
    if (desc.mask & TVIF_STATE)
        SetState(desc.state, desc.stateMask);
}

qvFileExplorerShellTreeItem_c* qvFileExplorerShellTreeItem_c::From(QTreeWidgetItem* item)
{
    return item && item->type() == UserType ? static_cast<qvFileExplorerShellTreeItem_c*>(item) : nullptr;
}

void qvFileExplorerShellTreeItem_c::SetChildren(int children)
{
    m_children = children;
    setChildIndicatorPolicy(children ? ShowIndicator : DontShowIndicatorWhenChildless);
}

void qvFileExplorerShellTreeItem_c::SetImages(int image, int selectedImage)
{
    m_image = image;
    m_selectedImage = selectedImage;
}

const ShellSortKey* qvFileExplorerShellTreeItem_c::SortKey() const
{
    // A kept key is answered first: a sort asks for it at every comparison,
    // and an item's list never changes without its data (and key) going.
    if (m_sortKey)
        return &*m_sortKey;
    if (!m_data || m_data->m_pidl.isNull())
        return nullptr;
    m_sortKey = ShellNamespace::SortKeyOf(m_data->m_pidl);
    return &*m_sortKey;
}

bool qvFileExplorerShellTreeItem_c::operator<(const QTreeWidgetItem& other) const
{
    if (other.type() != UserType)
        return QTreeWidgetItem::operator<(other);
    const auto* shellOther = static_cast<const qvFileExplorerShellTreeItem_c*>(&other);
    // A sort asks at every comparison: kept keys are answered on the spot.
    const ShellSortKey* mine = m_sortKey ? &*m_sortKey : SortKey();
    const ShellSortKey* theirs = shellOther->m_sortKey ? &*shellOther->m_sortKey : shellOther->SortKey();
    // Siblings have lists of one length; anything else takes the long way.
    if (mine && theirs && mine->depth == theirs->depth)
        return ShellNamespace::CompareSortKeys(*mine, *theirs) < 0;
    return qvFileExplorerShellTreeUtils_c::CompareItems(m_data.get(), shellOther->m_data.get(), 0) < 0;
}
