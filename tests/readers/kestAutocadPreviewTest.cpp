/*
 * Tests reading a drawing's preview picture from bytes built in memory and from a file.
 * DwgWithImage writes "AC1018", then a section address at offset 13. At that address it puts the
 * 16-byte sentinel, an entry count byte at 84 and 9-byte entries of code, start and size from 85,
 * with the picture appended at 200. ReadPreviewBitmapFrom returns the picture's byte count, sets
 * kind and fills the buffer from the chosen entry. Every refused layout leaves the count and kind
 * at 0 and the buffer empty.
 */
#include "readers/kestAutocadPreview.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// These bytes are written unchanged at the section address, just ahead of the entry count.
const QByteArray kTestDwgSentinel = QByteArray::fromHex("1F256D07D43628289D57CA3F9D44102B");

// In the file each entry is packed into 9 bytes, a code byte and two little-endian 32-bit values,
// whatever padding the struct itself has.
struct DwgImageEntry
{
    quint8 code;
    qint32 start;
    qint32 size;
};

// Writes in place, so at + 4 must lie inside the bytes already allocated.
void PutDwg32(QByteArray& bytes, qint64 at, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + at);
}

// A drawing whose image-data section sits at 64, with the entries given; the
// picture bytes follow at 200.
QByteArray DwgWithImage(const QList<DwgImageEntry>& entries, const QByteArray& picture = "DIBDATA!",
                        qint32 address = 64)
{
    // With two entries the table ends at 85 + 18 = 103, well before the picture at 200.
    QByteArray bytes(200, '\0');
    bytes.replace(0, 6, "AC1018");
    PutDwg32(bytes, 13, address);
    bytes.replace(64, 16, kTestDwgSentinel);
    bytes[84] = char(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        bytes[85 + 9 * i] = char(entries[i].code);
        PutDwg32(bytes, 86 + 9 * i, entries[i].start);
        PutDwg32(bytes, 90 + 9 * i, entries[i].size);
    }
    // The default picture fills bytes 200 to 207, so an entry of start 200 and size 9 reaches one
    // byte past the end.
    return bytes + picture;
}

} // namespace

TEST(kestAutocadPreviewTest, BitmapEntryFromBuiltBytes)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        int count;
        int kind;
        QByteArray picture;
    };
    // Only code 2 entries are taken, and the first of them wins: start 203, size 3 yields "DAT". A
    // code 2 entry of size 0 still sets kind 1 but returns 0.
    const QList<Case> cases = {
        {"bitmap entry", DwgWithImage({{1, 200, 4}, {2, 200, 8}}), 8, 1, "DIBDATA!"},
        {"first of two bitmaps", DwgWithImage({{2, 203, 3}, {2, 200, 8}}), 3, 1, "DAT"},
        {"other codes only", DwgWithImage({{1, 200, 8}, {3, 200, 8}}), 0, 0, {}},
        {"no entries", DwgWithImage({}), 0, 0, {}},
        {"size 0", DwgWithImage({{2, 200, 0}}), 0, 1, {}},
        {"address 0", DwgWithImage({{2, 200, 8}}, "DIBDATA!", 0), 0, 0, {}},
        {"negative address", DwgWithImage({{2, 200, 8}}, "DIBDATA!", -5), 0, 0, {}},
        {"entry past the end", DwgWithImage({{2, 200, 9}}), 0, 0, {}},
        {"negative start", DwgWithImage({{2, -1, 8}}), 0, 0, {}},
        {"negative size", DwgWithImage({{2, 200, -8}}), 0, 0, {}},
        {"huge size", DwgWithImage({{2, 200, 0x7fffffff}}), 0, 0, {}},
        {"not AC10", QByteArray("\x89PNG\r\n\x1a\n") + DwgWithImage({{2, 200, 8}}), 0, 0, {}},
        {"cut before the section", DwgWithImage({{2, 200, 8}}).left(70), 0, 0, {}},
        {"empty", QByteArray(), 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer;
        // kind is reset for every case, so a leftover 1 cannot pass the next check.
        int kind = 0;
        EXPECT_EQ(kestAutocadPreview::ReadPreviewBitmapFrom(c.file, buffer, kind), c.count);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(buffer, c.picture);
    }
}

// After a good read, the missing file and the empty path both return 0 and leave kind at 7. The
// buffer, which held "DIBDATA!", ends up empty.
TEST(kestAutocadPreviewTest, ReadsFilesAndRefusesMissingOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.dwg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DwgWithImage({{2, 200, 8}}));
    file.close();
    QByteArray buffer;
    int kind = 7;
    EXPECT_EQ(kestAutocadPreview().ReadPreviewBitmap(path, buffer, kind), 8);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(buffer, "DIBDATA!");
    kind = 7;
    EXPECT_EQ(kestAutocadPreview().ReadPreviewBitmap(dir.filePath("none.dwg"), buffer, kind), 0);
    EXPECT_EQ(kestAutocadPreview().ReadPreviewBitmap(QString(), buffer, kind), 0);
    EXPECT_EQ(kind, 7);
    EXPECT_TRUE(buffer.isEmpty());
}
