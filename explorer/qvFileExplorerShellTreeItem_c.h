#pragma once
// A tree item of the local tree: it owns its item data, so the data goes
// when the tree deletes the item, and keeps the item's children button,
// state bits (overlay, state image, cut look) and image numbers.

#include "explorer/qvFileExplorerShellUtilsItemData_c.h"
#include "platform/ShellNamespace.h"

#include <QTreeWidgetItem>

#include <memory>
#include <optional>

// Tree item state bits.
constexpr quint32 TVIS_CUT = 0x04;
constexpr quint32 TVIS_OVERLAYMASK = 0x0F00;
constexpr quint32 TVIS_STATEIMAGEMASK = 0xF000;

// What a tree item description sets.
constexpr quint32 TVIF_TEXT = 0x01;
constexpr quint32 TVIF_IMAGE = 0x02;
constexpr quint32 TVIF_PARAM = 0x04;
constexpr quint32 TVIF_STATE = 0x08;
constexpr quint32 TVIF_SELECTEDIMAGE = 0x20;
constexpr quint32 TVIF_CHILDREN = 0x40;

// A tree item being built: what the item will show and the data it will own.
struct qvShellTreeItemDesc
{
    quint32 mask = 0;
    QString text;
    int image = 0;
    int selectedImage = 0;
    int children = 0;
    quint32 state = 0;
    quint32 stateMask = 0;
    std::unique_ptr<qvFileExplorerShellUtilsItemData_c> param;
};

class qvFileExplorerShellTreeItem_c : public QTreeWidgetItem
{
public:
    explicit qvFileExplorerShellTreeItem_c(qvShellTreeItemDesc&& desc);
    // The item stands for what `desc` describes from now on, in its place
    // (its row, selection and children kept): an entry whose kind a look
    // told only later.
    void Rebuild(qvShellTreeItemDesc&& desc);

    // The item of a tree as a shell item; null for items of another kind.
    static qvFileExplorerShellTreeItem_c* From(QTreeWidgetItem* item);

    qvFileExplorerShellUtilsItemData_c* Data() const { return m_data.get(); }
    void SetData(std::unique_ptr<qvFileExplorerShellUtilsItemData_c> data)
    {
        m_data = std::move(data);
        m_sortKey.reset();
        m_levelKey.reset();
    }

    // The item's key in a snapshot of its level, as worked out under the
    // namespace's layout `generation`; null when none is kept for it.
    const QString* LevelKey(quint64 generation) const
    {
        return m_levelKey && m_levelKey->generation == generation ? &m_levelKey->key : nullptr;
    }
    void KeepLevelKey(quint64 generation, const QString& key) const
    {
        m_levelKey = LevelKeyKept{generation, key};
    }

    int Children() const { return m_children; }
    void SetChildren(int children);
    quint32 State() const { return m_state; }
    void SetState(quint32 state, quint32 mask) { m_state = (m_state & ~mask) | (state & mask); }
    int Image() const { return m_image; }
    int SelectedImage() const { return m_selectedImage; }
    void SetImages(int image, int selectedImage);

    // Siblings sort in the shell's order of their identifier lists.
    bool operator<(const QTreeWidgetItem& other) const override;
    void setData(int column, int role, const QVariant& value) override;
    // Whether the item was ever given an icon, font or brush: what it then
    // holds may belong to the window's thread, and only that thread may
    // delete it.
    bool HoldsWindowResources() const { return m_windowResources; }
    // Puts items of one level into that order, stably, as a sort of the
    // level in the tree would.
    static void SortSiblings(QList<QTreeWidgetItem*>& items);

private:
    // Taken from the item's list on the first comparison; a sort then costs
    // no more splitting and folding of names.
    const ShellSortKey* SortKey() const;

    std::unique_ptr<qvFileExplorerShellUtilsItemData_c> m_data;
    mutable std::optional<ShellSortKey> m_sortKey;
    struct LevelKeyKept
    {
        quint64 generation = 0;
        QString key;
    };
    mutable std::optional<LevelKeyKept> m_levelKey;
    int m_children = 0;
    quint32 m_state = 0;
    int m_image = 0;
    int m_selectedImage = 0;
    bool m_windowResources = false;
};
