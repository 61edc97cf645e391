/*
 * Tests kestListBox's horizontal-extent bookkeeping. Each item's measured width plus 6 pixels is
 * kept in ItemWidths, in item order. The extent is the largest of these, updated on insert and
 * delete and fed into the horizontal scroll bar's range. Also covered are indices refused with
 * LB_ERR, the m_bSuspended flag that stops width tracking, and tab stops given in dialog units
 * that change how tabbed text is measured.
 */
#include "app/controls/kestListBox.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Two strings whose rendered widths the first test asserts to differ, so the choice of the widest
// item can be observed.
const QString kShort = QStringLiteral("short");
const QString kLong = QStringLiteral("a much longer line of the bulk-load log");

} // namespace

TEST(ListBoxTest, ExtentIsTheWidestItemPlusPaddingAndShrinksWhenItIsDeleted)
{
    kestListBox box;
    const int shortWidth = box.fontMetrics().horizontalAdvance(kShort);
    const int longWidth = box.fontMetrics().horizontalAdvance(kLong);
    ASSERT_LT(shortWidth, longWidth);

    // AddString returns the new index, and inserting at 0 puts the long item first, so ItemWidths
    // lists the long width and then the short one.
    EXPECT_EQ(box.AddString(kShort), 0);
    EXPECT_EQ(box.InsertString(0, kLong), 0);
    EXPECT_EQ(box.GetHorizontalExtent(), longWidth + 6);
    EXPECT_EQ(box.ItemWidths(), (QList<int>{longWidth + 6, shortWidth + 6}));

    // DeleteString returns the remaining count. Removing the long item drops the extent to the
    // short width, and removing the last item makes it 0.
    EXPECT_EQ(box.DeleteString(0), 1);
    EXPECT_EQ(box.GetHorizontalExtent(), shortWidth + 6);
    EXPECT_EQ(box.DeleteString(0), 0);
    EXPECT_EQ(box.GetHorizontalExtent(), 0);
}

TEST(ListBoxTest, ScrollBarReachesExactlyTheHiddenPartOfTheWidestItem)
{
    kestListBox box;
    // At 60 pixels the box is narrower than the long line, so the scroll bar maximum is the extent
    // minus the viewport width, clamped at 0 once nothing is hidden.
    box.resize(60, 100);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.AddString(kLong);
    const int visible = box.viewport()->width();
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), std::max(0, box.GetHorizontalExtent() - visible));
    box.DeleteString(0);
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);
}

TEST(ListBoxTest, BadIndicesAreRefusedAndChangeNothing)
{
    kestListBox box;
    box.AddString(kShort);
    // Valid insert positions are 0 through the count, plus -1 to append. Delete accepts only
    // existing indices.
    EXPECT_EQ(box.InsertString(5, kLong), LB_ERR);
    EXPECT_EQ(box.InsertString(-2, kLong), LB_ERR);
    EXPECT_EQ(box.DeleteString(1), LB_ERR);
    EXPECT_EQ(box.DeleteString(-1), LB_ERR);
    EXPECT_EQ(box.GetCount(), 1);
    EXPECT_EQ(box.ItemWidths().size(), 1);
    EXPECT_EQ(box.InsertString(-1, kLong), 1) << "-1 appends";
}

TEST(ListBoxTest, SuspendedBoxKeepsNoWidthsAndLeavesItsExtent)
{
    kestListBox box;
    box.AddString(kShort);
    const int extent = box.GetHorizontalExtent();
    // While suspended, items change but widths and extent do not. After the add and the delete the
    // box holds the long item, while ItemWidths still holds only the short width.
    box.m_bSuspended = true;
    box.AddString(kLong);
    box.DeleteString(0);
    EXPECT_EQ(box.GetHorizontalExtent(), extent);
    EXPECT_EQ(box.ItemWidths().size(), 1);
    // Back from suspension the shorter width list is never read past its end.
    box.m_bSuspended = false;
    // Deleting index 0 removes both the long item and the one stale width, so the reinsert is
    // measured afresh.
    EXPECT_EQ(box.DeleteString(0), 0);
    EXPECT_EQ(box.InsertString(0, kShort), 0);
    EXPECT_EQ(box.GetHorizontalExtent(), box.fontMetrics().horizontalAdvance(kShort) + 6);
}

TEST(ListBoxTest, TabStopsAreConvertedFromDialogUnitsAndMeasureTabbedText)
{
    kestListBox box;
    box.SetUseTabStops(true);
    const int average = box.AverageCharWidth();
    const QString tabbed = QStringLiteral("ab\tcd");
    const int ab = box.fontMetrics().horizontalAdvance(QStringLiteral("ab"));
    const int cd = box.fontMetrics().horizontalAdvance(QStringLiteral("cd"));

    // The first item sets a stop of 2 dialog units and is measured once.
    box.AddString(tabbed);
    // Dialog units convert as (average char width × units + 2) / 4. For example, an average of 6
    // gives (12 + 2) / 4 = 3 pixels for the default 2-unit stop.
    const int step = (average * 2 + 2) / 4;
    ASSERT_EQ(box.TabStops(), QList<int>{step});
    ASSERT_GT(step, 0);
    // With repeating stops, the tab after "ab" jumps to the next multiple of step past ab's width.
    // For example, ab = 13 and step = 3 gives (13 / 3 + 1) × 3 = 15, then cd's width and 6 padding
    // are added.
    EXPECT_EQ(box.ItemWidths(), QList<int>{(ab / step + 1) * step + cd + 6});

    // New stops measure every item again.
    ASSERT_TRUE(box.SetTabStops({100}));
    // A single explicit stop of 100 units, asserted to lie past "ab", places cd at the stop
    // itself, and every stored width is recomputed.
    const int stop = (average * 100 + 2) / 4;
    ASSERT_GT(stop, ab);
    EXPECT_EQ(box.ItemWidths(), QList<int>{stop + cd + 6});
    EXPECT_EQ(box.GetHorizontalExtent(), stop + cd + 6);

    // A box that does not expand tabs takes no stops and measures plain text.
    kestListBox plain;
    // Without SetUseTabStops(true), SetTabStops returns false and the tab is measured as an
    // ordinary character.
    EXPECT_FALSE(plain.SetTabStops({100}));
    plain.AddString(tabbed);
    EXPECT_EQ(plain.ItemWidths(), QList<int>{plain.fontMetrics().horizontalAdvance(tabbed) + 6});
}
