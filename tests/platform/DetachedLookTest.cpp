// A look that may never return runs in a process of its own: what it found
// comes back whole, a look that never ends is left behind at the bound or
// at the caller's word, and the child holds none of the program's
// descriptors (a server's connection stays the program's alone).

#include "platform/DetachedLook.h"
#include "support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace detachedlook {

[[noreturn]] void neverReturns(int)
{
    for (;;)
        ::pause();
}

TEST(DetachedLook, WhatTheChildWritesComesBackWholeFromAnotherProcess)
{
    const pid_t ours = ::getpid();
    DetachedLook look;
    ASSERT_TRUE(look.Start([](int out) {
        const pid_t child = ::getpid();
        DetachedLook::Put(out, &child, sizeof child);
        // Larger than a pipe holds: the program reads while the child writes.
        static char block[256 * 1024];
        for (char& byte : block)
            byte = 'x';
        DetachedLook::Put(out, block, sizeof block);
    }));
    ASSERT_EQ(look.Wait(60 * 1000), DetachedLook::Outcome::Done);
    ASSERT_EQ(look.Bytes().size(), qsizetype(sizeof(pid_t) + 256 * 1024));
    pid_t child = 0;
    memcpy(&child, look.Bytes().constData(), sizeof child);
    EXPECT_NE(child, ours);
    // Counted after the pid, whose own bytes may hold an 'x'.
    EXPECT_EQ(look.Bytes().mid(sizeof child).count('x'), 256 * 1024);
}

TEST(DetachedLook, TheChildHoldsNoneOfTheProgramsDescriptors)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Above the child's own descriptor, which may take a low number's place.
    const int held[2] = {::fcntl(ends[0], F_DUPFD, 10), ::fcntl(ends[1], F_DUPFD, 10)};
    ::close(ends[0]);
    ::close(ends[1]);
    struct stat nowhere = {};
    ASSERT_EQ(::stat("/dev/null", &nowhere), 0);
    DetachedLook look;
    ASSERT_TRUE(look.Start([&held, &nowhere](int out) {
        struct stat status = {};
        char open[5] = {char(::fstat(held[0], &status) == 0), char(::fstat(held[1], &status) == 0)};
        // The standard streams lead nowhere: a pipe the program writes its
        // output into does not stay open for as long as the child is stuck.
        for (int stream = 0; stream <= 2; ++stream)
            open[2 + stream] = char(::fstat(stream, &status) != 0 || !S_ISCHR(status.st_mode) ||
                                    status.st_rdev != nowhere.st_rdev);
        DetachedLook::Put(out, open, sizeof open);
    }));
    ASSERT_EQ(look.Wait(60 * 1000), DetachedLook::Outcome::Done);
    EXPECT_EQ(look.Bytes(), QByteArray(5, '\0'));
    ::close(held[0]);
    ::close(held[1]);
}

TEST(DetachedLook, ALookThatNeverReturnsIsLeftBehindAtTheBoundOrTheCallersWord)
{
    DetachedLook timed;
    ASSERT_TRUE(timed.Start([](int out) {
        DetachedLook::Put(out, "found", 5);
        neverReturns(out);
    }));
    // The bound starts once the child has written: it is the silence after
    // that which is waited out.
    pollfd written{timed.Descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&written, 1, -1), 1);
    EXPECT_EQ(timed.Wait(100), DetachedLook::Outcome::TimedOut);
    // What came before the bound is kept.
    EXPECT_EQ(timed.Bytes(), QByteArray("found"));
    EXPECT_EQ(timed.Descriptor(), -1);

    DetachedLook given;
    ASSERT_TRUE(given.Start(neverReturns));
    int asked = 0;
    EXPECT_EQ(given.Wait(24 * 60 * 60 * 1000, [&asked] { return ++asked == 3; }), DetachedLook::Outcome::GivenUp);
    EXPECT_EQ(asked, 3);
}

TEST(DetachedLook, AChildThatWritesMoreThanALookMayTakeFails)
{
    DetachedLook look;
    ASSERT_TRUE(look.Start([](int out) {
        static char block[1024 * 1024];
        for (qint64 put = 0; put <= DetachedLook::kMaxBytes; put += qint64(sizeof block))
            DetachedLook::Put(out, block, sizeof block);
    }));
    EXPECT_EQ(look.Wait(24 * 60 * 60 * 1000), DetachedLook::Outcome::Failed);
    EXPECT_EQ(look.error(), EFBIG);
    EXPECT_LE(look.Bytes().size(), DetachedLook::kMaxBytes);
}

// A child that writes as fast as it is read never leaves the pipe empty:
// a read given a time already passed takes what one read brings and
// returns, the look still going, and the next goes on where it stopped,
// nothing lost nor out of order.
TEST(DetachedLook, AChildThatWritesAsFastAsItIsReadIsReadInSlicesWithNothingLost)
{
    constexpr quint32 kNumbers = 4 << 20;
    constexpr quint32 kBlock = 64 * 1024;
    DetachedLook look;
    ASSERT_TRUE(look.Start([](int out) {
        static quint32 numbers[kBlock];
        for (quint32 from = 0; from < kNumbers; from += kBlock) {
            for (quint32 i = 0; i < kBlock; ++i)
                numbers[i] = from + i;
            DetachedLook::Put(out, numbers, sizeof numbers);
        }
    }));
    qint64 mostTaken = 0;
    for (;;) {
        const qint64 before = look.Size();
        const bool over = look.ReadAvailable(std::chrono::steady_clock::now());
        mostTaken = std::max(mostTaken, look.Size() - before);
        if (over)
            break;
        pollfd written{look.Descriptor(), POLLIN, 0};
        ::poll(&written, 1, -1);
    }
    ASSERT_TRUE(look.IsDone());
    // One read's worth at a time, far less than the whole.
    EXPECT_LE(mostTaken, qint64(1) << 20);
    ASSERT_EQ(look.Bytes().size(), qsizetype(kNumbers * sizeof(quint32)));
    const auto* numbers = reinterpret_cast<const quint32*>(look.Bytes().constData());
    int misplaced = 0;
    for (quint32 i = 0; i < kNumbers; ++i)
        misplaced += numbers[i] != i;
    EXPECT_EQ(misplaced, 0);
}

// A large look's bytes sit in the allocator's pools while it goes, never in
// blocks mapped one by one: dropped on the window's thread, a thousand such
// blocks were unmapped a call each, holding the window for seconds on a busy
// machine. Reads of every size fill the parts, as a pipe hands them out.
constexpr qint64 kWritten = qint64(16) << 20;
TEST(DetachedLook, ALargeLooksBytesStayInTheAllocatorsPoolsWhileItGoes)
{
#ifdef KEST_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator keeps blocks of its own; the plain build tells";
#else
    // The allocator's own first bound, which it raises for good once a block
    // over it is freed: an earlier test may have, and every part would then
    // pass here whatever its size.
    ASSERT_EQ(::mallopt(M_MMAP_THRESHOLD, 128 * 1024), 1);
    DetachedLook look;
    ASSERT_TRUE(look.Start([](int out) {
        static char block[128 * 1024];
        // Odd sizes, so that reads end anywhere within a part.
        qint64 put = 0;
        for (qint64 size = 1; put < kWritten; size = size % 99991 + 4093) {
            size = std::min(size, kWritten - put);
            DetachedLook::Put(out, block, size_t(size));
            put += size;
        }
        neverReturns(out);
    }));
    const size_t mappedBefore = ::mallinfo2().hblks;
    for (;;) {
        ASSERT_FALSE(look.ReadAvailable());
        if (look.Size() == kWritten)
            break;
        pollfd written{look.Descriptor(), POLLIN, 0};
        ::poll(&written, 1, -1);
    }
    const size_t mapped = ::mallinfo2().hblks - mappedBefore;
    look.Abandon();
    // 256 parts; a block or two of the program's own may come meanwhile.
    EXPECT_LT(mapped, 8u);
    EXPECT_EQ(look.Bytes().size(), kWritten);
#endif
}

// The processes this one started and has not reaped, zombies among them.
QList<QByteArray> children()
{
    QList<QByteArray> found;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (list.open(QIODevice::ReadOnly))
            found += list.readAll().split(' ');
    }
    found.removeAll(QByteArray());
    return found;
}

// A program whose start was asked for when its look was given up is killed
// once it runs, and reaped: none is left, not even a zombie, and the look
// never waited for it.
TEST(DetachedLook, AProgramStillStartingWhenItsLookIsGivenUpLeavesNoChild)
{
    for (int round = 0; round < 20; ++round) {
        DetachedLook look;
        ASSERT_TRUE(look.Spawn("/bin/sleep", {"sleep", "86400"}));
        look.Abandon();
        EXPECT_EQ(look.Descriptor(), -1);
    }
    // Programs start in the order asked: once a later one ran and ended,
    // each of those above was started or dropped.
    DetachedLook last;
    ASSERT_TRUE(last.Spawn("/bin/true", {"true"}));
    ASSERT_EQ(last.Wait(24 * 60 * 60 * 1000), DetachedLook::Outcome::Done);
    // Killed, then reaped: waited for until gone.
    while (!children().isEmpty())
        QThread::msleep(10);
}

TEST(DetachedLook, AProgramThatCannotBeStartedFailsItsLook)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    DetachedLook look;
    ASSERT_TRUE(look.Spawn(QFile::encodeName(empty.filePath(QStringLiteral("none"))), {"none"}));
    EXPECT_EQ(look.Wait(24 * 60 * 60 * 1000), DetachedLook::Outcome::Failed);
    EXPECT_EQ(look.error(), ENOENT);
}

} // namespace detachedlook
