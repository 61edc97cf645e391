#pragma once
// The local tree as a drop target: while something is dragged over it, it
// expands the item hovered long enough and scrolls near its edges; a file
// dropped from the vault goes to the hovered folder.

#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>

#include <functional>

class QMimeData;
class kestLocalCTreeCtrl;
class kestLocalServerAdminTreeCmds;

// Drop effects and the key state's Ctrl bit.
enum : int
{
    DROPEFFECT_NONE = 0,
    DROPEFFECT_COPY = 1,
    DROPEFFECT_MOVE = 2,
    DROPEFFECT_LINK = 4,
    MK_CONTROL = 0x0008,
};

class kestLocalCTreeCtrlDropTarget
{
public:
    // The answers of a drop: shown an error, done, dropped on itself.
    static constexpr int kDropReported = 1;
    static constexpr int kDropDone = 12300;
    static constexpr int kDropOnItself = 12301;
    // Successive moves over one item that expand it, the scroll margin and the scroll pace.
    static constexpr int kHoverExpandCount = 40;
    static constexpr int kScrollMargin = 6;
    static constexpr int kScrollPauseMs = 100;

    void Register(kestLocalCTreeCtrl* tree, kestLocalServerAdminTreeCmds* commands);

    int OnDragEnter(const QMimeData* data, int keyState, const QPoint& point);
    int OnDragOver(int keyState, const QPoint& point);
    void OnDragLeave();
    // Always a plain copy: the tree scrolls itself in OnDragOver.
    int OnDragScroll() { return DROPEFFECT_COPY; }
    int OnDropEx(const QMimeData* data, int defaultEffect, int allowedEffects, const QPoint& point);

    // Waits between scroll steps; tests replace it to watch the pace.
    std::function<void(int ms)> m_pause;
    // What the hover state holds now, for tests.
    static int HoverCount();

private:
    int fileDrop(const QStringList& files, int defaultEffect, quint32 fetched);

    kestLocalCTreeCtrl* m_pTree = nullptr;
    kestLocalServerAdminTreeCmds* m_pCommands = nullptr;
};
