#include "explorer/kestHeldTreeItem.h"

kestHeldTreeItem::kestHeldTreeItem(QTreeWidgetItem* item, QTreeWidget* tree)
    : kestHeldTreeItem(item, tree ? tree : (item ? item->treeWidget() : nullptr),
                       IndexOf(tree ? tree : (item ? item->treeWidget() : nullptr), item))
{
}

kestHeldTreeItem::kestHeldTreeItem(QTreeWidgetItem* item, QTreeWidget* tree, const QModelIndex& index)
    : m_item(item), m_tree(tree), m_index(index), m_inTree(tree != nullptr),
      m_loose(item && !item->treeWidget())
{
}

QTreeWidgetItem* kestHeldTreeItem::Get() const
{
    return IsGone() ? nullptr : m_item;
}

bool kestHeldTreeItem::IsGone() const
{
    if (m_loose)
        return false;
    if (m_inTree && !m_tree)
        return true;
    // The model drops the index of a row taken out, or of a level taken
    // out above it, or of every row at a reset, and keeps it on its item
    // through sorts and inserts.
    return m_item && (!m_index.isValid() || m_index.internalPointer() != m_item);
}

QModelIndex kestHeldTreeItem::IndexOf(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (!tree || !item)
        return QModelIndex();
    QTreeWidgetItem* parent = item->parent();
    const int row = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
    return tree->model()->index(row, 0, IndexOf(tree, parent));
}
