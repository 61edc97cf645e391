#include "explorer/qvFileExplorerShellTreeItem_c.h"

#include "explorer/qvFileExplorerShellTreeUtils_c.h"

#include <algorithm>
#include <vector>

qvFileExplorerShellTreeItem_c::qvFileExplorerShellTreeItem_c(qvShellTreeItemDesc&& desc)
    : QTreeWidgetItem(UserType)
{
    Rebuild(std::move(desc));
}

void qvFileExplorerShellTreeItem_c::Rebuild(qvShellTreeItemDesc&& desc)
{
    SetData(std::move(desc.param));
    setText(0, desc.text);
    SetChildren(desc.children);
    SetImages(desc.image, desc.selectedImage);
    m_state = 0;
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

void qvFileExplorerShellTreeItem_c::setData(int column, int role, const QVariant& value)
{
    if (role == Qt::DecorationRole || role == Qt::FontRole || role == Qt::BackgroundRole ||
        role == Qt::ForegroundRole)
        m_windowResources = m_windowResources || value.isValid();
    QTreeWidgetItem::setData(column, role, value);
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

void qvFileExplorerShellTreeItem_c::SortSiblings(QList<QTreeWidgetItem*>& items)
{
    // An item's place among its siblings is mostly decided by the first
    // characters of its collation: they are copied next to the item into one
    // array, which a large level is sorted through, and an item itself is
    // read only where two begin alike. The order is operator<'s, kept stable.
    struct Entry
    {
        quint64 head[3] = {};
        bool hasHead = false;
        int depth = 0;
        int rank = 0;
        QTreeWidgetItem* item = nullptr;
    };
    std::vector<Entry> entries(size_t(items.size()));
    ShellSortHead head;
    for (qsizetype i = 0; i < items.size(); ++i) {
        Entry& entry = entries[size_t(i)];
        entry.item = items[i];
        const qvFileExplorerShellTreeItem_c* shell = From(items[i]);
        if (!shell)
            continue;
        // A name of plain letters gives its head without its whole key,
        // which is then worked out only where two heads tie.
        const char16_t* units = nullptr;
        qsizetype size = 0;
        if (!shell->m_sortKey && shell->m_data && !shell->m_data->m_pidl.isNull() &&
            ShellNamespace::SortHeadOf(shell->m_data->m_pidl, &head)) {
            entry.depth = head.depth;
            entry.rank = head.rank;
            units = head.units;
            size = head.size;
        } else {
            const ShellSortKey* key = shell->SortKey();
            if (!key || !key->collated)
                continue;
            entry.depth = key->depth;
            entry.rank = key->rank;
            units = reinterpret_cast<const char16_t*>(key->collation.constData());
            size = qMin(key->collation.size(), ShellSortHead::kUnits);
        }
        entry.hasHead = true;
        // Four characters to a number, the first highest: numbers then
        // order as the characters do, and a shorter text's zeros come first.
        for (qsizetype u = 0; u < size; ++u)
            entry.head[u / 4] |= quint64(units[u]) << (48 - 16 * (u % 4));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.hasHead && b.hasHead && a.depth == b.depth && a.rank == b.rank)
            for (int i = 0; i < 3; ++i)
                if (a.head[i] != b.head[i])
                    return a.head[i] < b.head[i];
        return *a.item < *b.item;
    });
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = entries[size_t(i)].item;
}
