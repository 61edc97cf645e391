// Whether any process holds a file open for writing, told by a read lease
// taken and given back at once; a lease broken in that instant ends nothing.

#include "platform/OpenForWriting.h"
#include "support/FatVolume.h"
#include "support/FuseBindMount.h"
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
#include <linux/magic.h>
#include <sys/vfs.h>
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
    void TearDown() override
    {
        SetLeaseHeldHookForTest({});
        SetLeaseFileSystemForTest(0, 0);
    }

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

TEST_F(OpenForWritingTest, ARefusedLeaseTellsAHolderEverywhereButOnAnNfsOrSmbShare)
{
    // A network client refuses a lease its server did not delegate with
    // the EAGAIN a writer's hold gets elsewhere; everywhere else the kernel
    // keeps the lease itself, whatever the file system.
    const struct
    {
        const char* name;
        long type;
        OpenForWriting answer;
    } cases[] = {
        {"NFS", NFS_SUPER_MAGIC, OpenForWriting::Unknown},
        {"SMB", SMB_SUPER_MAGIC, OpenForWriting::Unknown},
        {"CIFS", long(CIFS_SUPER_MAGIC), OpenForWriting::Unknown},
        {"SMB2", long(SMB2_SUPER_MAGIC), OpenForWriting::Unknown},
        {"ext4", EXT4_SUPER_MAGIC, OpenForWriting::Yes},
        {"xfs", XFS_SUPER_MAGIC, OpenForWriting::Yes},
        {"btrfs", long(BTRFS_SUPER_MAGIC), OpenForWriting::Yes},
        {"tmpfs", TMPFS_MAGIC, OpenForWriting::Yes},
        {"ramfs", long(RAMFS_MAGIC), OpenForWriting::Yes},
        {"overlay", OVERLAYFS_SUPER_MAGIC, OpenForWriting::Yes},
        {"FUSE", FUSE_SUPER_MAGIC, OpenForWriting::Yes},
        {"vfat", MSDOS_SUPER_MAGIC, OpenForWriting::Yes},
        {"exfat", EXFAT_SUPER_MAGIC, OpenForWriting::Yes},
        {"unknown", 0x1234, OpenForWriting::Yes},
    };
    const int reader = openFile(O_RDONLY);
    ASSERT_GE(reader, 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });
    for (const auto& c : cases) {
        SetLeaseFileSystemForTest(c.type, EAGAIN);
        errno = 0;
        EXPECT_EQ(IsOpenForWriting(reader), c.answer) << c.name;
        if (c.answer == OpenForWriting::Unknown) {
            EXPECT_EQ(errno, EOPNOTSUPP) << c.name;
        }
    }
    // A file system that keeps no leases says so with another error.
    SetLeaseFileSystemForTest(FUSE_SUPER_MAGIC, EINVAL);
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::Unknown);
}

// Nobody holds the file at path, then a program of this machine holds it
// open for writing: it is told.
void expectAHolderTold(const QString& path, const std::string& where)
{
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0) << where;
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::No) << where;
    WriteHolder other(path);
    ASSERT_TRUE(other.IsHolding()) << where;
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::Yes) << where;
}

QString writeFile(const QString& folder)
{
    const QString path = folder + "/part.tvrprt";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("content") == 7) << path.toStdString();
    return path;
}

TEST_F(OpenForWritingTest, AFileHeldOnTheLocalDiskOrInMemoryIsTold)
{
    // The folders the tests' files lie in and memory's own file system.
    for (const QString& folder : {m_dir.path(), QStringLiteral("/dev/shm")}) {
        QTemporaryDir dir(folder + "/kest-lease-XXXXXX");
        ASSERT_TRUE(dir.isValid()) << folder.toStdString();
        expectAHolderTold(writeFile(dir.path()), folder.toStdString());
    }
}

TEST_F(OpenForWritingTest, AFileHeldThroughAFuseMountIsToldAndOneWrittenBehindItIsNot)
{
    FuseBindMount fuse;
    if (const QString why = fuse.Start(); !why.isEmpty())
        GTEST_SKIP() << "no FUSE mount: " << why.toStdString();
    const QString path = writeFile(fuse.Path());
    expectAHolderTold(path, "through the mount");
    // A program writing the folder the mount shows, not through the mount,
    // holds a file the mount's lease does not know.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });
    WriteHolder behind(fuse.Shown() + "/part.tvrprt");
    ASSERT_TRUE(behind.IsHolding());
    EXPECT_EQ(IsOpenForWriting(reader), OpenForWriting::No);
}

TEST_F(OpenForWritingTest, AFileHeldOnAFatVolumeIsTold)
{
    QString why;
    const std::unique_ptr<QTemporaryDir> fat = FatVolumeFolder(&why);
    if (!fat)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(fat->isValid()) << fat->errorString().toStdString();
    expectAHolderTold(writeFile(fat->path()), "FAT");
}

} // namespace
