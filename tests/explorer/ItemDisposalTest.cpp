/*
 * Checks when kestItemDisposal deletes a level of tree items, and on which thread. Every item is a
 * CountedItem, whose destructor counts itself in a shared Deletions and also counts itself when it
 * runs off the test's thread. A level smaller than kAsideFrom, or one holding an icon or font
 * anywhere (even on a child), must be deleted during Dispose on the calling thread. A large plain
 * level, with its children, only has to be gone by the time the disposal object is destroyed.
 */
#include "explorer/kestItemDisposal.h"
#include "explorer/qvFileExplorerShellTreeItem_c.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Counts its deletions, and those made on another thread than the test's.
struct Deletions
{
    std::atomic<int> all{0};
    std::atomic<int> elsewhere{0};
    // This records the id of the thread that builds the counter, which here is the test's own
    // thread.
    std::thread::id window = std::this_thread::get_id();
};

class CountedItem : public qvFileExplorerShellTreeItem_c
{
public:
    explicit CountedItem(Deletions* deletions)
        : qvFileExplorerShellTreeItem_c(qvShellTreeItemDesc()), m_deletions(deletions)
    {
    }
    ~CountedItem() override
    {
        ++m_deletions->all;
        if (std::this_thread::get_id() != m_deletions->window)
            ++m_deletions->elsewhere;
    }

private:
    Deletions* m_deletions;
};

QList<QTreeWidgetItem*> level(qsizetype size, Deletions* deletions)
{
    QList<QTreeWidgetItem*> items;
    for (qsizetype i = 0; i < size; ++i)
        items << new CountedItem(deletions);
    return items;
}

TEST(ItemDisposalTest, ALevelHoldingAnIconOrFontOrASmallLevelGoesOnTheSpotOnTheWindowsThread)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    const struct
    {
        const char* name;
        qsizetype size;
        int role;
        QVariant value;
    } cases[] = {
        {"icon", kestItemDisposal::kAsideFrom, Qt::DecorationRole, QIcon(pixmap)},
        {"font", kestItemDisposal::kAsideFrom, Qt::FontRole, QFont()},
        {"small", kestItemDisposal::kAsideFrom - 1, -1, QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Deletions deletions;
        kestItemDisposal disposal;
        QList<QTreeWidgetItem*> items = level(c.size, &deletions);
        if (c.role >= 0) {
            // A resource given to one item's child holds back the whole level.
            auto* child = new CountedItem(&deletions);
            child->setData(0, c.role, c.value);
            // The resource is put on a child of the middle item, so it sits one level below the
            // list handed to Dispose.
            items[c.size / 2]->addChild(child);
        }
        // For example, the icon case has kAsideFrom items plus the one child, so it expects
        // kAsideFrom + 1 deletions.
        const int expected = int(c.size) + (c.role >= 0 ? 1 : 0);
        disposal.Dispose(items);
        // All deletions must have happened before Dispose returns, and none of them off the test's
        // thread.
        EXPECT_EQ(deletions.all, expected);
        EXPECT_EQ(deletions.elsewhere, 0);
    }
}

TEST(ItemDisposalTest, ALargePlainLevelIsGoneWithItsChildrenOnceTheDisposalIs)
{
    Deletions deletions;
    {
        kestItemDisposal disposal;
        for (int round = 0; round < 3; ++round) {
            QList<QTreeWidgetItem*> items = level(kestItemDisposal::kAsideFrom, &deletions);
            items.first()->addChild(new CountedItem(&deletions));
            disposal.Dispose(items);
        }
    }
    // The count is only read after the disposal's scope has closed. It expects three rounds of
    // kAsideFrom items plus one child each, and it does not check which thread deleted them.
    EXPECT_EQ(deletions.all, 3 * (kestItemDisposal::kAsideFrom + 1));
}

} // namespace
