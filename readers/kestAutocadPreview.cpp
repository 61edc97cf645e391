#include "readers/kestAutocadPreview.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

constexpr unsigned char kDwgImageSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                 0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr qint64 kDwgImageAddressOffset = 13;
constexpr qint64 kDwgImageEntrySize = 9;

// Reads at a position; bytes past the end read as zero, as an early end of
// file leaves the zeroed fields the format check then refuses.
class DwgPreviewBytes
{
public:
    explicit DwgPreviewBytes(QByteArrayView bytes) : m_bytes(bytes) {}
    void Read(qint64 offset, void* target, qint64 size) const
    {
        std::memset(target, 0, size_t(size));
        if (offset < 0 || offset >= m_bytes.size())
            return;
        std::memcpy(target, m_bytes.data() + offset, size_t(std::min(size, m_bytes.size() - offset)));
    }
    qint32 Int32(qint64 offset) const
    {
        unsigned char bytes[4];
        Read(offset, bytes, 4);
        return qFromLittleEndian<qint32>(bytes);
    }
    quint8 Byte(qint64 offset) const
    {
        quint8 value = 0;
        Read(offset, &value, 1);
        return value;
    }

private:
    QByteArrayView m_bytes;
};

} // namespace

int kestAutocadPreview::ReadPreviewBitmapFrom(QByteArrayView file, QByteArray& buffer, int& kind)
{
    buffer.clear();
    const DwgPreviewBytes reader(file);
    char version[6];
    reader.Read(0, version, sizeof version);
    if (std::memcmp(version, "AC10", 4) != 0)
        return 0;
    const qint32 address = reader.Int32(kDwgImageAddressOffset);
    if (address < 0)
        return 0;
    unsigned char sentinel[16];
    reader.Read(address, sentinel, sizeof sentinel);
    if (std::memcmp(sentinel, kDwgImageSentinel, sizeof kDwgImageSentinel) != 0)
        return 0;
    const int count = reader.Byte(qint64(address) + 20);
    for (int i = 0; i < count; ++i) {
        const qint64 entry = qint64(address) + 21 + i * kDwgImageEntrySize;
        if (reader.Byte(entry) != 2)
            continue;
        const qint32 start = reader.Int32(entry + 1);
        const qint32 size = reader.Int32(entry + 5);
        // The first bitmap entry is the picture; one the file cannot hold is none.
        if (start < 0 || size < 0 || qint64(start) + size > file.size())
            return 0;
        kind = 1;
        buffer = file.sliced(start, size).toByteArray();
        return size;
    }
    return 0;
}

int kestAutocadPreview::ReadPreviewBitmap(const QString& path, QByteArray& buffer, int& kind) const
{
    buffer.clear();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    // The header decides before the rest is read: most files are no drawing.
    if (file.peek(4) != QByteArrayView("AC10"))
        return 0;
    // Mapped, so only the pages of the header, the section and the picture are read.
    if (const uchar* mapped = file.map(0, file.size()))
        return ReadPreviewBitmapFrom(QByteArrayView(mapped, file.size()), buffer, kind);
    const QByteArray bytes = file.readAll();
    return ReadPreviewBitmapFrom(bytes, buffer, kind);
}
