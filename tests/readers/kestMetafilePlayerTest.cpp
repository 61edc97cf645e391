/*
 * Exercises kestMetafilePlayer, which checks metafile bytes and plays them onto a QPainter. Played
 * draws onto a white 20 x 20 image scaled over its whole rectangle. Header and RecordBytes build
 * raw headers and records byte by byte, so malformed input can be made. WmfBuilder builds
 * well-formed records from a function number and 16-bit parameters. The tests check that
 * IsMetafile and Play give the same answer, then read single pixels to see what was drawn.
 */
#include "readers/kestMetafilePlayer.h"
#include "tests/readers/PixelHelpers.h"

#include "readers/kestDibDecoder.h"

#include "DibBytes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {


// Plays the bits into a white 20 x 20 image over its whole area.
QImage Played(const QByteArray& bits, bool* played = nullptr)
{
    // The ground is white, so any pixel still kWhite was not drawn on.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    const bool result = kestMetafilePlayer::Play(bits, painter, image.rect());
    painter.end();
    if (played)
        *played = result;
    return image;
}

// Builds an 18-byte header in the standard metafile layout: type, header size in 16-bit words and
// version, then file size, object count, largest record and parameter count, all left zero here.
QByteArray Header(quint16 type, quint16 words, quint16 version)
{
    QByteArray out;
    PutLe16(out, type);
    PutLe16(out, words);
    PutLe16(out, version);
    PutLe32(out, 0);
    PutLe16(out, 0);
    PutLe32(out, 0);
    PutLe16(out, 0);
    return out;
}

// A record is a 32-bit size in words, a 16-bit function, then zero-filled parameters. The three
// head words count in the size, so RecordBytes(5, 0x0214) gives 6 + 4 = 10 bytes. Sizes below 3,
// and 0xFFFFFFFF, which becomes int -1, add no parameters.
QByteArray RecordBytes(quint32 words, quint16 function)
{
    QByteArray out;
    PutLe32(out, words);
    PutLe16(out, function);
    out.append(QByteArray(2 * qMax<int>(0, int(words) - 3), '\0'));
    return out;
}

} // namespace

TEST(kestMetafilePlayer, RecognisesOnlyWellFormedBits)
{
    const QByteArray eof = RecordBytes(3, 0);
    const QByteArray moveTo = RecordBytes(5, 0x0214);
    struct Case
    {
        const char* name;
        QByteArray bits;
        bool expected;
    };
    // Records are walked from the header on. A size under three words, a record running past the
    // end, a huge size, or two leftover bytes too few for a 6-byte head each reject the whole
    // buffer. Bytes after the end record are never read. moveTo.left(8) keeps 8 of its 10 bytes.
    const Case cases[] = {
        {"header and end record", Header(1, 9, 0x300) + eof, true},
        {"disk metafile of version 1", Header(2, 9, 0x100) + moveTo + eof, true},
        {"records fill the buffer without an end record", Header(1, 9, 0x300) + moveTo, true},
        {"bytes after the end record are not read", Header(1, 9, 0x300) + eof + "junk", true},
        {"empty", QByteArray(), false},
        {"header cut short", Header(1, 9, 0x300).left(17), false},
        {"unknown type", Header(3, 9, 0x300) + eof, false},
        {"header of eight words", Header(1, 8, 0x300) + eof, false},
        {"unknown version", Header(1, 9, 0x200) + eof, false},
        {"record shorter than its own head", Header(1, 9, 0x300) + RecordBytes(2, 0x0214) + eof, false},
        {"record past the end", Header(1, 9, 0x300) + moveTo.left(8), false},
        {"record size of four thousand million words",
         Header(1, 9, 0x300) + RecordBytes(0xFFFFFFFF, 0x0214).left(6), false},
        {"trailing part of a record head", Header(1, 9, 0x300) + moveTo + "\x03\x00", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestMetafilePlayer::IsMetafile(c.bits), c.expected) << c.name;
        // The flag starts with the opposite answer, which proves that Play wrote it, and Play must
        // agree with IsMetafile.
        bool played = !c.expected;
        const QImage image = Played(c.bits, &played);
        EXPECT_EQ(played, c.expected) << c.name;
    }
}

TEST(kestMetafilePlayer, NewObjectsTakeTheLowestFreeSlot)
{
    WmfBuilder wmf;
    // With two slots, the third brush finds none free.
    wmf.objects = 2;
    wmf.Record(0x02FA, {5, 0, 0, 0, 0})            // slot 0: null pen
        .Record(0x02FC, {0, 0x00FF, 0, 0})         // slot 1: red brush
        .Record(0x01F0, {0})                       // slot 0 freed
        .Record(0x02FC, {0, 0xFF00, 0, 0})         // slot 0 again: green brush
        .Record(0x02FC, {0, 0, 0x00FF, 0})         // no slot free: dropped
        .Record(0x012D, {0})
        .Record(0x012D, {7})                       // out of range: ignored
        .Record(0x041B, {20, 20, 0, 0});
    // The rectangle fills with the green brush in slot 0. The null pen was deleted before any
    // select, so the default black pen draws the outline through the corner pixel.
    const QImage image = Played(wmf.Bits());
    EXPECT_EQ(image.pixel(10, 10), kGreen);
    EXPECT_EQ(image.pixel(0, 0), kBlack); // the default pen is still selected
}

TEST(kestMetafilePlayer, WindowExtentIsStretchedOntoTheTarget)
{
    WmfBuilder wmf;
    wmf.objects = 2;
    wmf.Record(0x020B, {100, 100})                 // origin (100, 100)
        .Record(0x020C, {4, 4})                    // extent 4 x 4
        .Record(0x02FA, {5, 0, 0, 0, 0})           // slot 0: null pen
        .Record(0x012D, {0})
        .Record(0x02FC, {0, 0, 0x00FF, 0})         // slot 1: blue brush
        .Record(0x012D, {1})
        .Record(0x041B, {102, 102, 100, 100});     // top-left quarter
    // The 4 x 4 window at (100, 100) is stretched over 20 x 20 pixels, five per unit. The
    // rectangle from 100 to 102 covers pixels 0 to 9, so (9, 9) is blue and (10, 10) stays white.
    // The null pen keeps any outline off the image.
    const QImage image = Played(wmf.Bits());
    EXPECT_EQ(image.pixel(0, 0), kBlue);
    EXPECT_EQ(image.pixel(9, 9), kBlue);
    EXPECT_EQ(image.pixel(10, 10), kWhite);
    EXPECT_EQ(image.pixel(15, 15), kWhite);
}

TEST(kestMetafilePlayer, StretchedBitmapsAreDrawnWithTheDibReader)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, kRed);
    picture.setPixel(1, 0, kGreen);
    picture.setPixel(0, 1, kBlue);
    picture.setPixel(1, 1, kBlack);
    const QByteArray dib = kestDibDecoder::Encode24(picture);

    WmfBuilder wmf;
    // Raster operation, colour usage, source (h, w, y, x), destination (h, w, y, x).
    wmf.Record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 20, 20, 0, 0}, dib);
    // Each source pixel stretches to ten destination pixels. The top row of the bitmap shows red
    // then green, and the bottom row starts blue.
    const QImage image = Played(wmf.Bits());
    EXPECT_EQ(image.pixel(2, 2), kRed);
    EXPECT_EQ(image.pixel(17, 2), kGreen);
    EXPECT_EQ(image.pixel(2, 17), kBlue);

    // A source reaching past the bitmap draws only the part on it, in proportion.
    WmfBuilder wide;
    // A source width of 4 over a 2-pixel bitmap puts only half the source on the bitmap. That half
    // fills the left half of the destination at five pixels per source pixel: red to 4, green to
    // 9, white beyond.
    wide.Record(0x0F43, {0x0020, 0x00CC, 0, 2, 4, 0, 0, 20, 20, 0, 0}, dib);
    const QImage half = Played(wide.Bits());
    EXPECT_EQ(half.pixel(2, 5), kRed);
    EXPECT_EQ(half.pixel(7, 5), kGreen);
    EXPECT_EQ(half.pixel(15, 5), kWhite);

    // A negative destination width mirrors the picture.
    WmfBuilder mirrored;
    // With x 20 and width -20 the destination runs right to left, so green lands at the left edge
    // and red at the right.
    mirrored.Record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 20, -20, 0, 20}, dib);
    const QImage flipped = Played(mirrored.Bits());
    EXPECT_EQ(flipped.pixel(0, 2), kGreen);
    EXPECT_EQ(flipped.pixel(19, 2), kRed);

    // A bad bitmap inside the record draws nothing.
    WmfBuilder bad;
    // A cut-off copy of the DIB fails to decode, and the record leaves the ground white.
    bad.Record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 20, 20, 0, 0}, dib.left(44));
    EXPECT_EQ(Played(bad.Bits()).pixel(2, 2), kWhite);
}

TEST(kestMetafilePlayer, ParametersBeyondTheirRecordAreNotRead)
{
    WmfBuilder wmf;
    wmf.objects = 1;
    wmf.Record(0x02FC, {0, 0x00FF, 0, 0})
        .Record(0x012D, {0})
        .Record(0x0324, {1000, 0, 0, 20, 0, 20, 20})   // polygon announcing 1000 points
        .Record(0x0538, {2, 3, 3, 0, 0, 20, 0})        // two polygons, points missing
        .Record(0x041B, {20, 20})                      // rectangle without its corners
        .Record(0x0F43, {0x0020, 0x00CC, 0})           // bitmap record cut short
        .Record(0x020C, {0});                          // extent without its width
    // Every record ends before its parameters do, yet play still succeeds. Point (10, 5) lies
    // inside the triangle (0,0), (20,0), (20,20) that the first polygon's points describe. A white
    // pixel there shows the short polygon was skipped rather than drawn from the points it has.
    bool played = false;
    const QImage image = Played(wmf.Bits(), &played);
    EXPECT_TRUE(played);
    EXPECT_EQ(image.pixel(10, 5), kWhite);
}

TEST(kestMetafilePlayer, LinesAndPolygonsAreDrawn)
{
    WmfBuilder wmf;
    wmf.objects = 1;
    wmf.Record(0x0214, {10, 0})                        // move to (0, 10)
        .Record(0x0213, {10, 19})                      // line to (19, 10)
        .Record(0x02FC, {0, 0x00FF, 0, 0})
        .Record(0x012D, {0})
        .Record(0x0324, {3, 0, 0, 19, 0, 0, 8});       // triangle at the top
    // Move-to and line-to take y before x. The default black pen draws the line along row 10, and
    // the red brush fills the triangle (0,0), (19,0), (0,8), which contains (3, 2).
    const QImage image = Played(wmf.Bits());
    EXPECT_EQ(image.pixel(5, 10), kBlack);
    EXPECT_EQ(image.pixel(3, 2), kRed);
    EXPECT_EQ(image.pixel(15, 15), kWhite);
}
