/*
 * Checks kestStringSet, a map from string keys to 32-bit values that either respects or ignores
 * case. A case-ignoring set finds any spelling that lowers character by character to the same key,
 * including long and non-ASCII keys. A case-sensitive set writes its keys sorted by UTF-16 code
 * unit. Read replaces the content, gives every key the value 1 and refuses counts the bytes cannot
 * hold. Lookup tells an absent key from one holding 0, and iteration skips keys removed during it.
 */
#include "model/kestStringSet.h"

#include "protocol/XMLStoreException.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

TEST(kestStringSet, IgnoringCaseFindsAnySpellingAndWritesLowerCase)
{
    kestStringSet set(false, 257);
    set.Add("Part Number", 7);
    EXPECT_TRUE(set.Contains("PART NUMBER"));
    EXPECT_EQ(set.GetValue("part number"), 7);
    // The differently cased spelling replaces the value of the existing entry instead of adding
    // one.
    set.Add("PART number", 9); // the same key: one entry, new value
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetValue("Part Number"), 9);
    // Only the count and the keys are written, the key in lower case; values do not travel.
    EXPECT_EQ(WrittenBytes(set), Le32(1) + Wstr("part number"));
    EXPECT_TRUE(set.Remove("pArT nUmBeR"));
    EXPECT_FALSE(set.Remove("part number"));
    EXPECT_EQ(set.GetCount(), 0);
}

// Short plain ASCII keys are looked up through a lowered copy of their own;
// long keys and keys past ASCII take the general lowering: all find the same.
TEST(kestStringSet, IgnoringCaseFindsLongAndNonAsciiKeysAlike)
{
    // A 73-character key, long enough to take the general lowering.
    const QString longKey = QString(70, QChar(u'x')) + "End";
    const struct
    {
        QString added;
        QString asked;
        bool found;
    } cases[] = {
        {longKey, longKey.toUpper(), true},
        {QString::fromUtf16(u"\u00c4rger"), QString::fromUtf16(u"\u00e4RGER"), true},
        // The Kelvin sign lowers to a plain k.
        {"k", QString::fromUtf16(u"\u212a"), true},
        {QString::fromUtf16(u"Gr\u00f6\u00dfe"), QString::fromUtf16(u"GR\u00d6SSE"), false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        kestStringSet set(false);
        set.Add(c.added, 5);
        // Lookup overwrites value on a miss too, so the -1 start shows that it was set.
        qint32 value = -1;
        EXPECT_EQ(set.Contains(c.asked), c.found) << c.asked.toStdString();
        EXPECT_EQ(set.GetValue(c.asked), c.found ? 5 : 0) << c.asked.toStdString();
        EXPECT_EQ(set.Lookup(c.asked, value), c.found) << c.asked.toStdString();
        EXPECT_EQ(value, c.found ? 5 : 0) << c.asked.toStdString();
    }
}

TEST(kestStringSet, CaseSensitiveSetWritesKeysInCodeUnitOrder)
{
    kestStringSet set(true);
    // Upper case sorts before lower case, and a surrogate pair (D83D ...)
    // after every character below it, e.g. U+E000, whatever the locale says.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const QString privateUse = QString::fromUtf16(u"\uE000");
    // Sorted result, worked: "D" (0x44) comes before "a" (0x61), "ab" after "a", and the emoji's
    // first unit 0xD83D before 0xE000.
    for (const QString& key : {QString("b"), QString("a"), QString("D"), privateUse, emoji, QString("ab")})
        set.Add(key, 5);
    EXPECT_FALSE(set.Contains("d"));

    QStringList sorted;
    EXPECT_EQ(set.GetSortedKeys(sorted), 6);
    // GetSortedKeys fills the list and returns the count.
    EXPECT_EQ(sorted, QStringList({"D", "a", "ab", "b", emoji, privateUse}));
    QByteArray expected = Le32(6);
    for (const QString& key : sorted)
        expected += Wstr(key);
    EXPECT_EQ(WrittenBytes(set), expected);
}

TEST(kestStringSet, ReadReplacesContentAndGivesEveryKeyTheValueOne)
{
    kestStringSet written(true);
    written.Add("x", 40);
    // A value of 0 is still a key: Write keeps both keys regardless of their values.
    written.Add("Y", 0);
    kestStringSet read(false);
    read.Add("stale", 3);
    auto store = ReadingStoreOver(WrittenBytes(written));
    // Read returns 1 on success and drops "stale" first.
    EXPECT_EQ(read.Read(*store), 1);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_FALSE(read.Contains("stale"));
    EXPECT_EQ(read.GetValue("x"), 1);
    EXPECT_EQ(read.GetValue("y"), 1); // lower-cased: this set ignores case
    // Write returns 0 on a store opened for reading.
    EXPECT_EQ(read.Write(*store), 0); // a reading store takes no writes
    XMLStore writing(XMLStore::modeWrite);
    // Read from a writing store returns 0 and leaves the set as it was.
    EXPECT_EQ(written.Read(writing), 0);
    EXPECT_EQ(written.GetCount(), 2);
}

TEST(kestStringSet, ReadRefusesACountTheBlockCannotHold)
{
    // Both counts exceed the two strings present; the store throws a heap-allocated
    // XMLStoreException that the catch must free through Delete.
    for (qint32 count : {3, 0x7FFFFFFF}) {
        kestStringSet set;
        auto store = ReadingStoreOver(Le32(count) + Wstr("a") + Wstr("b"));
        try {
            set.Read(*store);
            ADD_FAILURE() << "count " << count << " was accepted";
        } catch (XMLStoreException* e) {
            XMLStoreException::Delete(e);
        }
    }
    kestStringSet set;
    // A negative count is read as an empty set, with success.
    EXPECT_EQ(set.Read(*ReadingStoreOver(Le32(-4))), 1);
    EXPECT_EQ(set.GetCount(), 0);
}

TEST(kestStringSet, AbsentKeyAndKeyWithZeroDifferOnlyThroughLookup)
{
    kestStringSet set;
    set.Add("zero", 0);
    qint32 value = 99;
    EXPECT_EQ(set.GetValue("zero"), 0);
    EXPECT_EQ(set.GetValue("absent"), 0);
    EXPECT_TRUE(set.Lookup("zero", value));
    EXPECT_EQ(value, 0);
    value = 99;
    EXPECT_FALSE(set.Lookup("absent", value));
    // On a miss Lookup returns false and still sets value to 0.
    EXPECT_EQ(value, 0);
}

TEST(kestStringSet, IterationAndCopySurviveChanges)
{
    kestStringSet source(true);
    source.Add("a", 1);
    source.Add("B", 2);
    source.Add("c", 3);

    kestStringSet copy(false);
    copy.Add("old", 1);
    // CopyFrom takes the source's case sensitivity and replaces the old content.
    copy.CopyFrom(source);
    EXPECT_TRUE(copy.IsCaseSensitive());
    EXPECT_FALSE(copy.Contains("old"));
    EXPECT_EQ(copy.GetValue("B"), 2);

    // A key removed during the iteration is skipped, never visited stale.
    copy.ResetIteration();
    QString key;
    qint32 value = 0;
    int seen = 0;
    // The value pointer is optional; GetNext returns false once the keys run out.
    while (copy.GetNext(key, &value)) {
        ++seen;
        EXPECT_EQ(value, source.GetValue(key));
        // After the first key, whichever of "a" and "c" is not the current key is removed, so only
        // two of the three keys are visited.
        if (seen == 1)
            copy.Remove(key == "c" ? "a" : "c");
    }
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(copy.GetNext(key));
    EXPECT_EQ(copy.GetCount(), 2);
}
