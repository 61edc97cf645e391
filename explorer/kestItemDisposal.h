#pragma once
// Where a tree's items go once a level is taken out of its tree: a large
// level is deleted on a thread of its own, so the window goes on (to list
// the folder again, mostly) while the memory of a hundred thousand items is
// given back. Only items whose deletion gives back memory alone go there:
// the local tree's own items, out of every tree, showing no icon, font or
// brush. Anything else, and a level handed over while too many items still
// wait, is deleted on the spot.

#include <QList>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class QTreeWidgetItem;

class kestItemDisposal
{
public:
    kestItemDisposal() = default;
    // Returns once every item handed over is deleted.
    ~kestItemDisposal();
    kestItemDisposal(const kestItemDisposal&) = delete;
    kestItemDisposal& operator=(const kestItemDisposal&) = delete;

    // Deletes `items`, each taken out of its tree, with what they hold.
    void Dispose(QList<QTreeWidgetItem*> items);

    // Levels smaller than this are deleted on the spot: a thread's hand-over
    // would cost more than it saves.
    static constexpr qsizetype kAsideFrom = 2048;
    // At most this many items wait for the thread; beyond, the window
    // deletes them itself rather than let memory grow.
    static constexpr qsizetype kMaxWaiting = 1'000'000;

private:
    static bool deletableAside(const QList<QTreeWidgetItem*>& items);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<QList<QTreeWidgetItem*>> m_waiting;
    qsizetype m_waitingItems = 0;
    bool m_ending = false;
    std::thread m_thread;
};
