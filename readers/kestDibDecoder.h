#pragma once
// Our own reader of packed device-independent bitmaps: a BITMAPINFOHEADER (or
// one of its longer versions), the colour table or colour masks, then the pixel
// rows. Preview data comes from the server and from users' files, so the whole
// layout is checked against the buffer before a single pixel is read.

#include <QByteArray>
#include <QImage>

class kestDibDecoder
{
public:
    enum Result {
        ok,
        badHeaderSize,  // shorter than a BITMAPINFOHEADER, or a header size we do not know
        zeroSize,       // biWidth or biHeight is 0
        badSize,        // negative width, or more pixels than a preview may have
        badPlanes,      // biPlanes is not 1
        badBitCount,    // not 1, 4, 8, 16, 24 or 32 bits per pixel
        badCompression, // not BI_RGB, or BI_BITFIELDS on other than 16 or 32 bits
        badMasks,       // colour masks missing, empty or not one run of bits
        badPalette,     // more colours than the bit count allows, or a table the buffer cannot hold
        truncated,      // fewer pixel rows in the buffer than the header announces
    };

    static constexpr quint32 kBiRgb = 0;
    static constexpr quint32 kBiBitfields = 3;
    static constexpr int kInfoHeaderSize = 40;
    // A preview is shown in a small window; a header asking for more pixels is
    // refused before anything is allocated.
    static constexpr qint64 kMaxPixels = qint64(1) << 25;

    struct Header
    {
        qint32 width = 0;
        qint32 height = 0; // rows, always positive; topDown says the order
        bool topDown = false;
        quint16 bitCount = 0;
        quint32 compression = 0;
        quint32 masks[3] = {0, 0, 0}; // red, green, blue, for 16 and 32 bits
        qint64 paletteOffset = 0;
        qint64 paletteEntries = 0; // entries that index pixels (up to 8 bits per pixel)
        qint64 pixelOffset = 0;
        qint64 stride = 0; // bytes per row, padded to four
    };

    // Every check; reads no pixel.
    static Result ReadHeader(const QByteArray& dib, Header& header);
    // An opaque RGB32 image of the bitmap, top row first; null unless ok.
    static Result Decode(const QByteArray& dib, QImage& image);
    // The image as a packed 24-bit bottom-up DIB with a 40-byte header and no
    // colour table; biSizeImage is filled in. Empty for a null image.
    static QByteArray Encode24(const QImage& image);

    static const char* ResultText(Result result);
};
