/*
 * Tests the reader and writer of property set streams. Parse turns bytes into sections found by
 * format id, each with entries, a dictionary of names and a code page, and Serialize and Encode
 * turn them back into bytes. Fixture bytes from PropertySetBytes are parsed, changed through named
 * or numbered setters, written, and parsed again to check that ids, names, value kinds and
 * untouched sections survive. Cut or forged input must fail to parse, while a value whose stated
 * length overruns its room is kept as bytes but not read.
 */
#include "platform/PropertySetStream.h"

#include "support/PropertySetBytes.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

// Format id of the user-defined section, which most tests look up or create.
const QByteArray kUser = PropertySetStream::FMTID_UserDefinedProperties();

// A failed parse is recorded as a test failure, and an empty stream is returned so the test still
// runs to its next check.
PropertySetStream ParseOrFail(const QByteArray& bytes)
{
    auto stream = PropertySetStream::Parse(bytes);
    EXPECT_TRUE(stream.has_value());
    return stream.value_or(PropertySetStream());
}

// Takes the bytes by value and overwrites one little-endian 32-bit field at the given offset,
// leaving the caller's fixture unchanged.
QByteArray WithU32(QByteArray bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

TEST(PropertySetStreamTest, ReadsDictionaryNamesKindsAndCodePage)
{
    const PropertySetStream stream = ParseOrFail(PropertySetBytes::DocumentSummary());
    ASSERT_EQ(stream.Sections().size(), 2);
    EXPECT_EQ(stream.Sections()[0].FormatId(), PropertySetStream::FMTID_DocSummaryInformation());
    const PropertySection* set = stream.Section(kUser);
    ASSERT_NE(set, nullptr);

    EXPECT_EQ(set->Names(), QStringList({"Number", "Owner", "Count"}));
    EXPECT_EQ(set->CodePage(), 1252);
    // Name lookup ignores letter case, so "NUMBER" finds the dictionary's "Number" and its id 2.
    ASSERT_EQ(set->IdOfName(u"NUMBER"), 2u);
    // The narrow value keeps its terminating zero byte, giving five bytes for four letters.
    EXPECT_EQ(set->Find(2)->Narrow(), QByteArray("Caf\xe9\0", 5));
    EXPECT_EQ(set->Find(3)->Wide(), QStringView(u"Zo\u00eb").toString());
    EXPECT_EQ(set->Find(4)->Integer(), 42);
    EXPECT_FALSE(set->IdOfName(u"Missing").has_value());
}

TEST(PropertySetStreamTest, UnchangedSetWritesTheSameBytesAndEncodesThemAgain)
{
    const QByteArray bytes = PropertySetBytes::DocumentSummary();
    const PropertySetStream stream = ParseOrFail(bytes);
    // Both writers must reproduce the parsed fixture exactly when nothing was changed.
    EXPECT_EQ(stream.Serialize(), bytes);
    EXPECT_EQ(stream.Encode(), bytes);
    EXPECT_EQ(ParseOrFail(PropertySetBytes::Summary()).Encode(), PropertySetBytes::Summary());
}

TEST(PropertySetStreamTest, ChangeKeepsOrderKindsDictionaryAndOtherSection)
{
    PropertySetStream stream = ParseOrFail(PropertySetBytes::DocumentSummary());
    PropertySection* set = stream.Section(kUser);
    ASSERT_TRUE(set->SetNamed("number", PropertyValue::FromNarrow("7")));
    ASSERT_TRUE(set->SetNamed("Extra", PropertyValue::FromWide(u"x")));

    const QByteArray written = stream.Serialize();
    // The untouched first section is carried over byte for byte.
    EXPECT_EQ(written.mid(0x44, 8), PropertySetBytes::DocumentSummary().mid(0x44, 8));
    // The written bytes must parse again, and the reread section must equal the edited one in
    // memory.
    const PropertySetStream reread = ParseOrFail(written);
    const PropertySection* again = reread.Section(kUser);
    ASSERT_NE(again, nullptr);
    // "number" updates the existing "Number" rather than adding a name, so only "Extra" is
    // appended; ids 2 to 4 are taken, so it gets 5.
    EXPECT_EQ(again->Names(), QStringList({"Number", "Owner", "Count", "Extra"}));
    // "7" is stored with its terminating zero, as the fixture's narrow value is.
    EXPECT_EQ(again->Find(2)->Narrow(), QByteArray("7\0", 2));
    EXPECT_EQ(again->Find(3)->Wide(), QStringView(u"Zo\u00eb").toString());
    EXPECT_EQ(again->IdOfName(u"extra"), 5u);
    EXPECT_EQ(again->CodePage(), 1252);
    EXPECT_EQ(*again, *set);
}

TEST(PropertySetStreamTest, NewNamesTakeTheLowestFreeIdFromTwo)
{
    PropertySetStream stream(kUser);
    PropertySection& set = stream.Sections()[0];
    ASSERT_TRUE(set.SetNamed("A", PropertyValue::FromInt32(VT_I4, 1)));
    ASSERT_TRUE(set.SetNamed("B", PropertyValue::FromInt32(VT_I4, 2)));
    EXPECT_EQ(set.IdOfName(u"A"), 2u);
    EXPECT_EQ(set.IdOfName(u"B"), 3u);
    // Removal also ignores case, and removing a name that is already gone returns false.
    ASSERT_TRUE(set.RemoveNamed(u"a"));
    EXPECT_FALSE(set.RemoveNamed(u"a"));
    ASSERT_TRUE(set.SetNamed("C", PropertyValue::FromInt32(VT_I4, 3)));
    // Removing "A" freed id 2, which is the lowest free id from 2, so "C" takes it.
    EXPECT_EQ(set.IdOfName(u"C"), 2u);
    EXPECT_EQ(ParseOrFail(stream.Serialize()).Sections()[0].Names(), QStringList({"B", "C"}));
}

// As the expected lists show, Names follows the value table, naming each value by the first
// dictionary name with its id and skipping values that have none.
TEST(PropertySetStreamTest, RepeatedNamesAndIdsFindTheFirstAsAScanWould)
{
    // The user set's third name spelled as the second in other letter case,
    // given the second's id, or its value's id repeated in the table.
    const QByteArray bytes = PropertySetBytes::DocumentSummary();
    QByteArray caseTwin = bytes;
    caseTwin.replace("Count", "OWNER");
    const QByteArray nameIdTwice =
        QByteArray(bytes).replace(QByteArray::fromHex("0400000006000000"), QByteArray::fromHex("0300000006000000"));
    const QByteArray valueIdTwice =
        QByteArray(bytes).replace(QByteArray::fromHex("0400000088000000"), QByteArray::fromHex("0300000088000000"));
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char16_t* name;
        quint32 id;
        QStringList names;
    } cases[] = {
        {"names equal without case", caseTwin, u"owner", 3, {"Number", "Owner", "OWNER"}},
        {"one id named twice", nameIdTwice, u"COUNT", 3, {"Number", "Owner"}},
        {"one id valued twice", valueIdTwice, u"Owner", 3, {"Number", "Owner", "Owner"}},
    };
    for (const auto& c : cases) {
        PropertySetStream stream = ParseOrFail(c.bytes);
        PropertySection* set = stream.Section(kUser);
        ASSERT_NE(set, nullptr) << c.what;
        EXPECT_EQ(set->IdOfName(QStringView(c.name)), c.id) << c.what;
        EXPECT_EQ(set->Names(), c.names) << c.what;
        EXPECT_EQ(set->Find(3)->Wide(), QStringView(u"Zo\u00eb").toString()) << c.what;
        // A write through the name replaces the first value of the first id.
        ASSERT_TRUE(set->SetNamed(QString::fromUtf16(c.name), PropertyValue::FromInt32(VT_I4, 7))) << c.what;
        EXPECT_EQ(set->Find(3)->Integer(), 7) << c.what;
        // Writing through a name replaces an existing value, so the entry count stays the same.
        EXPECT_EQ(set->Entries().size(), 5) << c.what;
    }
}

TEST(PropertySetStreamTest, ManyNewNamesEncodeTheDictionaryAsAFullRewriteWould)
{
    // The same names are written under the narrow code page 1252 and the UTF-16 code page 1200.
    for (const int codePage : {1252, 1200}) {
        PropertySetStream stream(kUser);
        PropertySection& set = stream.Sections()[0];
        set.Set(PropertySection::PID_CODEPAGE, PropertyValue::FromInt16(VT_I2, qint16(codePage)));
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            names.append((i % 5 ? u"Name%1"_qs : u"Ma\u00df%1"_qs).arg(i, -(i % 7 + 1), 10, QChar(u'x')));
            ASSERT_TRUE(set.SetNamed(names.last(), PropertyValue::FromInt32(VT_I4, i))) << codePage;
        }
        // Copy taken before "Extra" is added and removed, so it can be compared with the section
        // after the removal.
        const PropertySection grown = set;
        // Removing a name encodes every other one anew, as each new name did once.
        ASSERT_TRUE(set.SetNamed("Extra", PropertyValue::FromInt32(VT_I4, 0)));
        ASSERT_TRUE(set.RemoveNamed(u"Extra"));
        // After the removal the entries, dictionary included, must match the copy exactly.
        EXPECT_EQ(set.Entries(), grown.Entries()) << codePage;
        const PropertySetStream reread = ParseOrFail(stream.Serialize());
        EXPECT_EQ(reread.Sections()[0].Names(), names) << codePage;
        // Case-insensitive lookup of the last name, padded as traced above, still finds its value
        // 39.
        EXPECT_EQ(reread.Sections()[0].Find(*reread.Sections()[0].IdOfName(u"NAME39XXX"))->Integer(), 39);
    }
}

TEST(PropertySetStreamTest, NamesAddedAfterANewCodePageAreAllWrittenInIt)
{
    PropertySetStream stream = ParseOrFail(PropertySetBytes::DocumentSummary());
    PropertySection* set = stream.Section(kUser);
    ASSERT_TRUE(set->SetNamed("Before", PropertyValue::FromInt32(VT_I4, 1)));
    // The code page changes after "Before" was added; the reread names show that the whole
    // dictionary, "Before" included, is written under the new code page.
    set->Set(PropertySection::PID_CODEPAGE, PropertyValue::FromInt16(VT_I2, qint16(1200)));
    ASSERT_TRUE(set->SetNamed(u"\u00dcber"_qs, PropertyValue::FromInt32(VT_I4, 2)));
    const PropertySetStream reread = ParseOrFail(stream.Serialize());
    EXPECT_EQ(reread.Section(kUser)->Names(), QStringList({"Number", "Owner", "Count", "Before", u"\u00dcber"_qs}));
}

TEST(PropertySetStreamTest, UnknownTypesSurviveARewriteAsBytes)
{
    PropertySetStream stream(kUser);
    PropertySection& set = stream.Sections()[0];
    // A vector of two narrow strings: a type the codec does not read.
    const PropertyValue vector{VARTYPE(0x101E),
                               QByteArray::fromHex("02000000 02000000 61000000 02000000 62000000")};
    ASSERT_TRUE(set.SetNamed("List", vector));
    ASSERT_TRUE(set.SetNamed("After", PropertyValue::FromInt32(VT_I4, 9)));
    const PropertySetStream reread = ParseOrFail(stream.Serialize());
    const PropertySection& again = reread.Sections()[0];
    // The unread value comes back equal in both type and bytes, and the value added after it is
    // still read correctly.
    EXPECT_EQ(*again.Find(*again.IdOfName(u"List")), vector);
    EXPECT_EQ(again.Find(*again.IdOfName(u"After"))->Integer(), 9);
}

TEST(PropertySetStreamTest, UnicodeCodePageWritesWideNamesAndNarrowTextAsUtf16)
{
    PropertySetStream stream(kUser);
    PropertySection& set = stream.Sections()[0];
    set.Set(PropertySection::PID_CODEPAGE, PropertyValue::FromInt16(VT_I2, qint16(1200)));
    ASSERT_TRUE(set.SetNamed(u"Gr\u00fc\u00dfe"_qs, PropertyValue::FromNarrowUtf16(u"\u20ac1")));
    const PropertySetStream reread = ParseOrFail(stream.Serialize());
    const PropertySection& again = reread.Sections()[0];
    EXPECT_EQ(again.CodePage(), 1200);
    EXPECT_EQ(again.Names(), QStringList({u"Gr\u00fc\u00dfe"_qs}));
    // Under code page 1200 narrow text is stored as UTF-16 bytes, not as narrow bytes.
    EXPECT_EQ(again.Find(2)->Narrow(), QByteArray::fromHex("ac203100 0000"));
}

TEST(PropertySetStreamTest, CodePageReadAsItsTypeSays)
{
    const struct
    {
        const char* what;
        PropertyValue value;
        int expected;
    } cases[] = {
        {"I2 read unsigned", PropertyValue::FromInt16(VT_I2, qint16(-535)), 65001},
        {"UI2", PropertyValue::FromInt16(VT_UI2, 1252), 1252},
        {"I4", PropertyValue::FromInt32(VT_I4, 1200), 1200},
        {"R8 truncated", PropertyValue{VT_R8, QByteArray::fromHex("0000000000919340")}, 1252},
        {"BOOL read signed", PropertyValue::FromInt16(VT_BOOL, -1), -1},
        {"text is no code page", PropertyValue::FromNarrow("1252"), 65001},
    };
    for (const auto& c : cases) {
        PropertySection set(kUser);
        set.Set(PropertySection::PID_CODEPAGE, c.value);
        EXPECT_EQ(set.CodePage(), c.expected) << c.what;
    }
    EXPECT_EQ(PropertySection(kUser).CodePage(), 65001) << "no code page stored";
}

TEST(PropertySetStreamTest, SummaryValuesReadFromTheirLayout)
{
    const PropertySetStream stream = ParseOrFail(PropertySetBytes::Summary());
    const PropertySection* set = stream.Section(PropertySetStream::FMTID_SummaryInformation());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Find(12)->FileTime(),
              quint64(PropertySetBytes::SummaryCreationTime + 11644473600) * 10000000);
    const auto clip = set->Find(17)->ClipboardData();
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->size, 24u);
    EXPECT_EQ(clip->format, -1);
    EXPECT_EQ(clip->data.mid(12), PropertySetBytes::ThumbnailBits());
}

TEST(PropertySetStreamTest, EveryCutOfTheStreamIsRefused)
{
    const QByteArray bytes = PropertySetBytes::DocumentSummary();
    // Every proper prefix of the stream must be refused, starting from the empty one.
    for (qsizetype length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(PropertySetStream::Parse(bytes.first(length)).has_value()) << "cut at " << length;
}

TEST(PropertySetStreamTest, ForgedCountsAndOffsetsAreRefused)
{
    const QByteArray bytes = PropertySetBytes::DocumentSummary();
    // Each case below overwrites one 32-bit field, at an offset counted from the stream start or
    // from this section start, with a value that must make Parse return nothing.
    const qsizetype user = 0x4c;
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"byte order", WithU32(bytes, 0, 0x0000FFFF)},
        {"section count", WithU32(bytes, 24, 0x7FFFFFFF)},
        {"section offset past the end", WithU32(bytes, 64, 0xFFFFFFF0)},
        {"section size past the end", WithU32(bytes, user, 0x1000)},
        {"sections overlapping", WithU32(bytes, 64, 0x44)},
        {"property count", WithU32(bytes, user + 4, 0x20000000)},
        {"value inside the table", WithU32(bytes, user + 12, 8)},
        {"value past the section", WithU32(bytes, user + 12, 0x8E)},
        {"two values on one offset", WithU32(bytes, user + 36, 0x68)},
        {"value with no room for its type", WithU32(bytes, user + 28, 0x32)},
        {"dictionary count", WithU32(bytes, user + 0x38, 0x10000000)},
        {"dictionary name length", WithU32(bytes, user + 0x40, 0x7FFFFFFF)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PropertySetStream::Parse(c.bytes).has_value()) << c.what;
}

TEST(PropertySetStreamTest, ValueLengthPastItsRoomIsKeptButNotRead)
{
    // The narrow string claims 0x1000 bytes; the set still reads, that value does not.
    const QByteArray bytes = WithU32(PropertySetBytes::DocumentSummary(), 0x4c + 0x68 + 4, 0x1000);
    const PropertySetStream stream = ParseOrFail(bytes);
    const PropertySection* set = stream.Section(kUser);
    // The value whose length overruns its room is not read, but the value after it still is.
    EXPECT_FALSE(set->Find(2)->Narrow().has_value());
    EXPECT_EQ(set->Find(4)->Integer(), 42);
    // Encode reproduces the input exactly, so the unreadable value is kept byte for byte.
    EXPECT_EQ(stream.Encode(), bytes);
}

} // namespace
