/*
 * Fills a tree's levels on demand. Expanding an item adds a wait item under it, then PopulateItem
 * runs while a timer steps that item's icon through frames cut from one image strip, and the wait
 * item is deleted afterwards. m_populatedItem and m_populatePending tie InsertWaitItem to
 * RunPopulate, so for a given item they must be called in that order. WaitFor runs work on a
 * worker thread inside a nested event loop, which ends when the worker finishes or the time limit
 * passes.
 */
#include "explorer/CWaitTreeCtrl.h"

#include "app/ResourceLibrary.h"
#include "platform/ResourceSet.h"

#include <QEventLoop>
#include <QPixmap>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr unsigned int kWaitTextId = 500;
constexpr char kWaitAnimation[] = "103.png";

} // namespace

void CWaitTreeCtrl::SubclassWindow(QTreeWidget* tree)
{
    m_tree = tree;
    if (!tree)
        return;
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree,
                     [this](QTreeWidgetItem* item) { onItemExpanded(item); });
    PreSubclassWindow();
}

void CWaitTreeCtrl::PreSubclassWindow()
{
    // Both come from the UI-utility set, whichever set is current.
    m_waitText = ResourceSet::LoadString(UiUtilResourceRoot(), kWaitTextId);
    const QString path =
        ResourceSet::Find(UiUtilResourceRoot(), QStringLiteral("cursors"), QLatin1String(kWaitAnimation));
    const QPixmap strip = path.isEmpty() ? QPixmap() : QPixmap(path);
    m_frames.clear();
    const int size = strip.height();
    // Frames are squares whose side is the strip's height. A 240×16 strip gives 15 frames, at x =
    // 0, 16, …, 224. A strip narrower than it is high gives none.
    for (int x = 0; size > 0 && x + size <= strip.width() && m_frames.size() < kFrameCount; x += size)
        m_frames << QIcon(strip.copy(x, 0, size, size));
    m_animation.setInterval(kFrameMs);
    QObject::connect(&m_animation, &QTimer::timeout, m_tree, [this] { DrawWaitFrame(); });
}

void CWaitTreeCtrl::DrawWaitFrame()
{
    // m_frame always cycles through 0..14, whatever number of frames loaded. The modulo below maps
    // it onto the loaded ones: with 10 frames, m_frame 12 shows frame 2.
    m_frame = (m_frame + 1) % kFrameCount;
    ++m_framesDrawn;
    if (m_waitItem && !m_frames.isEmpty())
        m_waitItem->setIcon(0, m_frames.at(m_frame % m_frames.size()));
}

void CWaitTreeCtrl::onItemExpanded(QTreeWidgetItem* item)
{
    InsertWaitItem(item);
    RunPopulate(item);
}

void CWaitTreeCtrl::InsertWaitItem(QTreeWidgetItem* item)
{
    // While PopulateItem runs, its event loop may deliver more expansions; those add no wait item
    // and start no nested fill.
    if (!m_tree || m_populating)
        return;
    const int children = item ? item->childCount() : m_tree->topLevelItemCount();
    // A level filled once is never filled again.
    if (children > 0) {
        m_populatePending = false;
        return;
    }
    m_populatedItem = item;
    m_populatePending = true;
    m_waitItem = new QTreeWidgetItem(QStringList(m_waitText));
    if (!m_frames.isEmpty())
        m_waitItem->setIcon(0, m_frames.first());
    if (item)
        item->addChild(m_waitItem);
    else
        m_tree->addTopLevelItem(m_waitItem);
}

void CWaitTreeCtrl::RunPopulate(QTreeWidgetItem* item)
{
    // Only the level that InsertWaitItem just marked gets filled; a level that already had
    // children cleared the flag there.
    if (!m_tree || !m_populatePending || item != m_populatedItem)
        return;
    m_populatePending = false;
    m_populating = true;
    m_tree->scrollToItem(m_waitItem);
    m_frame = 0;
    // QTimer timeouts arrive only through an event loop, so the frames turn only while
    // PopulateItem runs one, as WaitFor does.
    m_animation.start();
    PopulateItem(item);
    m_animation.stop();
    delete m_waitItem;
    m_waitItem = nullptr;
    m_populatedItem = nullptr;
    m_populating = false;
}

bool CWaitTreeCtrl::WaitFor(std::function<void()> work)
{
    // The worker wakes the waiting loop itself when it is done, so a quick
    // level costs no poll; a worker left behind at the time limit finds the
    // loop gone and wakes nobody.
    struct Handoff
    {
        std::mutex lock;
        QEventLoop* loop = nullptr;
        bool done = false;
    };
    // Shared ownership keeps the Handoff alive for a detached worker after WaitFor returns.
    auto handoff = std::make_shared<Handoff>();
    QEventLoop loop;
    {
        std::lock_guard guard(handoff->lock);
        handoff->loop = &loop;
    }
    std::thread worker([handoff, work = std::move(work)] {
        work();
        std::lock_guard guard(handoff->lock);
        handoff->done = true;
        if (handoff->loop)
            QMetaObject::invokeMethod(handoff->loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(m_timeLimitMs);
    bool done = false;
    {
        std::unique_lock guard(handoff->lock);
        done = handoff->done;
    }
    // Skips the nested loop when the work has already finished.
    if (!done)
        loop.exec();
    {
        std::lock_guard guard(handoff->lock);
        // Cleared under the lock, so a worker finishing late never posts to the destroyed loop.
        // done is read again because the worker may finish between the timeout and this lock.
        handoff->loop = nullptr;
        done = handoff->done;
    }
    if (done) {
        worker.join();
        return true;
    }
    // The network does not answer: the worker ends on its own and its
    // results, which only it still holds, are dropped.
    worker.detach();
    return false;
}
