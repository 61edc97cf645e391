// Whether any process holds a file open for writing, told by a read lease
// taken and given back at once; a lease broken in that instant ends nothing.

#include "platform/OpenForWriting.h"
#include "support/WriteHolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> sigioCount{0};

void countSigio(int)
{
    ++sigioCount;
}

class OpenForWritingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("part.tvrprt");
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("content"), 7);
    }
    void TearDown() override { SetLeaseHeldHookForTest({}); }

    int openFile(int flags) const { return ::open(QFile::encodeName(m_path).constData(), flags | O_CLOEXEC); }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(OpenForWritingTest, TellsAHolderInAnyProcessAndAsksOnlyThroughADescriptorForReading)
{
    const int reader = openFile(O_RDONLY);
    ASSERT_GE(reader, 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::No) << "nobody";
    {
        WriteHolder other(m_path);
        ASSERT_TRUE(other.IsHolding());
        EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::Yes) << "another process";
    }
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::No) << "the other process ended";
    const int writer = openFile(O_WRONLY);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::Yes) << "this process, by another descriptor";
    EXPECT_EQ(IsOpenForWriting(writer), OpenForWriting::Unknown) << "asked through a descriptor for writing";
    ::close(writer);

    struct stat status = {};
    ASSERT_EQ(::fstat(reader, &status), 0);
    const QByteArray name = QFile::encodeName(m_path);
    EXPECT_EQ(IsOpenForWritingAt(AT_FDCWD, name.constData(), status.st_dev, status.st_ino),
              OpenForWriting::No);
    // Another file put in its place is not asked for it.
    ASSERT_EQ(::unlink(name.constData()), 0);
    QFile other(m_path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    errno = 0;
    EXPECT_EQ(IsOpenForWritingAt(AT_FDCWD, name.constData(), status.st_dev, status.st_ino),
              OpenForWriting::Unknown);
    EXPECT_EQ(errno, ESTALE);
}

TEST_F(OpenForWritingTest, ALeaseBrokenWhileItIsHeldEndsNothingAndTellsTheWriter)
{
    // The system tells a broken lease by a signal, SIGIO unless the holder
    // chose another: its default would end the program. A program opening
    // the file for writing in the instant the lease is held breaks it (at
    // once, without waiting, when it opens without blocking).
    struct sigaction counting = {};
    counting.sa_handler = countSigio;
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGIO, &counting, &before), 0);
    const auto restore = qScopeGuard([&before] { ::sigaction(SIGIO, &before, nullptr); });
    sigioCount = 0;

    const int reader = openFile(O_RDONLY);
    ASSERT_GE(reader, 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });
    int opened = 0;
    int error = 0;
    SetLeaseHeldHookForTest([&](int) {
        opened = openFile(O_WRONLY | O_NONBLOCK);
        error = errno;
        if (opened >= 0)
            ::close(opened);
    });
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::Yes);
    EXPECT_EQ(opened, -1);
    EXPECT_EQ(error, EWOULDBLOCK) << "the lease was held, and broken";
    EXPECT_EQ(sigioCount.load(), 0);
    SetLeaseHeldHookForTest({});
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::No) << "given back";
}

} // namespace
