/*
 * Exercises the compact cell block. kestFileDataArchiveCreator builds it from a kind, row and
 * column counts, a header number and cells added in row order. kestFileDataArchive attaches to the
 * finished bytes and serves cells, and kestFileDataArchiveReader picks the smallest kind that can
 * hold a file. The kinds differ in how wide their dimensions and offsets are, which bounds the
 * rows, columns and bytes each can hold. A block whose sizes contradict themselves either parses
 * to nothing or refuses the cell it spoils.
 */
#include "model/kestFileDataArchive.h"
#include "model/kestFileDataArchiveCreator.h"
#include "model/kestFileDataArchiveReader.h"

#include <QStringList>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Each step, Begin, one AddCell per cell and Finish(false), is expected to succeed.
QByteArray build(int kind, int rows, int columns, int headerNumber, const QStringList& cells)
{
    kestFileDataArchiveCreator creator;
    EXPECT_TRUE(creator.Begin(kind, rows, columns, headerNumber));
    for (const QString& cell : cells)
        EXPECT_TRUE(creator.AddCell(cell));
    return creator.Finish(false);
}

} // namespace

TEST(kestFileDataArchive, WritesAndReadsTheThreeKindsByteForByte)
{
    struct Case
    {
        const char* name;
        int kind;
        int headerNumber;
        const char* hex;
    };
    // One row of "A" and an empty cell; kind 3 carries the header number 7.
    const Case cases[] = {
        {"kind 3: word dimensions, 2-byte offsets", 3, 7,
         "a3"
         "10000000"
         "07"
         "0120"
         "000002"
         "ffffff"
         "4100"},
        {"kind 4: dword dimensions, 3-byte offsets", 4, -1,
         "84"
         "13000000"
         "01000002"
         "00000002"
         "ffffffff"
         "4100"},
        {"kind 5: 4-byte offsets, NUL after every string", 5, -1,
         "85"
         "17000000"
         "01000002"
         "0000000001"
         "ffffffffff"
         "41000000"},
    };
    // Each kind must write exactly the listed bytes for one row of "A" and an empty cell, then
    // read them back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray block = build(c.kind, 1, 2, c.headerNumber, {"A", ""});
        EXPECT_EQ(block.toHex(), QByteArray(c.hex));

        kestFileDataArchive archive;
        archive.Attach(block);
        EXPECT_EQ(archive.GetKind(), c.kind);
        EXPECT_EQ(archive.GetRows(), 1);
        EXPECT_EQ(archive.GetColumns(), 2);
        // A header number of -1 reads back as 255.
        EXPECT_EQ(archive.GetHeaderNumber(), c.headerNumber < 0 ? 255 : c.headerNumber);
        EXPECT_EQ(archive.GetTotalSize(), block.size());
        QString text;
        EXPECT_TRUE(archive.GetCell(0, 0, text));
        EXPECT_EQ(text, "A");
        EXPECT_TRUE(archive.GetCell(0, 1, text));
        EXPECT_EQ(text, "");
        // Row 1 and column 2 lie outside the 1 × 2 block, so both lookups fail.
        EXPECT_FALSE(archive.GetCell(1, 0, text));
        EXPECT_FALSE(archive.GetCell(0, 2, text));
        EXPECT_EQ(archive.GetCellByIndex(0), "A");
        EXPECT_EQ(archive.Validate().GetErrorCode(), 0);
    }
}

TEST(kestFileDataArchive, LongStringsEndWithANulAndShortOnesCarryTheirLength)
{
    for (int kind : {3, 4}) {
        SCOPED_TRACE(kind);
        const QString shortCell(100, 's');
        const QString longCell(200, 'l');
        const QByteArray block = build(kind, 2, 3, -1, {shortCell, longCell, "", "x", "", "y"});
        // Worked for kind 3: offsets take 2 bytes and the index starts at byte 7. Each of the 6
        // entries takes the offset width plus one length byte, so the string pool starts at 7 + 6
        // × 3 = 25. For kind 4 it starts at 9 + 6 × 4 = 33.
        const int width = kind == 3 ? 2 : 3;
        const int index = kind == 3 ? 7 : 9;
        if (kind == 3) {
            // Kind 3 packs rows and columns into one 16-bit word. 0x3002 is 3 columns in the top
            // four bits and 2 rows in the low twelve, which matches the 4095-row and 15-column
            // limits below.
            EXPECT_EQ(qFromLittleEndian<quint16>(block.constData() + 5), 0x3002);
        }
        const int pool = index + 6 * (width + 1);
        // The 100-unit cell keeps its byte length, 200, in its entry. The 200-unit cell needs 400
        // bytes, too many for one length byte, so its length byte is 0 and two zero bytes follow
        // its 400 bytes, which sit after the first cell's 200.
        EXPECT_EQ(quint8(block[index + width]), 200);
        EXPECT_EQ(quint8(block[index + (width + 1) + width]), 0);
        EXPECT_EQ(block.mid(pool + 200 + 400, 2), QByteArray(2, '\0'));

        kestFileDataArchive archive;
        archive.Attach(block);
        EXPECT_EQ(archive.GetCellText(0, 0), shortCell);
        EXPECT_EQ(archive.GetCellText(0, 1), longCell);
        EXPECT_EQ(archive.GetCellText(1, 2), "y");
    }
}

TEST(kestFileDataArchive, ChoosesTheSmallestKindTheFileFits)
{
    struct Case
    {
        qint64 size;
        qint64 rows;
        qint64 columns;
        int kind;
    };
    // Kind 3 holds a file while its size plus 3 bytes per cell stays within 0xFFFF and the grid
    // stays within 4095 rows and 15 columns. Kind 4 holds it while the size plus 4 bytes per cell
    // stays within 0x1000000. Worked: 1000 cells add 4000 bytes, so 0x1000000 − 4000 still fits
    // kind 4, and one byte more needs kind 5.
    const Case cases[] = {
        {0xFFFF - 3 * 4095 * 15, 4095, 15, 3},
        {0xFFFF - 3 * 4095 * 15 + 1, 4095, 15, 4},
        {100, 4096, 1, 4},
        {100, 1, 16, 4},
        {100, 5000, 1, 4},
        {0x1000000 - 4 * 1000, 1000, 1, 4},
        {0x1000000 - 4 * 1000 + 1, 1000, 1, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kestFileDataArchiveReader::ChooseKind(c.size, c.rows, c.columns), c.kind)
            << c.size << " bytes, " << c.rows << "x" << c.columns;
}

TEST(kestFileDataArchive, CreatorRefusesWhatTheBlockCannotHold)
{
    kestFileDataArchiveCreator creator;
    // Begin refuses kind 6, 4096 rows or 16 columns in kind 3, 256 columns in kind 4, and a
    // negative row count.
    EXPECT_FALSE(creator.Begin(6, 1, 1, -1));
    EXPECT_FALSE(creator.Begin(3, 4096, 1, -1));
    EXPECT_FALSE(creator.Begin(3, 1, 16, -1));
    EXPECT_FALSE(creator.Begin(4, 1, 256, -1));
    EXPECT_FALSE(creator.Begin(5, -1, 1, -1));

    ASSERT_TRUE(creator.Begin(4, 1, 1, -1));
    // A 1 × 1 block takes one cell and refuses any more.
    EXPECT_TRUE(creator.AddCell(QStringLiteral("one")));
    EXPECT_FALSE(creator.AddCell(QStringLiteral("more than expected")));

    // Kind 3 offsets stop below 0xFFFF, the mark of an empty cell.
    ASSERT_TRUE(creator.Begin(3, 4000, 1, -1));
    const QString cell(127, 'c');
    int accepted = 0;
    // Each 127-unit cell takes 254 bytes, so the 259th starts at 258 × 254 = 65532, below 0xFFFF,
    // and the next would start at 65786.
    while (creator.AddCell(cell))
        ++accepted;
    EXPECT_EQ(accepted, 259);
}

TEST(kestFileDataArchive, BlocksThatBreakTheirOwnSizesServeNoCells)
{
    const QByteArray good = build(4, 1, 2, -1, {"A", "BC"});
    // Copies the good block and overwrites bytes at one position, so each case differs from a
    // valid block in one place only.
    auto patched = [&](int at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    struct Case
    {
        const char* name;
        QByteArray block;
        bool parsed;
    };
    // The first four cases break the header, so nothing is parsed and Validate reports 721. The
    // last three only make the second cell unreadable: the header parses, cell (0, 0) still reads,
    // and only cell (0, 1) is refused.
    const Case cases[] = {
        {"cut inside the header", good.left(3), false},
        {"total size beyond the bytes", good.left(good.size() - 1), false},
        {"index beyond the total size", patched(5, QByteArray::fromHex("ffffffff")), false},
        {"kind 0", patched(0, QByteArray::fromHex("80")), false},
        {"cell offset beyond the pool", patched(13, QByteArray::fromHex("f00000")), true},
        {"length beyond the pool", patched(16, QByteArray::fromHex("fe")), true},
        {"no NUL before the end", patched(16, QByteArray::fromHex("00")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kestFileDataArchive archive;
        archive.Attach(c.block);
        EXPECT_EQ(archive.IsParsed(), c.parsed);
        EXPECT_EQ(archive.Validate().GetErrorCode(), c.parsed ? 0 : 721);
        QString text;
        EXPECT_EQ(archive.GetCell(0, 0, text), c.parsed);
        EXPECT_FALSE(archive.GetCell(0, 1, text));
        // A refused lookup leaves the text empty.
        EXPECT_EQ(text, "");
    }
    // An archive with nothing attached validates with code 13.
    EXPECT_EQ(kestFileDataArchive().Validate().GetErrorCode(), 13);
}
