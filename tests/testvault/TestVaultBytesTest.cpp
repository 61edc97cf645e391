/*
 * Checks the vault's wire forms byte by byte: TestVaultWriter output is compared as hex with fixed
 * layouts, and TestVaultReader, fed through a TestVaultBufferSource, reads the forms back. Several
 * round trips also check that the source has nothing left, so a form that reads more or fewer
 * bytes than were written fails. Lengths and counts that cannot fit the data must raise
 * TestVaultError rather than read past the end. Header blocks, the two orders of the global
 * settings record and the compact table blocks are checked the same way, by exact layout, by size
 * and by round trip.
 */
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultFileData.h"
#include "testvault/TestVaultGlobalSettings.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs one write callback on a fresh writer and returns only its bytes, so no case's expected hex
// can include another case's output.
QByteArray written(const std::function<void(TestVaultWriter&)>& write)
{
    TestVaultWriter out;
    write(out);
    return out.Bytes();
}

} // namespace

// Each case writes a single value and compares the whole output as hex, so any extra, missing or
// reordered byte fails, labelled with the case name.
TEST(TestVaultBytes, WritesEachFormAsTheLayoutsGiveIt)
{
    struct Case
    {
        const char* name;
        std::function<void(TestVaultWriter&)> write;
        QByteArray hex;
    };
    // By the case name below, 255 units is the first length that no longer takes the short length
    // form and moves to the word length after the marker.
    const QString units255(255, QLatin1Char('a'));
    const Case cases[] = {
        {"archive 2010", [](TestVaultWriter& w) { w.ArchiveString("2010"); }, "fffeff043200300031003000"},
        {"archive empty", [](TestVaultWriter& w) { w.ArchiveString(QString()); }, "fffeff00"},
        {"archive 255 units takes the word length",
         [&](TestVaultWriter& w) { w.ArchiveString(units255); },
         "fffeffffff00" + QByteArray("6100").repeated(255)},
        {"count below ffff", [](TestVaultWriter& w) { w.ArchiveCount(3); }, "0300"},
        {"count ffff takes the dword", [](TestVaultWriter& w) { w.ArchiveCount(0xFFFF); }, "ffffffff0000"},
        {"string array", [](TestVaultWriter& w) { w.ArchiveStringArray({"a"}); }, "0100fffeff016100"},
        {"32-bit string list", [](TestVaultWriter& w) { w.ArchiveStringList32({"a"}); }, "01000000fffeff016100"},
        {"positional abc", [](TestVaultWriter& w) { w.PositionalString("abc"); }, "0100000006000000610062006300"},
        {"positional empty", [](TestVaultWriter& w) { w.PositionalString(QString()); }, "0100000000000000"},
        {"positional empty array", [](TestVaultWriter& w) { w.PositionalArray({}); }, "00000000"},
        {"narrow abc", [](TestVaultWriter& w) { w.NarrowString("abc"); }, "03000000616263"},
        {"narrow euro in the ANSI page",
         [](TestVaultWriter& w) { w.NarrowString(QString::fromUtf16(u"\u20ac")); },
         "0100000080"},
        {"wide abc", [](TestVaultWriter& w) { w.WideString("abc"); }, "06000000610062006300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.write).toHex().toStdString(), c.hex.toStdString()) << c.name;
}

TEST(TestVaultBytes, ReadsBackEveryFormIncludingTheNarrowArchiveString)
{
    // 70000 units is more than a 16-bit length can hold, and each unit lies outside ASCII, so this
    // value exercises the longest length form and the wide encoding together.
    const QString long70k(70000, QChar(0x00e9));
    TestVaultWriter out;
    out.ArchiveString(long70k);
    out.ArchiveStringArray({"x", "", "z"});
    out.PositionalString("abc");
    // Read back below as the two characters U+00E9 and 'a', so these narrow bytes go through the
    // ANSI page rather than being taken as UTF-16.
    out.Raw(QByteArray::fromHex("00000000" "02000000" "e961")); // marker 0: ANSI bytes
    // There is no marker before the length byte here, and the reader must still return "abc" from
    // the same ArchiveString call that reads wide strings.
    out.Raw(QByteArray::fromHex("03" "616263"));                  // a narrow archive string
    out.WideString("w");
    TestVaultBufferSource source(out.Bytes());
    TestVaultReader in(source);
    EXPECT_EQ(in.ArchiveString(), long70k);
    EXPECT_EQ(in.ArchiveStringArray(), QStringList({"x", "", "z"}));
    EXPECT_EQ(in.PositionalString(), "abc");
    EXPECT_EQ(in.PositionalString(), QString::fromUtf16(u"\u00e9a"));
    EXPECT_EQ(in.ArchiveString(), "abc");
    EXPECT_EQ(in.WideString(), "w");
    // All written bytes were consumed, so none of the six reads above stopped short or ran into
    // the next value.
    EXPECT_EQ(source.Remaining(), 0);
}

// Each case has too few bytes or a count that is negative, odd for UTF-16, or larger than the
// bytes that follow; each read must throw TestVaultError instead of returning a value.
TEST(TestVaultBytes, RefusesLengthsAndCountsThatCannotBeThere)
{
    const struct
    {
        const char* name;
        QByteArray hex;
        std::function<void(TestVaultReader&)> read;
    } cases[] = {
        {"short int", "010203", [](TestVaultReader& r) { r.Int(); }},
        {"positional count past the end", "01000000ffffff7f", [](TestVaultReader& r) { r.PositionalString(); }},
        {"negative positional count", "01000000feffffff", [](TestVaultReader& r) { r.PositionalString(); }},
        {"odd UTF-16 count", "0100000003000000616263", [](TestVaultReader& r) { r.PositionalString(); }},
        {"archive string past the end", "fffeff0561", [](TestVaultReader& r) { r.ArchiveString(); }},
        {"huge dword archive length", "fffeffffffffffffff7f", [](TestVaultReader& r) { r.ArchiveString(); }},
        {"string array count past the end", "ffffffffff7f", [](TestVaultReader& r) { r.ArchiveStringArray(); }},
        {"32-bit list count past the end", "05000000fffeff00", [](TestVaultReader& r) { r.ArchiveStringList32(); }},
        {"positional array count past the end", "10000000", [](TestVaultReader& r) { r.PositionalArray(); }},
        {"narrow count past the end", "0900000061", [](TestVaultReader& r) { r.NarrowString(); }},
    };
    for (const auto& c : cases) {
        // A fresh source and reader for every case, so a partly read case cannot shift where the
        // next one starts.
        TestVaultBufferSource source(QByteArray::fromHex(c.hex));
        TestVaultReader in(source);
        EXPECT_THROW(c.read(in), TestVaultError) << c.name;
    }
}

// With empty texts the positional header is three empty positional strings, matching the
// positional empty case above, followed by fixed words carrying the Request, Build and ClientType
// values set here.
TEST(TestVaultBytes, HeaderBlocksWithEmptyTextsHaveTheirFixedSizes)
{
    TestVaultHeader header;
    header.Request = 29;
    header.Build = 7;
    header.ClientType = 2;
    EXPECT_EQ(written([&](TestVaultWriter& w) { header.WritePositional(w); }).toHex(),
              QByteArray("0100000000000000"
                         "0100000000000000"
                         "0100000000000000"
                         "1d000000070000000000000002000000"));

    // With texts of u, p and j code units the block is 40 + 2(u + p + j).
    header.User = "ab";
    header.Password = "c";
    // "ab" and "c" are three code units, so the block is 40 + 2 × 3 = 46 bytes; the texts are
    // cleared afterwards so the admin form is written with empty texts.
    EXPECT_EQ(written([&](TestVaultWriter& w) { header.WritePositional(w); }).size(), 40 + 2 * 3);
    header.User.clear();
    header.Password.clear();

    // The admin form writes the empty texts as archive strings and appends Mode after the fixed
    // words; reading it back must restore Request and Mode and use up every byte.
    header.Request = 1035;
    header.ClientType = 3;
    header.Mode = 1;
    const QByteArray admin = written([&](TestVaultWriter& w) { header.WriteAdmin(w); });
    EXPECT_EQ(admin.toHex(), QByteArray("fffeff00fffeff00fffeff00"
                                        "0b040000070000000000000003000000"
                                        "01000000"));
    TestVaultBufferSource source(admin);
    TestVaultReader in(source);
    TestVaultHeader back;
    back.ReadAdmin(in);
    EXPECT_EQ(back.Request, 1035);
    EXPECT_EQ(back.Mode, 1);
    EXPECT_EQ(source.Remaining(), 0);
}

TEST(TestVaultBytes, GlobalSettingsOrdersDifferOnlyWhereTheRecordSaysSo)
{
    // Every int its own value, so a value out of place shows.
    TestVaultGlobalSettings s;
    // Strings and lists take the running counter too, as s<n> and l<n>, so a text field out of
    // place shows just as an int would.
    qint32 next = 100;
    TestVaultGlobalSettings::VisitPositional(s, [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, qint32>)
            v = next++;
        else if constexpr (std::is_same_v<T, QString>)
            v = QStringLiteral("s%1").arg(next++);
        else
            v = QStringList{QStringLiteral("l%1").arg(next++)};
    });
    // The archive visit is counted by type only: 38 ints, 3 strings and 2 lists fix how many
    // fields the archive order walks.
    int ints = 0, strings = 0, lists = 0;
    TestVaultGlobalSettings::VisitArchive(s, [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        ints += std::is_same_v<T, qint32>;
        strings += std::is_same_v<T, QString>;
        lists += std::is_same_v<T, QStringList>;
    });
    EXPECT_EQ(ints, 38);
    EXPECT_EQ(strings, 3);
    EXPECT_EQ(lists, 2);

    const QByteArray positional = written([&](TestVaultWriter& w) { s.WritePositional(w); });
    const QByteArray archive = written([&](TestVaultWriter& w) { s.WriteArchive(w); });
    // Reads the index-th 32-bit word from the start of a block; it is meaningful only while every
    // field before that word is an int.
    auto intAt = [](const QByteArray& bytes, int index) {
        TestVaultBufferSource source(bytes.mid(index * 4, 4));
        return TestVaultReader(source).Int();
    };
    // The first thirteen ints agree; the fourteenth is where the orders part.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(intAt(positional, i), intAt(archive, i)) << i;
    // Since each field holds its own value, matching a named member proves which field sits at
    // that word in each order.
    EXPECT_EQ(intAt(positional, 13), s.RecognizeShortExtensionsAsQV);
    EXPECT_EQ(intAt(archive, 13), s.WindowsAuthenticationEnabled);
    EXPECT_EQ(intAt(archive, 17), s.BindOwnershipToQVAccess);

    // Each form must read back into a record equal to the original and consume every byte, so
    // neither order drops or repeats a field.
    for (bool archiveForm : {false, true}) {
        TestVaultBufferSource source(archiveForm ? archive : positional);
        TestVaultReader in(source);
        TestVaultGlobalSettings back;
        back.ToolboxFolders.clear();
        archiveForm ? back.ReadArchive(in) : back.ReadPositional(in);
        EXPECT_EQ(back, s) << archiveForm;
        EXPECT_EQ(source.Remaining(), 0);
    }
}

// Block builds a block for an explicitly given kind, while ChooseKind picks the kind from the rows
// alone.
TEST(TestVaultBytes, CompactTableBlocksKeepTheirLayoutPerKind)
{
    // Kind 3, 2 rows x 3 columns: dimensions word 0x3002, 18 bytes of index.
    const QList<QStringList> small = {{"a", "", "b"}, {"c", "d", ""}};
    const QByteArray block = TestVaultFileData::Block(small, 3);
    EXPECT_EQ(block.mid(0, 7).toHex(), QByteArray("83"
                                                  "21000000"
                                                  "0230"));
    EXPECT_EQ(block.mid(7, 18).toHex(), QByteArray("000002"
                                                   "ffffff"
                                                   "020002"
                                                   "040002"
                                                   "060002"
                                                   "ffffff"));
    // Six cells at 3 bytes of index each give the 18; after the 7 leading bytes, the last 8 bytes
    // are the text of the four non-empty cells.
    EXPECT_EQ(block.size(), 7 + 18 + 8);

    // A cell over 254 bytes ends with a NUL and length byte 0; 100 units
    // have the exact length byte 200; kind 5 always ends with a NUL and
    // writes 1 in the ignored byte.
    const QList<QStringList> wide = {{QString(200, 'x'), QString(100, 'y')}};
    const QByteArray kind4 = TestVaultFileData::Block(wide, 4);
    EXPECT_EQ(kind4.mid(9, 8).toHex(), QByteArray("00000000"
                                                  "920100c8"));
    // The 402 is the 200-unit cell at two bytes a unit plus its ending NUL; the 200 is the
    // 100-unit cell, which has no NUL because its length byte holds its size.
    EXPECT_EQ(kind4.size(), 9 + 8 + 402 + 200);
    const QByteArray kind5 = TestVaultFileData::Block({{"z"}}, 5, 7);
    EXPECT_EQ(kind5.toHex(), QByteArray("a5"
                                        "13000000"
                                        "07"
                                        "01000001"
                                        "0000000001"
                                        "7a000000"));

    // The smallest kind that fits: many rows leave kind 3 even when small.
    EXPECT_EQ(TestVaultFileData::ChooseKind(small), 3);
    // 5000 one-letter rows are all small cells, yet the row count alone moves the choice up to
    // kind 4.
    EXPECT_EQ(TestVaultFileData::ChooseKind(QList<QStringList>(5000, QStringList{"r"})), 4);
    // Asked for kind 3 regardless, Block returns an empty array instead of a block of that kind.
    EXPECT_TRUE(TestVaultFileData::Block(QList<QStringList>(5000, QStringList{"r"}), 3).isEmpty());
}
