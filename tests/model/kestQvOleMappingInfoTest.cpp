/*
 * Tests kestQvOleMappingInfo, a set of key to custom-property-name pairs. It writes a count, then
 * each pair as two texts, in ascending key order. Read replaces any earlier pairs. Lookups differ
 * in case handling: AddMapping and IsMapped ignore case, while LookupCustomPropName matches
 * exactly. Iteration goes through ResetIteration and GetNextMapping. Validate reports a property
 * mapped twice, and MorvanePropToCustPropMap::MergeFrom combines two maps.
 */
#include "model/kestQvOleMappingInfo.h"

#include "protocol/XMLStore.h"
#include "support/WireBytes.h"
#include "support/StreamFailure.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

namespace {

// Restarts the iteration first so the list always begins at the lowest key.
QList<QPair<QString, QString>> walk(kestQvOleMappingInfo& info)
{
    QList<QPair<QString, QString>> pairs;
    info.ResetIteration();
    QString key, value;
    while (info.GetNextMapping(key, value))
        pairs.append({key, value});
    return pairs;
}

} // namespace

// Pairs reach the stream in ascending key order, however they were added.
TEST(kestQvOleMappingInfo, WritesPairsInKeyOrderAndReadsThemBack)
{
    kestQvOleMappingInfo info;
    EXPECT_TRUE(info.AddMapping("Title", "Caption"));
    EXPECT_TRUE(info.AddMapping("Author", "Creator"));
    EXPECT_TRUE(info.AddMapping("Number", "PartNo"));
    const QByteArray expected = Le32(3) + Wstr("Author") + Wstr("Creator") + Wstr("Number") +
                                Wstr("PartNo") + Wstr("Title") + Wstr("Caption");
    // Comparing in hex makes a mismatch print readable bytes.
    EXPECT_EQ(WrittenBytes(info).toHex(), expected.toHex());

    kestQvOleMappingInfo back;
    back.AddMapping("Old", "x");
    auto store = ReadingStoreOver(expected);
    EXPECT_EQ(back.Read(*store), 1);
    EXPECT_EQ(WrittenBytes(back), expected);
    EXPECT_EQ(walk(back).first().first, "Author");
    // What was read is what the case-blind checks see, and nothing else.
    EXPECT_TRUE(back.IsMapped("TITLE"));
    EXPECT_FALSE(back.IsMapped("old"));
    // "number" matches the read key "Number" case-blind, so the add is refused.
    EXPECT_FALSE(back.AddMapping("number", "Other"));
    back.RemoveAll();
    EXPECT_FALSE(back.IsMapped("Title"));

    // A repeated key keeps the value read last.
    kestQvOleMappingInfo repeated;
    auto repeatedStore =
        ReadingStoreOver(Le32(2) + Wstr("K") + Wstr("1") + Wstr("K") + Wstr("2"));
    repeated.Read(*repeatedStore);
    QString value;
    EXPECT_TRUE(repeated.LookupCustomPropName("K", value));
    EXPECT_EQ(value, "2");
}

TEST(kestQvOleMappingInfo, EmptyRecordHasNothingToIterate)
{
    kestQvOleMappingInfo info;
    auto store = ReadingStoreOver(Le32(0));
    info.Read(*store);
    // An empty record has nothing to reset onto, so ResetIteration returns false and the next step
    // finds nothing.
    EXPECT_FALSE(info.ResetIteration());
    QString key, value;
    EXPECT_FALSE(info.GetNextMapping(key, value));
}

TEST(kestQvOleMappingInfo, NamesCompareWithCaseExceptWhereTheyMustNot)
{
    kestQvOleMappingInfo info;
    EXPECT_TRUE(info.AddMapping("Title", "Caption"));
    EXPECT_FALSE(info.AddMapping("title", "Other"));
    QString custom;
    // The lookup is exact-case, so "title" misses although IsMapped finds it.
    EXPECT_FALSE(info.LookupCustomPropName("title", custom));
    EXPECT_TRUE(info.IsMapped("title"));
    EXPECT_TRUE(info.LookupCustomPropName("Title", custom));
    EXPECT_EQ(custom, "Caption");
}

TEST(kestQvOleMappingInfo, ValidateFindsThePropertyMappedTwice)
{
    kestQvOleMappingInfo info;
    auto store = ReadingStoreOver(Le32(2) + Wstr("Title") + Wstr("a") + Wstr(" title ") +
                                  Wstr("b"));
    info.Read(*store);
    // Keys that differ only by case and surrounding spaces count as the same property. Validate
    // gives the same code on repeated calls, with an empty message.
    EXPECT_EQ(info.Validate().GetErrorCode(), 66);
    EXPECT_EQ(info.Validate().GetErrorMessage(), "");
    info.RemoveAll();
    info.AddMapping("Title", "a");
    info.AddMapping("Number", "b");
    EXPECT_TRUE(info.Validate().IsOK());
}

TEST(kestQvOleMappingInfo, AssignmentKeepsTheFirstOfKeysThatDifferByCase)
{
    kestQvOleMappingInfo source;
    auto store = ReadingStoreOver(Le32(3) + Wstr("title") + Wstr("lower") + Wstr("Title") +
                                  Wstr("upper") + Wstr("Number") + Wstr("n"));
    source.Read(*store);
    kestQvOleMappingInfo copy;
    copy.AddMapping("Gone", "g");
    // Assignment drops "Gone". Of "title" and "Title", only "Title" with "upper" survives, which
    // is also the one that sorts first in ascending order.
    copy = source;
    const QList<QPair<QString, QString>> expected = {{"Number", "n"}, {"Title", "upper"}};
    EXPECT_EQ(walk(copy), expected);
}

TEST(kestQvOleMappingInfo, IterationSurvivesChangesBetweenSteps)
{
    kestQvOleMappingInfo info;
    info.AddMapping("A", "1");
    info.AddMapping("B", "2");
    info.AddMapping("C", "3");
    info.ResetIteration();
    QString key, value;
    EXPECT_TRUE(info.GetNextMapping(key, value));
    info.RemoveAll();
    info.AddMapping("D", "4");
    // The iteration is not restarted by the changes, so the step after RemoveAll and AddMapping
    // returns false instead of visiting "D".
    EXPECT_FALSE(info.GetNextMapping(key, value));
}

TEST(kestQvOleMappingInfo, MergeReplacesValuesAndKeepsOtherPairs)
{
    MorvanePropToCustPropMap map;
    map.insert("Title", "Heading");
    map.insert("Number", "PartNo");
    MorvanePropToCustPropMap other;
    other.insert("Title", "Caption");
    other.insert("Author", "Creator");
    // A key present in both maps takes the other map's value ("Title"). A key only in other
    // ("Author") is added, and "Number" stays.
    map.MergeFrom(other);
    EXPECT_EQ(map.value("Title"), "Caption");
    EXPECT_EQ(map.value("Number"), "PartNo");
    EXPECT_EQ(map.value("Author"), "Creator");
    EXPECT_EQ(map.size(), 3);
}

TEST(kestQvOleMappingInfo, CountBeyondTheStreamIsRefused)
{
    kestQvOleMappingInfo info;
    auto store = ReadingStoreOver(Le32(0x7fffffff) + Wstr("a") + Wstr("b"));
    // Only one pair follows a count of 0x7fffffff. Read throws, and the helper returns the thrown
    // message, which must not be empty.
    EXPECT_FALSE(ThrownStreamMessage([&] { info.Read(*store); }).isEmpty());
}
