/*
 * Checks copy-data framing: the encoded layout, how decoding sorts a buffer into complete,
 * incomplete or bad, and how many bytes it takes. It also checks that sending fails when nothing
 * listens.
 */
#include "platform/CopyData.h"

#include <gtest/gtest.h>

TEST(CopyDataTest, BlocksAreReadOnlyWhenWholeAndWithinTheLimit)
{
    const QByteArray block = EncodeCopyData({1111, 0x55, QByteArray("abc")});
    // Three little-endian 32-bit words come first: 1111 written as 0x457, then 0x55, then the data
    // length 3. The data follows, 15 bytes in all.
    ASSERT_EQ(block.toHex(), "57040000"
                             "55000000"
                             "03000000"
                             "616263");
    // The header holds 12 bytes, and its length word is set to all ones, far above any limit.
    QByteArray oversized(12, '\0');
    oversized[8] = char(0xFF), oversized[9] = char(0xFF), oversized[10] = char(0xFF), oversized[11] = char(0xFF);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        qsizetype maxData;
        CopyDataDecode result;
        qsizetype used;
    } cases[] = {
        {"whole", block, 3, CopyDataDecode::Complete, 15},
        {"more behind it", block + "zz", 3, CopyDataDecode::Complete, 15},
        {"header cut", block.left(11), 3, CopyDataDecode::Incomplete, 0},
        {"data cut", block.left(14), 3, CopyDataDecode::Incomplete, 0},
        {"larger than allowed", block, 2, CopyDataDecode::Bad, 0},
        // A huge size is refused from the header alone, before waiting or allocating.
        {"huge size", oversized, 2132, CopyDataDecode::Bad, 0},
        {"empty data", EncodeCopyData({1, 2, QByteArray()}), 0, CopyDataDecode::Complete, 12},
    };
    for (const Case& c : cases) {
        CopyDataMessage message;
        qsizetype used = 0;
        // The used count stays 0 unless a whole block decodes; with bytes behind the block, only
        // its first 15 are taken.
        EXPECT_EQ(DecodeCopyData(c.bytes, c.maxData, &message, &used), c.result) << c.name;
        EXPECT_EQ(used, c.used) << c.name;
        // Only the cases that hold the whole sample block are compared field by field.
        if (c.result == CopyDataDecode::Complete && c.used == 15) {
            EXPECT_EQ(message, (CopyDataMessage{1111, 0x55, QByteArray("abc")})) << c.name;
        }
    }
}

TEST(CopyDataTest, NobodyListening)
{
    // Each target here is a path in a missing folder, an empty name, or a 200-character name.
    EXPECT_FALSE(SendCopyData(QStringLiteral("/nonexistent-folder/none-1"), {1, 2, QByteArray("x")}));
    EXPECT_FALSE(SendCopyData(QString(), {1, 2, QByteArray("x")}));
    EXPECT_FALSE(SendCopyData(QString(200, QLatin1Char('a')), {1, 2, QByteArray("x")}));
}
