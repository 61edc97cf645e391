/*
 * Tests for the preview renderer, which turns a packed bitmap, an encoded picture or a metafile
 * into a target bitmap or the window's surface. FitSize sets the drawn size, and the bitmap slot
 * is filled on the fixed background at the margin, clipped to the window's client area. Refused
 * input leaves the slot as it was or empties it, depending on how far the call got before failing.
 * Metafiles play into the window's surface rather than the slot. The tests also cover the helpers
 * for metafile bits and packed bitmaps.
 */
#include "readers/kestPreviewRenderer.h"
#include "tests/readers/PixelHelpers.h"

#include "protocol/kestPreviewWindow.h"
#include "readers/kestDibDecoder.h"

#include "DibBytes.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {


// Encodes a solid image as a 24-bit packed bitmap, so each test starts from a known colour and
// size.
QByteArray SolidDib(int w, int h, QRgb colour)
{
    return kestDibDecoder::Encode24(Solid(w, h, colour));
}

// A one-pixel bitmap a caller left in the slot, to see whether a call touched it.
kestPreviewBitmap Sentinel()
{
    // Returns a 1 x 1 grey bitmap, so a slot that still measures 1 x 1 after a call shows the call
    // did not replace it.
    return kestPreviewRenderer::FromImage(Solid(1, 1, kGrey));
}

// The stated size is always the real byte count here, so only the test that checks refused input
// can make the two differ.
bool Draw(int kind, const QByteArray& data, kestPreviewWindow* window, kestPreviewBitmap& bitmap, int width = 10,
          int height = 10, int margin = 0)
{
    kestPreviewRenderer renderer;
    return renderer.DrawPreviewImage(kind, data, int(data.size()), window, bitmap, width, height, margin);
}

} // namespace

// Each case fits w x h into W x H keeping the ratio and truncating the other side: 3 x 7 into 10 x
// 10 is limited by height, giving width 3*10/7 = 4.28, stored as 4; 7 x 3 gives height 4 the same
// way.
TEST(kestPreviewRenderer, FitKeepsTheAspectRatioAndTruncates)
{
    struct Case
    {
        int w, h, W, H;
        QSize expected;
    };
    const Case cases[] = {
        {200, 100, 100, 100, QSize(100, 50)},
        {100, 200, 100, 100, QSize(50, 100)},
        {64, 64, 30, 30, QSize(30, 30)}, // a tie takes the full width
        {3, 7, 10, 10, QSize(4, 10)},
        {7, 3, 10, 10, QSize(10, 4)},
        {100000, 50000, 50000, 100000, QSize(50000, 25000)}, // products past 32 bits
        {5, 5, 0, 10, QSize()},
    };
    // The streamed source size names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(kestPreviewRenderer::FitSize(c.w, c.h, c.W, c.H), c.expected) << c.w << "x" << c.h;
}

// A packed bitmap is stretched to fit and drawn over the background, with the edge of width margin
// left unpainted.
TEST(kestPreviewRenderer, PackedDibIsStretchedOntoTheBackgroundAtTheMargin)
{
    kestPreviewWindow window(QSize(10, 10));
    kestPreviewBitmap bitmap;
    // 4 x 2 into 10 x 10: full width, height 5, placed at (1, 1).
    ASSERT_TRUE(Draw(1, SolidDib(4, 2, kRed), &window, bitmap, 10, 10, 1));
    ASSERT_EQ(bitmap.Size(), QSize(10, 10));
    // Pixel (0, 0) lies inside the one-pixel margin, so it keeps the background.
    EXPECT_EQ(At(bitmap, 0, 0), kestPreviewRenderer::kBackground);
    EXPECT_EQ(At(bitmap, 1, 1), kRed);
    EXPECT_EQ(At(bitmap, 9, 5), kRed);
    // The red band covers rows 1 to 5, so row 6 below it is background again.
    EXPECT_EQ(At(bitmap, 5, 6), kestPreviewRenderer::kBackground);
    // Two channels of the background colour are pinned, so changing the constant breaks this test.
    EXPECT_EQ(qRed(kestPreviewRenderer::kBackground), 206);
    EXPECT_EQ(qBlue(kestPreviewRenderer::kBackground), 218);
}

// The window is 5 x 5 but the target is 10 x 10, so only the top-left 5 x 5 is painted.
TEST(kestPreviewRenderer, OnlyTheClientAreaIsPainted)
{
    kestPreviewWindow window(QSize(5, 5));
    kestPreviewBitmap bitmap;
    ASSERT_TRUE(Draw(1, SolidDib(2, 2, kRed), &window, bitmap, 10, 10));
    EXPECT_EQ(At(bitmap, 2, 2), kRed);
    // Pixels outside the client area stay black, both to the right and below.
    EXPECT_EQ(At(bitmap, 7, 7), kBlack);
    EXPECT_EQ(At(bitmap, 2, 8), kBlack);
}

// Every refused input returns false; slotKept records whether the sentinel survives or the slot is
// emptied.
TEST(kestPreviewRenderer, RefusedInputLeavesADefinedSlot)
{
    const QByteArray dib = SolidDib(2, 2, kRed);
    QByteArray zeroWidth = dib;
    // Byte offset 4 of a packed bitmap's info header holds the width, so this copy claims zero
    // width.
    qToLittleEndian<qint32>(0, zeroWidth.data() + 4);
    QByteArray twoPlanes = dib;
    // Offset 12 holds the plane count, and a value of 2 makes the header invalid.
    qToLittleEndian<quint16>(2, twoPlanes.data() + 12);
    kestPreviewWindow window(QSize(10, 10));
    kestPreviewRenderer renderer;

    struct Case
    {
        const char* name;
        int kind;
        QByteArray data;
        int statedSize;
        kestPreviewWindow* window;
        int width;
        // True when the 1 x 1 sentinel is still in the slot after the call.
        bool slotKept; // else the slot ends null
    };
    const Case cases[] = {
        {"no data", 1, QByteArray(), 0, &window, 10, true},
        {"no data of another kind", 9, QByteArray(), 0, &window, 10, true},
        {"no window", 1, dib, int(dib.size()), nullptr, 10, true},
        {"stated size above what arrived", 1, dib, int(dib.size()) + 1, &window, 10, true},
        {"stated size below what arrived", 1, dib, int(dib.size()) - 1, &window, 10, true},
        {"zero width in the header", 1, zeroWidth, int(zeroWidth.size()), &window, 10, true},
        {"bad header", 1, twoPlanes, int(twoPlanes.size()), &window, 10, false},
        {"no target width", 1, dib, int(dib.size()), &window, 0, false},
        {"encoded bytes that decode to nothing", 3, "not a picture", 13, &window, 10, true},
    };
    // A fresh sentinel for each case keeps one case's result from leaking into the next.
    for (const Case& c : cases) {
        kestPreviewBitmap bitmap = Sentinel();
        EXPECT_FALSE(renderer.DrawPreviewImage(c.kind, c.data, c.statedSize, c.window, bitmap, c.width, 10, 0))
            << c.name;
        EXPECT_EQ(bitmap.IsNull(), !c.slotKept) << c.name;
    }
}

// A transparent PNG with one red pixel shows that encoded pictures are composited over white
// before they are fitted like a packed bitmap.
TEST(kestPreviewRenderer, EncodedPictureIsLaidOverWhiteAndDrawnLikeABitmap)
{
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(0, 0, kRed);
    QByteArray png;
    QBuffer device(&png);
    device.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&device, "PNG"));

    kestPreviewWindow window(QSize(8, 8));
    kestPreviewBitmap bitmap;
    ASSERT_TRUE(Draw(3, png, &window, bitmap, 8, 8));
    EXPECT_EQ(At(bitmap, 0, 0), kRed);
    // This pixel was transparent in the source, so the white underlay shows through.
    EXPECT_EQ(At(bitmap, 7, 0), kWhite);
    // The 4 x 2 picture fits 8 x 8 as 8 x 4, so row 6 is background.
    EXPECT_EQ(At(bitmap, 0, 6), kestPreviewRenderer::kBackground);
}

// A metafile is played onto the window's surface, so the bitmap slot keeps its 1 x 1 sentinel.
TEST(kestPreviewRenderer, MetafileIsPlayedIntoTheWindowNotTheSlot)
{
    WmfBuilder wmf;
    wmf.objects = 1;
    wmf.Record(0x020C, {10, 10})                  // window extent 10 x 10
        .Record(0x02FC, {0, 0x0000, 0x00FF, 0})   // solid blue brush: COLORREF 0x00FF0000, low word first
        .Record(0x012D, {0})
        .Record(0x041B, {5, 5, 0, 0});            // rectangle (0, 0) to (5, 5)

    kestPreviewWindow window(QSize(20, 20));
    window.SetSurface(kestPreviewRenderer::FromImage(Solid(20, 20, kGrey)));
    kestPreviewBitmap bitmap = Sentinel();
    ASSERT_TRUE(Draw(2, wmf.Bits(), &window, bitmap, 20, 20));
    EXPECT_EQ(bitmap.Size(), QSize(1, 1));
    EXPECT_EQ(At(window.Surface(), 4, 4), kBlue);
    // Outside the rectangle the surface keeps the grey it started with.
    EXPECT_EQ(At(window.Surface(), 15, 15), kGrey);

    kestPreviewWindow fresh(QSize(20, 20));
    // Only the first 20 bytes are passed, so the metafile cannot be played and a fresh window gets
    // no surface.
    EXPECT_FALSE(Draw(2, wmf.Bits().left(20), &fresh, bitmap));
    EXPECT_TRUE(fresh.Surface().IsNull());
}

// Unknown kinds return true without touching either the slot or the window.
TEST(kestPreviewRenderer, OtherKindsDrawNothing)
{
    kestPreviewWindow window(QSize(10, 10));
    kestPreviewBitmap bitmap = Sentinel();
    EXPECT_TRUE(Draw(0, "x", &window, bitmap));
    EXPECT_TRUE(Draw(7, "x", &window, bitmap));
    EXPECT_EQ(bitmap.Size(), QSize(1, 1));
    EXPECT_TRUE(window.Surface().IsNull());
}

// SetWinMetaFileBits returns its input when it checks out, and an empty array for bits cut short
// or empty.
TEST(kestPreviewRenderer, MetafileBitsAreCheckedBeforeTheHolderKeepsThem)
{
    kestPreviewRenderer renderer;
    const QByteArray bits = WmfBuilder().Record(0x0214, {1, 1}).Bits();
    EXPECT_EQ(renderer.SetWinMetaFileBits(bits), bits);
    EXPECT_TRUE(renderer.SetWinMetaFileBits(bits.left(bits.size() - 2)).isEmpty());
    EXPECT_TRUE(renderer.SetWinMetaFileBits(QByteArray()).isEmpty());
}

// Without a window the conversion fails and empties the buffer. With one, the output decodes back
// to an equal image.
TEST(kestPreviewRenderer, BitmapToPackedDibNeedsAWindow)
{
    const QImage image = Solid(3, 3, kBlue);
    kestPreviewWindow window(QSize(3, 3));
    QByteArray buffer = "old";
    EXPECT_FALSE(kestPreviewRenderer::BitmapToPackedDib(image, nullptr, buffer));
    EXPECT_TRUE(buffer.isEmpty());
    ASSERT_TRUE(kestPreviewRenderer::BitmapToPackedDib(image, &window, buffer));
    QImage back;
    ASSERT_EQ(kestDibDecoder::Decode(buffer, back), kestDibDecoder::ok);
    EXPECT_EQ(back, image);
}
