#pragma once
// A tree item held across a wait that runs the window's events (a look at
// the disk keeps the windows painting): what those events do may take the
// item, or a level above it, out of the tree and delete it. The hold learns
// that from the tree's model, never from the item, and from then on gives
// no item.

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeWidget>

class kestHeldTreeItem
{
public:
    // An item of `tree` (its own tree where null); a null item holds the
    // tree's top level.
    explicit kestHeldTreeItem(QTreeWidgetItem* item, QTreeWidget* tree = nullptr);
    // The same, where the item's index in the model is at hand.
    kestHeldTreeItem(QTreeWidgetItem* item, QTreeWidget* tree, const QModelIndex& index);

    // The item while it stays in its tree; null once it or its tree is gone
    // (and for the top level).
    QTreeWidgetItem* Get() const;
    bool IsGone() const;

    // The model's index of an item, found by rows from the top.
    static QModelIndex IndexOf(QTreeWidget* tree, QTreeWidgetItem* item);

private:
    QTreeWidgetItem* m_item;
    QPointer<QTreeWidget> m_tree;
    QPersistentModelIndex m_index;
    bool m_inTree = false;
    // An item in no tree: nothing the events do in a tree takes it away.
    bool m_loose = false;
};
