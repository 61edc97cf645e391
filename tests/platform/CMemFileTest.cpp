/*
 * Checks that CMemFile grows its own buffer in fixed steps, and that a file attached to a caller's
 * block throws CMemoryException instead of growing.
 */
#include "platform/CException.h"
#include "platform/CMemFile.h"

#include <gtest/gtest.h>

TEST(CMemFile, GrowsInItsStepAndReadsBack)
{
    CMemFile file(1024);
    const QByteArray data(3000, 'q');
    file.Write(data.constData(), quint32(data.size()));
    // 3000 bytes are rounded up to the next multiple of the 1024-byte step, which is 3072.
    EXPECT_EQ(file.GetBufferSize(), 3072u);
    file.Seek(0, CFile::begin);
    QByteArray back(4000, '\0');
    // A read asking for more than was written returns only the 3000 bytes that exist.
    EXPECT_EQ(file.Read(back.data(), 4000), 3000u);
    EXPECT_EQ(back.left(3000), data);
}

TEST(CMemFile, ZeroGrowStepRefusesToGrow)
{
    quint8 block[4] = {};
    CMemFile file(block, sizeof block);
    // Seeking to the end of the full 4-byte block means any write has to grow the block.
    file.Seek(0, CFile::end);
    try {
        file.Write("x", 1);
        FAIL() << "grew a fixed block";
    } catch (CMemoryException* e) {
        e->Delete();
    }
}
