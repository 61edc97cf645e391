// A writer's look at a file waits for the file system's clock to leave the
// step in which the file was last changed, so that every later change is
// stamped apart from it; a step too long to wait for is not waited for.

#include "platform/FileClock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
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

} // namespace
