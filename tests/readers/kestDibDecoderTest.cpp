/*
 * Tests kestDibDecoder on DIBs built by MakeDib from a DibLayout. Each supported bit count decodes
 * into a 2x2 QImage in display order. Each malformed header maps to its own Result and nulls the
 * output image. Every truncation is refused. The pixel offset follows a full 256-entry table, and
 * Encode24 output decodes back to the same image.
 */
#include "readers/kestDibDecoder.h"
#include "tests/readers/PixelHelpers.h"

#include "DibBytes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {


// Packs 16-bit values little-endian one after another, for the 16-bit pixel rows.
QByteArray Le16s(std::initializer_list<quint16> values)
{
    QByteArray out;
    for (quint16 v : values)
        PutLe16(out, v);
    return out;
}

} // namespace

TEST(kestDibDecoder, DecodesEveryBitCountInDisplayOrder)
{
    struct Case
    {
        const char* name;
        DibLayout layout;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    // Rows are stored bottom row first unless the height is negative.
    const Case cases[] = {
        {"1 bit",
         {.bitCount = 1, .palette = {0x000000, 0xFF0000}, .rows = Bytes({0x80, 0, 0, 0, 0x40, 0, 0, 0})},
         kBlack, kRed, kRed, kBlack},
        {"4 bit with a two-colour table",
         {.bitCount = 4, .clrUsed = 2, .palette = {0x00FF00, 0x0000FF}, .rows = Bytes({0x01, 0, 0, 0, 0x10, 0, 0, 0})},
         kBlue, kGreen, kGreen, kBlue},
        {"8 bit, index past a short table is black",
         {.bitCount = 8, .clrUsed = 3, .palette = {0xFF0000, 0x00FF00, 0x0000FF}, .rows = Bytes({0, 5, 0, 0, 1, 2, 0, 0})},
         kGreen, kBlue, kRed, kBlack},
        {"16 bit 5-5-5",
         {.bitCount = 16, .rows = Le16s({0x7C00, 0x03E0, 0x001F, 0x7FFF})},
         kBlue, kWhite, kRed, kGreen},
        {"16 bit 5-6-5 masks",
         {.bitCount = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}, .rows = Le16s({0xF800, 0x07E0, 0x001F, 0xFFFF})},
         kBlue, kWhite, kRed, kGreen},
        {"24 bit top-down",
         {.height = -2, .rows = Bytes({0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0})},
         kRed, kGreen, kBlue, kWhite},
        {"32 bit ignores the fourth byte",
         {.bitCount = 32, .rows = Bytes({0, 0, 255, 0xAB, 0, 255, 0, 0xAB, 255, 0, 0, 0xAB, 0, 0, 0, 0xAB})},
         kBlue, kBlack, kRed, kGreen},
        {"32 bit masks inside a version 5 header",
         {.bitCount = 32, .compression = 3, .headerSize = 124, .masks = {0xFF, 0xFF00, 0xFF0000},
          .rows = Bytes({255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0})},
         kBlue, kWhite, kRed, kGreen},
    };
    // Worked 1-bit case: rows are padded to four bytes and the first row stored is the bottom one.
    // 0x80 gives red then black along the bottom, and 0x40 gives black then red along the top. In
    // 5-5-5, 0x7C00 is red and 0x001F is blue.
    for (const Case& c : cases) {
        QImage image;
        // ASSERT stops the test at a case that fails to decode, because the pixel reads need a 2x2
        // image.
        ASSERT_EQ(kestDibDecoder::Decode(MakeDib(c.layout), image), kestDibDecoder::ok) << c.name;
        ASSERT_EQ(image.size(), QSize(2, 2)) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.topLeft) << c.name;
        EXPECT_EQ(image.pixel(1, 0), c.topRight) << c.name;
        EXPECT_EQ(image.pixel(0, 1), c.bottomLeft) << c.name;
        EXPECT_EQ(image.pixel(1, 1), c.bottomRight) << c.name;
    }
}

TEST(kestDibDecoder, RefusesBadHeadersBeforeReadingPixels)
{
    // 16 zero bytes are the two 24-bit rows of the 2x2 layout, 6 bytes each padded to 8.
    const QByteArray rows24(16, '\0');
    struct Case
    {
        const char* name;
        QByteArray dib;
        kestDibDecoder::Result expected;
    };
    // Cases of note: "header size past the buffer" keeps 40 bytes but sets the size byte to 124.
    // 100000 by 100000 is 10^10 pixels. The lowest qint32 height has no positive counterpart in 32
    // bits.
    const Case cases[] = {
        {"shorter than a header", MakeDib({.rows = rows24}).left(39), kestDibDecoder::badHeaderSize},
        {"core header size", MakeDib({.headerSize = 12, .rows = rows24}), kestDibDecoder::badHeaderSize},
        {"header size past the buffer", MakeDib({.rows = rows24}).left(40).replace(0, 1, "\x7c"),
         kestDibDecoder::badHeaderSize},
        {"zero width", MakeDib({.width = 0, .rows = rows24}), kestDibDecoder::zeroSize},
        {"zero height", MakeDib({.height = 0, .rows = rows24}), kestDibDecoder::zeroSize},
        {"negative width", MakeDib({.width = -2, .rows = rows24}), kestDibDecoder::badSize},
        {"height of the lowest int",
         MakeDib({.height = std::numeric_limits<qint32>::min(), .rows = rows24}), kestDibDecoder::badSize},
        {"more pixels than a preview may have", MakeDib({.width = 100000, .height = 100000, .rows = rows24}),
         kestDibDecoder::badSize},
        {"two planes", MakeDib({.planes = 2, .rows = rows24}), kestDibDecoder::badPlanes},
        {"2 bits per pixel", MakeDib({.bitCount = 2, .rows = rows24}), kestDibDecoder::badBitCount},
        {"0 bits per pixel", MakeDib({.bitCount = 0, .rows = rows24}), kestDibDecoder::badBitCount},
        {"run-length compression", MakeDib({.bitCount = 8, .compression = 1, .rows = rows24}),
         kestDibDecoder::badCompression},
        {"masks on 24 bits", MakeDib({.compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}, .rows = rows24}),
         kestDibDecoder::badCompression},
        {"masks missing", MakeDib({.bitCount = 16, .compression = 3}), kestDibDecoder::badMasks},
        {"mask with a gap",
         MakeDib({.bitCount = 16, .compression = 3, .masks = {0x0F0F, 0x00F0, 0}, .rows = rows24}),
         kestDibDecoder::badMasks},
        {"all masks empty", MakeDib({.bitCount = 16, .compression = 3, .masks = {0, 0, 0}, .rows = rows24}),
         kestDibDecoder::badMasks},
        {"more colours than 1 bit allows", MakeDib({.bitCount = 1, .clrUsed = 3, .palette = {0, 0, 0}, .rows = rows24}),
         kestDibDecoder::badPalette},
        {"8 bit table missing", MakeDib({.bitCount = 8, .rows = rows24}), kestDibDecoder::badPalette},
        {"huge hint table on 24 bits", MakeDib({.clrUsed = 0xFFFFFFFF, .rows = rows24}), kestDibDecoder::badPalette},
        {"last row one byte short", MakeDib({.rows = rows24.left(15)}), kestDibDecoder::truncated},
        {"more rows than arrived", MakeDib({.height = 30000, .rows = rows24}), kestDibDecoder::truncated},
    };
    for (const Case& c : cases) {
        // The image starts non-null, so the isNull check shows that Decode clears its output on
        // every refusal.
        QImage image(1, 1, QImage::Format_RGB32);
        EXPECT_EQ(kestDibDecoder::Decode(c.dib, image), c.expected) << c.name;
        EXPECT_TRUE(image.isNull()) << c.name;
    }
}

TEST(kestDibDecoder, EveryCutOfAValidBitmapIsRefused)
{
    // 3x3 at 8 bits: each row of 3 bytes is padded to 4, giving 12 bytes of rows after a 4-entry
    // table.
    const QByteArray dib = MakeDib({.width = 3, .height = 3, .bitCount = 8, .clrUsed = 4,
                                    .palette = {1, 2, 3, 4}, .rows = QByteArray(12, '\x03')});
    QImage image;
    ASSERT_EQ(kestDibDecoder::Decode(dib, image), kestDibDecoder::ok);
    // Every prefix, from empty up to one byte short, must fail, whichever field the cut lands in.
    for (qsizetype n = 0; n < dib.size(); ++n)
        EXPECT_NE(kestDibDecoder::Decode(dib.left(n), image), kestDibDecoder::ok) << n;
}

TEST(kestDibDecoder, PixelRowsFollowTheFullColourTable)
{
    // An 8-bit bitmap without biClrUsed carries 256 entries: rows at biSize + 1024.
    QList<quint32> palette(256, 0);
    // Entry 7 is the only non-black colour, so pixel byte 7 shows blue only if the rows are read
    // after all 256 four-byte entries.
    palette[7] = 0x0000FF;
    const QByteArray dib = MakeDib({.width = 1, .height = 1, .bitCount = 8, .palette = palette,
                                    .rows = Bytes({7, 0, 0, 0})});
    // ReadHeader fills the Header without decoding any pixels.
    kestDibDecoder::Header header;
    ASSERT_EQ(kestDibDecoder::ReadHeader(dib, header), kestDibDecoder::ok);
    EXPECT_EQ(header.pixelOffset, 40 + 1024);
    QImage image;
    ASSERT_EQ(kestDibDecoder::Decode(dib, image), kestDibDecoder::ok);
    EXPECT_EQ(image.pixel(0, 0), kBlue);
}

TEST(kestDibDecoder, Encode24MakesABottomUpDibThatDecodesBack)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, kRed);
    image.setPixel(1, 0, kGreen);
    image.setPixel(2, 0, kBlue);
    image.setPixel(0, 1, kWhite);
    image.setPixel(1, 1, kBlack);
    image.setPixel(2, 1, 0xFF123456);

    const QByteArray dib = kestDibDecoder::Encode24(image);
    // 40-byte header, no table, rows of 9 bytes padded to 12.
    ASSERT_EQ(dib.size(), 40 + 24);
    // The size field at offset 20 holds 24: two rows of 9 bytes, each padded to 12.
    EXPECT_EQ(qFromLittleEndian<quint32>(dib.constData()), 40u);
    EXPECT_EQ(qFromLittleEndian<quint16>(dib.constData() + 14), 24);
    EXPECT_EQ(qFromLittleEndian<quint32>(dib.constData() + 20), 24u);
    // The first stored row is the image's bottom row.
    EXPECT_EQ(dib.mid(40, 3), Bytes({255, 255, 255}));

    QImage back;
    ASSERT_EQ(kestDibDecoder::Decode(dib, back), kestDibDecoder::ok);
    // The round trip keeps every colour exactly, including 0xFF123456.
    EXPECT_EQ(back, image);
    // A null image encodes to an empty array.
    EXPECT_TRUE(kestDibDecoder::Encode24(QImage()).isEmpty());
}
