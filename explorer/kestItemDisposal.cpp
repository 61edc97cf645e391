#include "explorer/kestItemDisposal.h"

#include "explorer/qvFileExplorerShellTreeItem_c.h"

#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>

namespace {

void deleteAll(QList<QTreeWidgetItem*>& items)
{
    // Out of the tree the order no longer matters: going through memory in
    // order, a large level's items give their memory back without a cache
    // miss at each.
    std::sort(items.begin(), items.end(), std::less<>());
    qDeleteAll(items);
}

} // namespace

kestItemDisposal::~kestItemDisposal()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool kestItemDisposal::deletableAside(const QList<QTreeWidgetItem*>& items)
{
    // The local tree's own items hold memory alone (their texts and their
    // record) unless given an icon, font or brush. An item still in a tree
    // would tell its model on deletion.
    for (const QTreeWidgetItem* item : items)
        if (!item || item->parent())
            return false;
    std::vector<QTreeWidgetItem*> walk(items.cbegin(), items.cend());
    while (!walk.empty()) {
        QTreeWidgetItem* item = walk.back();
        walk.pop_back();
        const auto* shell = qvFileExplorerShellTreeItem_c::From(item);
        if (!shell || shell->HoldsWindowResources() || item->treeWidget())
            return false;
        for (int i = 0; i < item->childCount(); ++i)
            walk.push_back(item->child(i));
    }
    return true;
}

void kestItemDisposal::Dispose(QList<QTreeWidgetItem*> items)
{
    if (items.size() >= kAsideFrom && deletableAside(items)) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waitingItems + items.size() <= kMaxWaiting) {
            m_waitingItems += items.size();
            m_waiting.push_back(std::move(items));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
            m_wake.notify_one();
            return;
        }
    }
    deleteAll(items);
}

void kestItemDisposal::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        QList<QTreeWidgetItem*> items = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        const qsizetype count = items.size();
        lock.unlock();
        deleteAll(items);
        lock.lock();
        m_waitingItems -= count;
    }
}
