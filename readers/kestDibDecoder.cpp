/*
 * Decodes and encodes packed DIBs without any platform bitmap code. ReadHeader makes every size
 * and layout check and records offsets, stride and masks. Decode then reads palette and pixels
 * with no bounds tests of its own, so any change to the layout reading must keep ReadHeader's
 * guarantees. Encode24 writes the reverse, a bottom-up 24-bit DIB.
 */
#include "readers/kestDibDecoder.h"

#include <QtEndian>

#include <bit>
#include <limits>

namespace {

// Offsets of the BITMAPINFOHEADER fields.
constexpr int kOffWidth = 4;
constexpr int kOffHeight = 8;
constexpr int kOffPlanes = 12;
constexpr int kOffBitCount = 14;
constexpr int kOffCompression = 16;
constexpr int kOffClrUsed = 32;
constexpr int kOffMasks = 40;

// No bounds check: each caller first proves that offset plus sizeof(T) lies inside bytes.
template <typename T> T At(const QByteArray& bytes, qint64 offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

bool IsKnownHeaderSize(quint32 size)
{
    // BITMAPINFOHEADER, its two undocumented mask extensions, BITMAPV4HEADER, BITMAPV5HEADER.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// A mask must be one run of set bits; an empty one gives a channel of 0.
bool IsMaskUsable(quint32 mask)
{
    if (mask == 0)
        return true;
    // Shifting away the trailing zeros leaves one run of ones exactly when run + 1 is a power of
    // two. Example: 0x0F0 gives 0xF, and 0xF & 0x10 is 0; 0x0A gives 0x5, and 0x5 & 0x6 is 4,
    // refused.
    const quint32 run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

quint8 Channel(quint32 pixel, quint32 mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    // Example for the narrow case below: a 5-bit value of 31 gives (7905 + 15) / 31 = 255, and 16
    // gives 132; the added half divisor rounds to nearest.
    const int bits = std::popcount(mask);
    const quint32 value = (pixel & mask) >> shift;
    if (bits >= 8)
        return quint8(value >> (bits - 8));
    // Spread a narrow channel over 0..255, so that full means 255.
    return quint8((value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

} // namespace

kestDibDecoder::Result kestDibDecoder::ReadHeader(const QByteArray& dib, Header& header)
{
    header = Header();
    const qint64 size = dib.size();
    // All fixed fields read below, up to biClrUsed, lie in the first 40 bytes, so this one test
    // covers them.
    if (size < kInfoHeaderSize)
        return badHeaderSize;
    const quint32 headerSize = At<quint32>(dib, 0);
    // A header claiming more bytes than the buffer holds is refused before any offset is built
    // from it.
    if (!IsKnownHeaderSize(headerSize) || headerSize > size)
        return badHeaderSize;

    const qint32 width = At<qint32>(dib, kOffWidth);
    const qint32 height = At<qint32>(dib, kOffHeight);
    if (width == 0 || height == 0)
        return zeroSize;
    // A negative height means top-down rows; the lowest qint32 is refused because it has no
    // positive qint32 counterpart for header.height.
    if (width < 0 || height == std::numeric_limits<qint32>::min())
        return badSize;
    const qint64 rows = height < 0 ? -qint64(height) : qint64(height);
    // The product is taken in 64 bits, so even 2^31 by 2^31 cannot overflow.
    if (qint64(width) * rows > kMaxPixels)
        return badSize;
    if (At<quint16>(dib, kOffPlanes) != 1)
        return badPlanes;
    const quint16 bitCount = At<quint16>(dib, kOffBitCount);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return badBitCount;
    const quint32 compression = At<quint32>(dib, kOffCompression);
    if (compression != kBiRgb && !(compression == kBiBitfields && (bitCount == 16 || bitCount == 32)))
        return badCompression;

    header.width = width;
    header.height = qint32(rows);
    header.topDown = height < 0;
    header.bitCount = bitCount;
    header.compression = compression;

    qint64 offset = headerSize;
    if (compression == kBiBitfields) {
        // A plain header is followed by the three masks; longer headers hold them.
        const qint64 maskOffset = kOffMasks;
        // Only the 40-byte header needs the 12 mask bytes stepped over; at 52 bytes and more the
        // header itself covers offsets 40 to 51.
        if (headerSize == kInfoHeaderSize)
            offset += 12;
        // Matters for the 40-byte header, whose masks lie past the part already checked.
        if (maskOffset + 12 > size)
            return badMasks;
        for (int i = 0; i < 3; ++i) {
            header.masks[i] = At<quint32>(dib, maskOffset + 4 * i);
            if (!IsMaskUsable(header.masks[i]))
                return badMasks;
        }
        // A single mask may be empty, but not all three.
        if ((header.masks[0] | header.masks[1] | header.masks[2]) == 0)
            return badMasks;
    } else if (bitCount == 16) {
        // Without BI_BITFIELDS, 16 bits means 5-5-5 and 32 bits means 8-8-8 in the low three
        // bytes.
        header.masks[0] = 0x7C00;
        header.masks[1] = 0x03E0;
        header.masks[2] = 0x001F;
    } else if (bitCount == 32) {
        header.masks[0] = 0x00FF0000;
        header.masks[1] = 0x0000FF00;
        header.masks[2] = 0x000000FF;
    }

    // The table holds biClrUsed entries, or the full 2^bits when that is 0. Above
    // 8 bits a table is only a hint for palette devices and is stepped over.
    const qint64 clrUsed = At<quint32>(dib, kOffClrUsed);
    qint64 entries = clrUsed;
    // Example: 8 bits with biClrUsed 0 gives 256 entries, and 300 is refused. At 16 bits and more
    // paletteEntries stays 0, so Decode uses no table.
    if (bitCount <= 8) {
        const qint64 full = qint64(1) << bitCount;
        if (clrUsed > full)
            return badPalette;
        if (clrUsed == 0)
            entries = full;
        header.paletteEntries = entries;
    }
    // Dividing the remaining bytes rather than multiplying entries keeps the test free of overflow
    // for a biClrUsed near 2^32.
    if (offset > size || entries > (size - offset) / 4)
        return badPalette;
    header.paletteOffset = offset;
    offset += entries * 4;

    // Example: 3 pixels at 24 bits are 72 bits, rounded up to 96, so 12 bytes a row.
    header.stride = ((qint64(width) * bitCount + 31) / 32) * 4;
    // Stride is at least 4 and offset is no more than size here, so the division is sound; bytes
    // after the last row are allowed.
    if (rows > (size - offset) / header.stride)
        return truncated;
    header.pixelOffset = offset;
    return ok;
}

kestDibDecoder::Result kestDibDecoder::Decode(const QByteArray& dib, QImage& image)
{
    image = QImage();
    Header h;
    const Result result = ReadHeader(dib, h);
    if (result != ok)
        return result;

    // A null image means the allocation failed, reported as a size fault.
    QImage out(h.width, h.height, QImage::Format_RGB32);
    if (out.isNull())
        return badSize;

    // Indices past a short table show black, as the system draws them.
    QRgb palette[256];
    // All 256 slots are filled, so any 8-bit index, even one past the table, reads a defined
    // colour.
    for (qint64 i = 0; i < 256; ++i) {
        if (i < h.paletteEntries) {
            // Entries are stored blue, green, red, unused, so in the little-endian word red is
            // bits 16 to 23.
            const quint32 bgrx = At<quint32>(dib, h.paletteOffset + 4 * i);
            palette[i] = qRgb((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
        } else {
            palette[i] = qRgb(0, 0, 0);
        }
    }

    const auto* base = reinterpret_cast<const uchar*>(dib.constData()) + h.pixelOffset;
    for (int y = 0; y < h.height; ++y) {
        const uchar* src = base + qint64(y) * h.stride;
        // Bottom-up DIBs store the last image row first.
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(h.topDown ? y : h.height - 1 - y));
        for (int x = 0; x < h.width; ++x) {
            switch (h.bitCount) {
            case 1:
                // Pixels are packed from the high bit of each byte: pixel 0 is bit 7, and the high
                // nibble is the left pixel at 4 bits.
                dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case 8:
                dst[x] = palette[src[x]];
                break;
            case 16: {
                const quint32 p = qFromLittleEndian<quint16>(src + 2 * x);
                dst[x] = qRgb(Channel(p, h.masks[0]), Channel(p, h.masks[1]), Channel(p, h.masks[2]));
                break;
            }
            case 24:
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            case 32: {
                const quint32 p = qFromLittleEndian<quint32>(src + 4 * x);
                dst[x] = qRgb(Channel(p, h.masks[0]), Channel(p, h.masks[1]), Channel(p, h.masks[2]));
                break;
            }
            }
        }
    }
    image = std::move(out);
    return ok;
}

QByteArray kestDibDecoder::Encode24(const QImage& image)
{
    if (image.isNull())
        return QByteArray();
    // Converting first gives one 32-bit pixel layout to read, whatever the source format.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const qint64 stride = ((qint64(rgb.width()) * 24 + 31) >> 5) * 4;
    const qint64 sizeImage = stride * rgb.height();
    // The zero fill leaves compression BI_RGB, no colour table, the remaining header fields 0 and
    // the row padding cleared.
    QByteArray dib(kInfoHeaderSize + sizeImage, '\0');
    char* p = dib.data();
    qToLittleEndian<quint32>(kInfoHeaderSize, p);
    qToLittleEndian<qint32>(rgb.width(), p + kOffWidth);
    qToLittleEndian<qint32>(rgb.height(), p + kOffHeight);
    qToLittleEndian<quint16>(1, p + kOffPlanes);
    qToLittleEndian<quint16>(24, p + kOffBitCount);
    qToLittleEndian<quint32>(quint32(sizeImage), p + 20);
    for (int y = 0; y < rgb.height(); ++y) {
        // Bottom-up: the last image row is the first in the buffer.
        auto* dst = reinterpret_cast<uchar*>(p + kInfoHeaderSize + qint64(rgb.height() - 1 - y) * stride);
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            dst[3 * x] = uchar(qBlue(src[x]));
            dst[3 * x + 1] = uchar(qGreen(src[x]));
            dst[3 * x + 2] = uchar(qRed(src[x]));
        }
    }
    return dib;
}

const char* kestDibDecoder::ResultText(Result result)
{
    switch (result) {
    case ok:
        return "ok";
    case badHeaderSize:
        return "bad header size";
    case zeroSize:
        return "zero width or height";
    case badSize:
        return "bad width or height";
    case badPlanes:
        return "bad plane count";
    case badBitCount:
        return "bad bit count";
    case badCompression:
        return "unsupported compression";
    case badMasks:
        return "bad colour masks";
    case badPalette:
        return "bad colour table";
    case truncated:
        return "pixel rows cut short";
    }
    // Reached for a value outside the enumeration.
    return "unknown";
}
