// The bulk load's name index under churn: names that share slots, removed in
// a scattered order, must stay findable, and removed text is reclaimed
// without losing a name.

#include "operations/kestNameRowIndex.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(NameRowIndexTest, NamesStayFindableThroughRemovalsAndReuse)
{
    constexpr int kNames = 3000;
    QStringList names;
    for (int i = 0; i < kNames; ++i)
        names.append(QStringLiteral("Bracket %1.TVRPRT").arg(i));
    kestNameRowIndex index;
    for (int i = 0; i < kNames; ++i)
        index.Insert(names[i], i + 1);
    // A name added again keeps one entry and takes the newer row.
    index.Insert(QStringLiteral("bracket 7.tvrprt"), 99999);
    EXPECT_EQ(index.Count(), kNames);

    // Every third name goes, in a scattered order, enough to reclaim text.
    QList<bool> removed(kNames, false);
    for (int k = 0; k < kNames; ++k) {
        const int i = (k * 7919) % kNames;
        if (i % 3 == 0) {
            index.Remove(names[i].toUpper());
            removed[i] = true;
        }
    }
    index.Remove(QStringLiteral("never added.tvrprt"));
    EXPECT_EQ(index.Count(), kNames - kNames / 3);
    for (int i = 0; i < kNames; ++i) {
        int row = 0;
        EXPECT_EQ(index.Find(names[i], row), !removed[i]) << i;
        if (!removed[i]) {
            EXPECT_EQ(row, i == 7 ? 99999 : i + 1) << i;
        }
    }

    // Names beyond ASCII match in any case too.
    int row = 0;
    index.Insert(QStringLiteral("ÄRGER ÖL.TVRPRT"), 7);
    EXPECT_TRUE(index.Find(QStringLiteral("ärger öl.tvrprt"), row));
    EXPECT_EQ(row, 7);
    EXPECT_FALSE(index.Find(QStringLiteral("arger ol.tvrprt"), row));

    // A removed name can come back; Clear forgets every name.
    index.Insert(names[3], 5);
    EXPECT_TRUE(index.Find(names[3], row));
    EXPECT_EQ(row, 5);
    index.Clear();
    EXPECT_FALSE(index.Find(names[1], row));
    EXPECT_EQ(index.Count(), 0);
}
