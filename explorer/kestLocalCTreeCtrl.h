#pragma once
// The tree window of the local file explorer: the computer's folders and
// files beside the vault. It does no shell or file work itself: it forwards
// every key, mouse action, menu command and expansion to its commands
// object, is the drag source for single files and carries a drop target.

#include "explorer/kestLocalCTreeCtrlDropTarget.h"

#include <QPersistentModelIndex>
#include <QTreeWidget>

#include <functional>
#include <memory>

class QMimeData;
class kestLocalServerAdminTreeCmds;

class kestLocalCTreeCtrl : public QTreeWidget
{
public:
    explicit kestLocalCTreeCtrl(QWidget* parent = nullptr);
    ~kestLocalCTreeCtrl() override;

    // Puts a new tree where the placeholder stands in its parent's layout,
    // as control 1291, and deletes the placeholder. The owner calls Initialize.
    static kestLocalCTreeCtrl* ReplacePlaceholder(QWidget* placeholder);

    // Called by the owner once the window exists: commands, images, the
    // initial fill and the drop target.
    void Initialize();
    // Before Initialize: the tree shows the desktop's folders alone (the
    // folder browser's tree), with its looks and waits, and offers no
    // file commands, menu, drag, drop or preview.
    void SetFoldersOnly(bool foldersOnly) { m_bFoldersOnly = foldersOnly; }
    bool IsFoldersOnly() const { return m_bFoldersOnly; }
    // Frees every item's data before the window goes.
    void DestroyWindow();
    kestLocalServerAdminTreeCmds* GetCommands() const { return m_pCommands.get(); }
    // Opens an item's level through its look and its wait, from outside the
    // view's own expansion (which the tree answers with a queued open):
    // false when it stayed closed (its look did not answer or was given
    // up) or went away. The wait runs the window's events, which may take
    // the tree away: a caller holds what it uses after.
    bool OpenItem(QTreeWidgetItem* item);

    // The key handler: true when the key was handled.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A menu command by its id.
    void OnCommand(int command);
    // Starts a drag of a file item; false when none starts.
    bool BeginDrag(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers);
    // Runs a drag; tests replace it, as a real drag waits for the mouse.
    using DragRunner = std::function<void(QWidget* source, QMimeData* data)>;
    static void SetDragRunner(DragRunner runner);

    // The item shown as the drop's target, or none.
    void SetDropHighlight(QTreeWidgetItem* item);
    QTreeWidgetItem* GetDropHighlight() const;
    kestLocalCTreeCtrlDropTarget& DropTarget() { return m_dropTarget; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onItemExpanded(QTreeWidgetItem* item);
    void onItemCollapsed(QTreeWidgetItem* item);
    void tellExpanded(QTreeWidgetItem* item);
    void onCurrentItemChanged(QTreeWidgetItem* current);

    kestLocalCTreeCtrlDropTarget m_dropTarget;
    std::unique_ptr<kestLocalServerAdminTreeCmds> m_pCommands;
    int m_nContext = 0;
    bool m_bFoldersOnly = false;
    QPersistentModelIndex m_dropHighlight;
};
