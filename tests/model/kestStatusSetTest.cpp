/*
 * Checks kestStatusSet: Validate rejects document names repeated regardless of case and changes
 * nothing. Write puts a count and then each item's three strings and number. Read replaces the old
 * items and turns a nonzero flag into 1. A count below one or past the stream, and stores in the
 * wrong mode, are also checked.
 */
#include "model/kestStatusSet.h"

#include "protocol/XMLStore.h"
#include "support/WireBytes.h"
#include "support/StreamFailure.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

TEST(kestStatusSet, ValidationMessages)
{
    struct Case
    {
        QList<QStringList> entries; // doc, rev
        int code;
        QString message;
    };
    // The message names the later entry that repeats an earlier name; with three spellings it
    // names the first repeat found, "FIRST".
    const Case cases[] = {
        {{}, 0, ""},
        {{{"a.prt", "A"}, {"b.prt", "A"}}, 0, ""},
        {{{"Part.TVRPRT", "A"}, {"part.tvrprt", "A"}}, 13, "Duplicated document input: part.tvrprt."},
        {{{"a.prt", "A"}, {"a.prt", "B"}}, 13, "Duplicated document input: a.prt."},
        {{{"First", "A"}, {"FIRST", "B"}, {"first", "C"}}, 13, "Duplicated document input: FIRST."},
    };
    for (const Case& c : cases) {
        kestStatusSet set;
        for (const QStringList& entry : c.entries)
            set.AddItem(entry[0], entry[1], "Released", 0);
        const kestError error = set.Validate();
        EXPECT_EQ(error.GetErrorCode(), c.code) << c.message.toStdString();
        EXPECT_EQ(error.GetErrorMessage(), c.message);
        EXPECT_EQ(set.GetCount(), c.entries.size()); // validation changes nothing
    }
}

TEST(kestStatusSet, BytesAndTheFlagReadBackAsOneOrZero)
{
    kestStatusSet empty;
    EXPECT_EQ(WrittenBytes(empty), Le32(0));

    kestStatusSet set;
    set.AddItem("a.prt", "A", "Released", 7);
    set.AddItem()->Set("b.asm", "B", "In Work", 0);
    // Layout: a 32-bit count, then for each item doc, rev and status as wide strings followed by
    // the 32-bit flag.
    const QByteArray expected = Le32(2) + Wstr("a.prt") + Wstr("A") + Wstr("Released") +
                                Le32(7) + Wstr("b.asm") + Wstr("B") + Wstr("In Work") +
                                Le32(0);
    EXPECT_EQ(WrittenBytes(set).toHex(), expected.toHex());

    kestStatusSet back;
    // This earlier item must be gone after Read, as the count of 2 shows.
    back.AddItem("earlier", "X", "Y", 1);
    auto store = ReadingStoreOver(expected);
    EXPECT_EQ(back.Read(*store), 1);
    EXPECT_EQ(back.GetCount(), 2);
    back.ResetIterator();
    kestStatusSetItem* first = back.GetNext();
    EXPECT_EQ(first->GetDoc(), "a.prt");
    // The 7 that was written reads back as 1.
    EXPECT_EQ(first->GetUseNextLogical(), 1);
    EXPECT_EQ(back.GetNext()->GetStatus(), "In Work");
    EXPECT_EQ(back.GetNext(), nullptr);
}

TEST(kestStatusSet, CountsBelowOneOrBeyondTheStream)
{
    kestStatusSet set;
    set.AddItem();
    // A negative count reads as success (1) and leaves the set empty.
    auto negative = ReadingStoreOver(Le32(-3));
    EXPECT_EQ(set.Read(*negative), 1);
    EXPECT_EQ(set.GetCount(), 0);

    // A count far beyond the bytes that follow makes the store throw rather than read on.
    auto huge =
        ReadingStoreOver(Le32(0x7fffffff) + Wstr("a") + Wstr("b") + Wstr("c") + Le32(0));
    EXPECT_FALSE(ThrownStreamMessage([&] { set.Read(*huge); }).isEmpty());

    XMLStore writing(XMLStore::modeWrite);
    // Stores in the wrong mode give 0: Read from a writing store, Write to a reading store.
    EXPECT_EQ(set.Read(writing), 0);
    EXPECT_EQ(set.Write(*negative), 0);
}
