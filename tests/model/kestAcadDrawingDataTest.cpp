/*
 * Checks the drawing definition model against its stream form. It covers a definition's validity
 * and attribute-name mapping, the exact bytes written for one definition, how attribute block
 * arrays and definition maps read, copy and sort, the title block options, and the drawing info
 * that writes or reads a map and options together. Expected bytes are built by hand with Le32 and
 * Wstr. Written bytes come from WrittenBytes, and reads go through a store made by
 * ReadingStoreOver, so each test compares the model against a hand-built layout.
 */
#include "model/kestAcadDrawingData.h"
#include "model/kestAcadDrawingInfo.h"

#include "protocol/XMLStore.h"
#include "support/WireBytes.h"
#include "support/StreamFailure.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds one attribute block as the tests expect it on the wire: the block name, a 32-bit count of
// attribute names, then each name. For example, block("TB", {"T"}) is Wstr("TB") + Le32(1) +
// Wstr("T").
QByteArray block(const QString& name, const QStringList& attributes)
{
    QByteArray bytes = Wstr(name) + Le32(qint32(attributes.size()));
    for (const QString& attribute : attributes)
        bytes += Wstr(attribute);
    return bytes;
}

// Makes a heap definition that passes IsValid: the given sort order, a drawing name of the block
// name plus ".dwg", one attribute block of that name holding TITLE and NO, and one mapping from
// Description to TITLE. The caller takes ownership, which the tests hand to a
// kestAcadDrawingDataMap through Add.
kestAcadDrawingData* definition(qint32 order, const QString& blockName)
{
    auto* data = new kestAcadDrawingData;
    data->SetSortOrder(order);
    data->SetBlockName(blockName);
    data->SetDrawingName(blockName + ".dwg");
    auto attributes = std::make_unique<kestAcadBlockAttributeData>(blockName);
    attributes->SetAttributeNames({"TITLE", "NO"});
    data->GetAttributeArray().AddUnique(std::move(attributes));
    data->AddAttributeMapping("Description", "TITLE");
    return data;
}

} // namespace

TEST(kestAcadDrawingData, ValidityLookupAndMapping)
{
    kestAcadDrawingData data;
    // A definition is valid only with both a non-empty block name and a sort order set; the steps
    // below remove each in turn.
    EXPECT_FALSE(data.IsValid());
    data.SetBlockName("TB");
    EXPECT_FALSE(data.IsValid()); // not placed yet
    data.SetSortOrder(0);
    EXPECT_TRUE(data.IsValid());
    data.SetBlockName("");
    EXPECT_FALSE(data.IsValid());

    // AddAttributeMapping returns 1 for a new key and 0 for a key already mapped, so the second
    // Number mapping is refused and Number stays mapped to NO.
    EXPECT_EQ(data.AddAttributeMapping("Number", "NO"), 1);
    EXPECT_EQ(data.AddAttributeMapping("Number", "OTHER"), 0);
    EXPECT_EQ(data.AddAttributeMapping("Revision", ""), 1);
    QString attribute = "untouched";
    EXPECT_TRUE(data.LookupAttributeName("Number", attribute));
    EXPECT_EQ(attribute, "NO");
    // A key mapped to an empty name, or one that differs only in case, is not found; the out
    // argument is then left as it was, which is why it still holds NO.
    EXPECT_FALSE(data.LookupAttributeName("Revision", attribute));
    EXPECT_FALSE(data.LookupAttributeName("number", attribute));
    EXPECT_EQ(attribute, "NO");
}

// The property map goes out in ascending key order whatever order it was
// filled in, so equal definitions always give equal bytes.
TEST(kestAcadDrawingData, DefinitionBytesWithTheMapInKeyOrder)
{
    kestAcadDrawingData data;
    data.SetSortOrder(4);
    data.SetDrawingName("A1.dwg");
    data.SetBlockName("TB");
    auto attributes = std::make_unique<kestAcadBlockAttributeData>("TB");
    attributes->SetAttributeNames({"T"});
    data.GetAttributeArray().AddUnique(std::move(attributes));
    data.AddAttributeMapping("b", "3");
    data.AddAttributeMapping("A", "1");
    data.AddAttributeMapping("a", "2");

    // Traced layout: sort order 4, drawing name, block name, a block count of 1 with that block,
    // then a map count of 3 and the pairs in the order A, a, b, so A comes before a. Comparing hex
    // makes a mismatch readable.
    const QByteArray expected = Le32(4) + Wstr("A1.dwg") + Wstr("TB") + Le32(1) +
                                block("TB", {"T"}) + Le32(3) + Wstr("A") + Wstr("1") +
                                Wstr("a") + Wstr("2") + Wstr("b") + Wstr("3");
    EXPECT_EQ(WrittenBytes(data).toHex(), expected.toHex());
}

TEST(kestAcadDrawingData, AttributeBlocksReadKeepTheFirstOfEachName)
{
    // Three blocks on the wire: TB1; tb1, which matches TB1 but for case and is dropped; and TB2
    // with no names. Read replaces the old block and leaves two.
    const QByteArray bytes = Le32(3) + block("TB1", {"A", "B"}) + block("tb1", {"C"}) + block("TB2", {});
    kestAcadAttributeArray array;
    array.AddUnique(std::make_unique<kestAcadBlockAttributeData>("old"));
    auto store = ReadingStoreOver(bytes);
    EXPECT_EQ(array.Read(*store), 1);
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array.GetAt(0)->GetBlockName(), "TB1");
    EXPECT_EQ(array.GetAt(0)->GetAttributeNames(), QStringList({"A", "B"}));
    EXPECT_EQ(array.GetAt(1)->GetBlockName(), "TB2");
    // GetAt past the end gives nullptr rather than failing.
    EXPECT_EQ(array.GetAt(2), nullptr);
}

// Blocks from the drawing reader arrive as the base kind; their copies are
// the kind that travels.
TEST(kestAcadDrawingData, CopiesOwnTheirBlocksAndMaps)
{
    kestBaseAcadAttributeArray fromReader;
    auto found = std::make_unique<kestBaseAcadBlockAttributeData>("TB");
    found->SetAttributeNames({"X"});
    kestBaseAcadBlockAttributeData* held = fromReader.AddUnique(std::move(found));
    // A second block of that name is dropped; the caller gets the one held.
    EXPECT_EQ(fromReader.AddUnique(std::make_unique<kestBaseAcadBlockAttributeData>("tb")), held);
    EXPECT_EQ(held->GetAttributeNames(), QStringList({"X"}));
    EXPECT_EQ(fromReader.GetSize(), 1);

    auto source = std::make_unique<kestAcadDrawingData>();
    source->SetSortOrder(1);
    source->SetBlockName("TB");
    // AppendCopies turns each base-kind block into a kestAcadBlockAttributeData, which the
    // dynamic_cast confirms.
    source->GetAttributeArray().AppendCopies(fromReader);
    EXPECT_NE(dynamic_cast<kestAcadBlockAttributeData*>(source->GetAttributeArray().GetAt(0)), nullptr);
    source->AddAttributeMapping("Title", "X");
    const QByteArray bytes = WrittenBytes(*source);

    // The source is destroyed before the copy is written, so equal bytes show that the copy holds
    // its own blocks and map.
    kestAcadDrawingData copy(*source);
    source.reset();
    EXPECT_EQ(WrittenBytes(copy), bytes);
}

TEST(kestAcadDrawingData, ListWritesReadsAndSortsBySortOrder)
{
    // Definitions are added out of sort order (2, 0, 1) so that the read and the sort below can be
    // told apart.
    kestAcadDrawingDataMap list;
    list.Add(definition(2, "C"));
    list.Add(definition(0, "A"));
    list.Add(definition(1, "B"));
    const QByteArray bytes = WrittenBytes(list);

    kestAcadDrawingDataMap back;
    back.Add(definition(9, "gone"));
    auto store = ReadingStoreOver(bytes);
    // Read replaces the entry already in back and keeps the wire order, with C first.
    // FindBySortOrder matches the value, not the position, and gives nullptr for an order that is
    // not present.
    EXPECT_EQ(back.Read(*store), 1);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back.GetAt(0)->GetBlockName(), "C");
    EXPECT_EQ(WrittenBytes(back), bytes);
    EXPECT_EQ(back.FindBySortOrder(1)->GetBlockName(), "B");
    EXPECT_EQ(back.FindBySortOrder(9), nullptr);

    // Sorting with CompareSortOrder puts orders 0, 1 and 2 at positions 0, 1 and 2.
    back.Sort(&kestAcadDrawingDataMap::CompareSortOrder);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.GetAt(i)->GetSortOrder(), i);

    kestAcadDrawingDataMap copies;
    // AppendCopies with nullptr adds nothing; copying list afterwards gives the same bytes as the
    // original.
    copies.AppendCopies(nullptr);
    copies.AppendCopies(&list);
    EXPECT_EQ(WrittenBytes(copies), bytes);
}

TEST(kestAcadDrawingData, OptionsDefaultsAndValues)
{
    const kestAcadTitleBlockOptions fresh;
    // A fresh options object writes 3 for the default space and then 0 for the default search, the
    // same order the read below fills from 1 and 2.
    EXPECT_EQ(WrittenBytes(fresh), Le32(3) + Le32(0));
    kestAcadTitleBlockOptions options;
    auto store = ReadingStoreOver(Le32(1) + Le32(2));
    options.Read(*store);
    EXPECT_EQ(options.m_DefaultAcadSpace, 1);
    EXPECT_EQ(options.m_DefaultSearch, 2);
    kestAcadTitleBlockOptions copy;
    // CopyFrom(nullptr) leaves the defaults in place; copying from options then writes identical
    // bytes.
    copy.CopyFrom(nullptr);
    copy.CopyFrom(&options);
    EXPECT_EQ(WrittenBytes(copy), WrittenBytes(options));
}

TEST(kestAcadDrawingData, DrawingInfoFillsTheCallersObjects)
{
    kestAcadDrawingDataMap list;
    list.Add(definition(0, "A"));
    kestAcadTitleBlockOptions options;
    options.m_DefaultSearch = 1;
    kestAcadDrawingInfo info;
    EXPECT_EQ(WrittenBytes(info), QByteArray()); // nothing attached: nothing written
    // Init attaches the map and options with the owning flag 0, and the info then writes the map
    // followed by the options.
    info.Init(&list, &options, 0);
    const QByteArray bytes = WrittenBytes(info);
    EXPECT_EQ(bytes, WrittenBytes(list) + WrittenBytes(options));

    kestAcadDrawingDataMap callerList;
    kestAcadTitleBlockOptions callerOptions;
    {
        // answer reads into the caller's objects; the checks after its scope ends show that those
        // objects keep the read data.
        kestAcadDrawingInfo answer;
        answer.Init(&callerList, &callerOptions, 0);
        auto store = ReadingStoreOver(bytes);
        EXPECT_EQ(answer.Read(*store), 1);
    }
    EXPECT_EQ(callerList.GetSize(), 1);
    EXPECT_EQ(callerOptions.m_DefaultSearch, 1);

    kestAcadDrawingInfo notOwning;
    auto unread = ReadingStoreOver(bytes);
    // Without Init nothing is attached and Read returns 0. With Init(nullptr, nullptr, 1) the info
    // reads into a map of its own, reachable through GetDrawingDataMap.
    EXPECT_EQ(notOwning.Read(*unread), 0);
    kestAcadDrawingInfo owning;
    owning.Init(nullptr, nullptr, 1);
    auto store = ReadingStoreOver(bytes);
    EXPECT_EQ(owning.Read(*store), 1);
    EXPECT_EQ(owning.GetDrawingDataMap()->GetSize(), 1);
}

TEST(kestAcadDrawingData, CountsBeyondTheStreamAreRefused)
{
    // Each case carries a count no remaining bytes could hold: a map count of 0x7fffffff, a block
    // count of 0x10000000, and a property map count of 0x7ffffff0 after zero blocks. Every case
    // must throw a stream error, and the hex of the failing case is printed.
    const QByteArray cases[] = {
        Le32(0x7fffffff),
        Le32(1) + Le32(0) + Wstr("") + Wstr("TB") + Le32(0x10000000),
        Le32(1) + Le32(0) + Wstr("") + Wstr("TB") + Le32(0) + Le32(0x7ffffff0),
    };
    for (const QByteArray& bytes : cases) {
        kestAcadDrawingDataMap list;
        auto store = ReadingStoreOver(bytes);
        EXPECT_FALSE(ThrownStreamMessage([&] { list.Read(*store); }).isEmpty()) << bytes.toHex().constData();
    }
}
