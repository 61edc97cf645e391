#include "readers/kestAutocadPreview.h"

#include "platform/UserFile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

constexpr unsigned char kDwgImageSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                 0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr qint64 kDwgImageAddressOffset = 13;
constexpr qint64 kDwgImageEntrySize = 9;

// The format walk over any source of bytes: readAt(offset, size) gives what
// the source holds there, shorter (or empty) past its end. Fields past the end
// read as zero, as an early end of file leaves the zeroed fields the format
// check then refuses.
template <typename ReadAt> int ReadPicture(ReadAt&& readAt, qint64 fileSize, QByteArray& buffer, int& kind)
{
    buffer.clear();
    auto field = [&](qint64 offset, qint64 size) {
        QByteArray bytes = readAt(offset, size);
        bytes.resize(size, '\0');
        return bytes;
    };
    if (!field(0, 6).startsWith("AC10"))
        return 0;
    const qint32 address = qFromLittleEndian<qint32>(field(kDwgImageAddressOffset, 4).constData());
    if (address < 0)
        return 0;
    const QByteArray section = field(address, 21);
    if (std::memcmp(section.constData(), kDwgImageSentinel, sizeof kDwgImageSentinel) != 0)
        return 0;
    const int count = quint8(section.at(20));
    const QByteArray entries = field(qint64(address) + 21, count * kDwgImageEntrySize);
    for (int i = 0; i < count; ++i) {
        const char* entry = entries.constData() + i * kDwgImageEntrySize;
        if (entry[0] != 2)
            continue;
        const qint32 start = qFromLittleEndian<qint32>(entry + 1);
        const qint32 size = qFromLittleEndian<qint32>(entry + 5);
        // The first bitmap entry is the picture; one the file cannot hold is none.
        if (start < 0 || size < 0 || qint64(start) + size > fileSize)
            return 0;
        buffer = readAt(start, size);
        if (buffer.size() != size) {
            buffer.clear();
            return 0;
        }
        kind = 1;
        return size;
    }
    return 0;
}

} // namespace

int kestAutocadPreview::ReadPreviewBitmapFrom(QByteArrayView file, QByteArray& buffer, int& kind)
{
    auto readAt = [&](qint64 offset, qint64 size) {
        if (offset < 0 || offset >= file.size())
            return QByteArray();
        return file.sliced(offset, std::min(size, file.size() - offset)).toByteArray();
    };
    return ReadPicture(readAt, file.size(), buffer, kind);
}

int kestAutocadPreview::ReadPreviewBitmap(const QString& path, QByteArray& buffer, int& kind) const
{
    buffer.clear();
    QFile file;
    // Only the header, the section and the picture are read, each straight
    // from the file.
    if (!OpenUserFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    const qint64 fileSize = file.size();
    auto readAt = [&](qint64 offset, qint64 size) {
        if (offset < 0 || offset >= fileSize || !file.seek(offset))
            return QByteArray();
        return file.read(std::min(size, fileSize - offset));
    };
    return ReadPicture(readAt, fileSize, buffer, kind);
}
