#pragma once
// A tree whose levels are filled slowly (over the network): while a level is
// filled, a wait item under it shows a turning animation. The filling itself
// runs on a worker thread with a time limit; the window's thread draws the
// frames and inserts what the worker found, so no widget is touched off it.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

class CWaitTreeCtrl
{
public:
    static constexpr int kFrameCount = 15;
    static constexpr int kFrameMs = 125;
    static constexpr int kDefaultTimeLimitMs = 10000;

    CWaitTreeCtrl() = default;
    virtual ~CWaitTreeCtrl() = default;
    CWaitTreeCtrl(const CWaitTreeCtrl&) = delete;
    CWaitTreeCtrl& operator=(const CWaitTreeCtrl&) = delete;

    // Takes over a tree of a dialog's template.
    void SubclassWindow(QTreeWidget* tree);
    QTreeWidget* GetTree() const { return m_tree; }

    virtual void PreSubclassWindow();
    // The next frame of the animation on the wait item.
    virtual void DrawWaitFrame();
    // Fills the level below the item (the top level for none); 1 when done.
    virtual int PopulateItem(QTreeWidgetItem* item) = 0;

    void InsertWaitItem(QTreeWidgetItem* item);
    void RunPopulate(QTreeWidgetItem* item);

    // Runs the work on a worker while the animation turns; false when the
    // time limit passed first (the work's results are then not to be used).
    bool WaitFor(std::function<void()> work);
    int m_timeLimitMs = kDefaultTimeLimitMs;

    int GetFrame() const { return m_frame; }
    int GetFramesDrawn() const { return m_framesDrawn; }
    QTreeWidgetItem* GetWaitItem() const { return m_waitItem; }
    const QString& GetWaitText() const { return m_waitText; }

private:
    void onItemExpanded(QTreeWidgetItem* item);

    QPointer<QTreeWidget> m_tree;
    QList<QIcon> m_frames;
    int m_frame = 0;
    int m_framesDrawn = 0;
    QString m_waitText;
    QTreeWidgetItem* m_waitItem = nullptr;
    // The item whose level waits to be filled; the top level stands for itself.
    QTreeWidgetItem* m_populatedItem = nullptr;
    bool m_populatePending = false;
    bool m_populating = false;
    QTimer m_animation;
};
