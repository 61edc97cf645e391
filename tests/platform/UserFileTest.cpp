// Opening a user's file: a regular file opens for reads that wait as usual;
// a pipe, a device, a folder, a name that leads nowhere never hold the
// caller and say what they are.

#include "platform/CDiskFile.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class UserFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(Path("plain.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("plain"), 5);
        file.close();
        // A pipe no one writes into: an open that waits for a writer never ends.
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
        ASSERT_TRUE(QDir().mkpath(Path("folder")));
        ASSERT_EQ(::symlink("nowhere", QFile::encodeName(Path("broken")).constData()), 0);
        ASSERT_EQ(::symlink("pipe", QFile::encodeName(Path("to-pipe")).constData()), 0);
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

TEST_F(UserFileTest, OnlyARegularFileOpensAndEveryOtherSaysWhatItIs)
{
    struct Case
    {
        const char* name;
        UserFileState state;
        int error;
    };
    const Case cases[] = {
        {"plain.txt", UserFileState::Regular, 0},
        {"pipe", UserFileState::NotRegular, ENODEV},
        {"to-pipe", UserFileState::NotRegular, ENODEV},
        {"/dev/null", UserFileState::NotRegular, ENODEV},
        {"folder", UserFileState::Folder, EISDIR},
        {"gone.txt", UserFileState::Missing, ENOENT},
        {"broken", UserFileState::Missing, ENOENT},
        {"plain.txt/below", UserFileState::Missing, ENOTDIR},
        {"", UserFileState::Missing, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.name[0] == '/' || !c.name[0] ? QString::fromLatin1(c.name) : Path(c.name);
        UserFileState state = UserFileState::Regular;
        struct stat info = {};
        errno = 0;
        const int fd = OpenUserFile(path, &state, 0, &info);
        const int error = errno;
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(CheckUserFile(path), c.state);
        if (c.state != UserFileState::Regular) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(error, c.error);
            QFile file;
            EXPECT_FALSE(OpenUserFile(file, path));
            EXPECT_FALSE(file.isOpen());
            CDiskFile disk;
            EXPECT_FALSE(disk.OpenForReading(path));
            continue;
        }
        ASSERT_GE(fd, 0);
        // Its reads wait for their bytes as any file's do, and it is not
        // handed to programs this one starts.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(info.st_size, 5);
        ::close(fd);
        QFile file;
        ASSERT_TRUE(OpenUserFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered));
        EXPECT_EQ(file.size(), 5);
        EXPECT_EQ(file.readAll(), "plain");
        CDiskFile disk;
        ASSERT_TRUE(disk.OpenForReading(path));
        char bytes[5] = {};
        EXPECT_EQ(disk.Read(bytes, 5), 5u);
        EXPECT_EQ(QByteArray(bytes, 5), "plain");
    }
}

TEST_F(UserFileTest, ALinkIsRefusedWhereTheCallerFollowsNone)
{
    ASSERT_EQ(::symlink("plain.txt", QFile::encodeName(Path("to-plain")).constData()), 0);
    UserFileState state = UserFileState::Regular;
    EXPECT_EQ(OpenUserFile(Path("to-plain"), &state, O_NOFOLLOW), -1);
    EXPECT_EQ(state, UserFileState::Missing);
    const int fd = OpenUserFile(Path("to-plain"), &state);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(state, UserFileState::Regular);
    if (fd >= 0)
        ::close(fd);
}

} // namespace
