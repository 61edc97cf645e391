#include "platform/GifMeasure.h"

#include <QtEndian>

#include <algorithm>

namespace {

// Steps over a chain of sub-blocks (a length byte, then that many bytes)
// up to its empty one; false when the bytes end first.
bool SkipGifSubBlocks(QByteArrayView bytes, qsizetype& at)
{
    while (at < bytes.size()) {
        const quint8 length = quint8(bytes[at]);
        ++at;
        if (length == 0)
            return true;
        at += length;
    }
    return false;
}

qsizetype GifColourTableBytes(quint8 flags)
{
    return (flags & 0x80) ? 3 * (qsizetype(2) << (flags & 7)) : 0;
}

} // namespace

bool MeasureGif(QByteArrayView bytes, GifMeasure& measure)
{
    measure = GifMeasure();
    constexpr qsizetype kScreenEnd = 13;
    if (bytes.size() < kScreenEnd ||
        (!bytes.startsWith(QByteArrayView("GIF87a")) && !bytes.startsWith(QByteArrayView("GIF89a"))))
        return false;
    const auto word = [&bytes](qsizetype at) { return int(qFromLittleEndian<quint16>(bytes.data() + at)); };
    measure.width = word(6);
    measure.height = word(8);
    qsizetype at = kScreenEnd + GifColourTableBytes(quint8(bytes[10]));
    while (at < bytes.size()) {
        const quint8 kind = quint8(bytes[at]);
        if (kind == 0x21) {
            at += 2;
            if (!SkipGifSubBlocks(bytes, at))
                break;
        } else if (kind == 0x2C) {
            if (bytes.size() - at < 10)
                break;
            const qint64 right = qint64(word(at + 1)) + word(at + 5);
            const qint64 bottom = qint64(word(at + 3)) + word(at + 7);
            ++measure.frames;
            measure.pixels += std::max<qint64>(measure.width, right) * std::max<qint64>(measure.height, bottom);
            // The minimum code size, then the frame's coded bytes.
            at += 10 + GifColourTableBytes(quint8(bytes[at + 9])) + 1;
            if (!SkipGifSubBlocks(bytes, at))
                break;
        } else {
            // The trailer, or bytes no player reads past.
            break;
        }
    }
    return true;
}
