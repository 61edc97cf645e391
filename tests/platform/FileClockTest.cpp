// A writer's look at a file waits for the file system's clock to leave the
// step in which the file was last changed, so that every later change is
// stamped apart from it; a step too long to wait for is not waited for.

#include "platform/FileClock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

class FileClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_fd = ::open(QFile::encodeName(m_dir.filePath("part.tvrprt")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override
    {
        FileClock::SetStepForTest(0);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    QTemporaryDir m_dir;
    int m_fd = -1;
};

TEST_F(FileClockTest, ALookWaitsForTheStepOfTheLastChangeToPassAndNeverForAStepTooLong)
{
    const struct
    {
        const char* name;
        qint64 step;
        bool waited;
    } clocks[] = {
        {"the file system's own stamps", 0, true},
        {"a clock of steps of 15 ms", 15'000'000, true},
        // About 146 years from now: a step no look waits for.
        {"a clock of steps too long to wait for", qint64(1) << 62, false},
    };
    for (const auto& clock : clocks) {
        FileClock::SetStepForTest(clock.step);
        ASSERT_EQ(::pwrite(m_fd, "changed", 7, 0), 7) << clock.name;
        struct stat looked = {};
        ASSERT_TRUE(FileClock::SettledLook(m_fd, &looked)) << clock.name;
        struct timespec now = {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        EXPECT_EQ(!FileClock::SameTime(now, looked.st_ctim), clock.waited) << clock.name;
        EXPECT_EQ(looked.st_size, 7) << clock.name;
    }
}

qint64 nanosecondsOf(clockid_t clock)
{
    struct timespec now = {};
    ::clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A file whose time was looked at is stamped by the fine clock at a change
// that comes before the coarse clock moved on, and the coarse clock a look
// reads lags that stamp by a tick or more (its ticks come late too): a step
// such a stamp began before the coarse clock did is waited for all the
// same, or a change right after the look lands in it unseen.
TEST_F(FileClockTest, AStepAFineStampBeganBeforeTheCoarseClockDidIsWaitedFor)
{
    // Within the longest wait, and ending between two of the coarse
    // clock's ticks (every 1, 2, 4 or 10 ms).
    constexpr qint64 step = FileClock::kLongestWaitNs - 1'000'000;
    qint64 origin = 0;
    for (qint64 before = -1; before != origin;) {
        before = nanosecondsOf(CLOCK_REALTIME_COARSE);
        FileClock::SetStepForTest(step);
        origin = nanosecondsOf(CLOCK_REALTIME_COARSE);
    }
    // Changed and looked at until a change is stamped in the second step.
    struct stat seen = {};
    do {
        ASSERT_EQ(::pwrite(m_fd, "changed", 7, 0), 7);
        ASSERT_EQ(::fstat(m_fd, &seen), 0);
    } while (qint64(seen.st_ctim.tv_sec) * 1'000'000'000 + seen.st_ctim.tv_nsec < origin + step);
    struct stat looked = {};
    ASSERT_TRUE(FileClock::SettledLook(m_fd, &looked));
    ASSERT_EQ(::pwrite(m_fd, "again!!", 7, 0), 7);
    struct stat after = {};
    ASSERT_EQ(::fstat(m_fd, &after), 0);
    EXPECT_FALSE(FileClock::SameTime(looked.st_ctim, after.st_ctim));
}

} // namespace
