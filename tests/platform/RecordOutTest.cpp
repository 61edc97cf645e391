// The looking program's records reach the program in blocks, each record
// whole, and none waits for its block once the look stops making them.

#include "platform/looker/RecordOut.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// The write calls this process made so far.
qint64 writesMade()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscw: "))
            return line.mid(7).toLongLong();
    return -1;
}

TEST(RecordOut, ManyRecordsArePassedInAFewWritesWholeAndInOrder)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    QByteArray received;
    std::thread reader([&] {
        char block[4096];
        ssize_t got = 0;
        while ((got = ::read(ends[0], block, sizeof block)) > 0)
            received.append(block, got);
    });
    constexpr int kRecords = 20000;
    QByteArray sent;
    const qint64 before = writesMade();
    {
        // Only a full block or the end passes records here.
        RecordOut out(ends[1], std::chrono::hours(24));
        for (int i = 0; i < kRecords; ++i) {
            RecordOut::Record record('D');
            const quint32 value = quint32(i);
            record.Put(&value, sizeof value);
            record.Put("twenty-one bytes here", 21);
            out.Add(record);
            sent.append(record.Bytes(), qsizetype(record.Size()));
        }
    }
    const qint64 writes = writesMade() - before;
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    ASSERT_GE(before, 0);
    EXPECT_EQ(received, sent);
    // A write a block or a few blocks (a signal may cut one short), never
    // one a record.
    EXPECT_GE(writes, 1);
    EXPECT_LT(writes, kRecords / 100);
}

TEST(RecordOut, ARecordMadeBeforeALookThatNeverReturnsReachesTheProgram)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    QByteArray received;
    {
        RecordOut out(ends[1]);
        out.Add("D1", 2);
        out.Add("D2", 2);
        // No more records come and the writer is not ended, as where the
        // next look never returns: what came is passed all the same.
        char block[16];
        while (received.size() < 4) {
            const ssize_t got = ::read(ends[0], block, sizeof block);
            if (got <= 0)
                break;
            received.append(block, got);
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(received, QByteArray("D1D2"));
}

} // namespace
