// A new copy takes a user's file's place only as that file: while it takes
// the file's attributes it lets nobody in whom the file keeps out, it
// carries the creation time a share keeps, and a change another program
// makes to the file meanwhile (its rights, its attributes, its names, its
// content) is kept and the write refused.

#include "platform/UserFileReplacement.h"
#include "platform/FileAttributes.h"
#include "platform/FileClock.h"
#include "platform/FileCreationTime.h"
#include "platform/WholeFile.h"
#include "support/FileSizeLimit.h"
#include "support/ReachableTempDir.h"
#include "support/UserFileConditions.h"
#include "support/WriteHolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace userfilereplacement {

using namespace userfileconditions;

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes content through a replacement of path, the swap done by rename
// when one is given: the refusal, empty when the content went in.
QString replace(const QString& path, const QByteArray& content,
                const UserFileReplacement::RenameFunction& rename = {})
{
    UserFileReplacement file(path);
    const int fd = file.OpenTemporary();
    if (fd < 0)
        return file.ErrorString();
    if (::write(fd, content.constData(), size_t(content.size())) != content.size())
        return QStringLiteral("short write");
    return file.Commit(rename) ? QString() : file.ErrorString();
}

class UserFileReplacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = QDir(m_dir.path()).canonicalPath();
        // Another user reaches the folder's files by their own rights.
        ASSERT_EQ(::chmod(native(m_folder).constData(), 0755), 0);
        m_path = m_folder + "/part.tvrprt";
        ASSERT_TRUE(writeBytes(m_path, "old content"));
    }
    void TearDown() override
    {
        SetFileAttributesStepHook({});
        FileCreationTime::SetSeam({});
        FileClock::SetAfterLookHook({});
        FileClock::SetStepForTest(0);
    }

    ReachableTempDir m_dir;
    QString m_folder;
    QString m_path;
};

TEST_F(UserFileReplacementTest, TheNewCopyLetsNobodyInThatTheFileKeepsOutAtAnyStep)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged test can look as another user";
    // The file's group is the other user's, and its access list keeps that
    // group out; the mode's group bits are the list's mask, which lets a
    // named user read.
    const QByteArray list = accessList(kOtherOwner);
    ASSERT_EQ(::chown(native(m_path).constData(), 0, kWriter), 0);
    ASSERT_EQ(::chmod(native(m_path).constData(), 0600), 0);
    ASSERT_EQ(::setxattr(native(m_path).constData(), "system.posix_acl_access", list.constData(),
                         size_t(list.size()), 0),
              0);
    ASSERT_EQ(statOf(m_path).st_mode & 0777, 0640u);
    const auto readableByTheGroup = [](const QString& path) {
        const ActingAs member(kWriter);
        EXPECT_TRUE(member.IsActive());
        const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    };
    ASSERT_FALSE(readableByTheGroup(m_path));
    const ino_t old = statOf(m_path).st_ino;

    int steps = 0;
    QStringList opened;
    SetFileAttributesStepHook([&] {
        ++steps;
        for (const QString& name : entries(m_folder)) {
            if (name != "part.tvrprt" && readableByTheGroup(m_folder + "/" + name))
                opened << QStringLiteral("%1 at step %2").arg(name).arg(steps);
        }
    });
    EXPECT_EQ(replace(m_path, "new content"), QString());
    SetFileAttributesStepHook({});

    EXPECT_GT(steps, 2);
    EXPECT_EQ(opened, QStringList());
    // It went in as a new copy, the old file in every respect but content.
    EXPECT_NE(statOf(m_path).st_ino, old);
    EXPECT_EQ(fileBytes(m_path), "new content");
    EXPECT_EQ(attribute(m_path, "system.posix_acl_access"), list);
    EXPECT_FALSE(readableByTheGroup(m_path));
}

TEST_F(UserFileReplacementTest, AChangeAnotherProgramMakesMeanwhileIsKeptAndTheWriteRefused)
{
    const QString other = m_folder + "/other name.tvrprt";
    const struct
    {
        const char* name;
        std::function<void(const QString& path)> change;
        // What shows the change afterwards, and what it shows.
        std::function<QByteArray(const QString& path)> state;
        QByteArray changed;
        QStringList names;
    } changes[] = {
        {"its mode narrowed",
         [](const QString& path) { ::chmod(native(path).constData(), 0600); },
         [](const QString& path) { return QByteArray::number(statOf(path).st_mode & 0777, 8); },
         "600",
         {"part.tvrprt"}},
        {"an attribute given",
         [](const QString& path) { ::setxattr(native(path).constData(), "user.kest.note", "mine", 4, 0); },
         [](const QString& path) { return attribute(path, "user.kest.note"); },
         "mine",
         {"part.tvrprt"}},
        {"a second name given",
         [&other](const QString& path) { ::link(native(path).constData(), native(other).constData()); },
         [&other](const QString& path) { return fileBytes(other) + ", " + fileBytes(path); },
         "old content, old content",
         {"other name.tvrprt", "part.tvrprt"}},
        {"its content written where it lies",
         [](const QString& path) {
             const int fd = ::open(native(path).constData(), O_WRONLY | O_CLOEXEC);
             EXPECT_EQ(::pwrite(fd, "OLD", 3, 0), 3);
             ::close(fd);
         },
         [](const QString& path) { return fileBytes(path); },
         "OLD content",
         {"part.tvrprt"}},
    };
    // Right after the writer's look at the file, and in the step of the
    // file system's clock (of 15 ms here) in which the file was last
    // changed, which leaves a change of mode or of content of the same size
    // with the times the look saw: the look waited for that step to pass.
    enum Moment
    {
        WhileTheCopyTakesTheAttributes,
        BeforeTheSwap,
        InTheStepOfTheLook,
    };
    const char* const moments[] = {", while the copy takes the file's attributes",
                                   ", in the instant before the swap",
                                   ", right after the look, in the clock's step of the last change"};
    for (const auto& change : changes) {
        for (const Moment moment : {WhileTheCopyTakesTheAttributes, BeforeTheSwap, InTheStepOfTheLook}) {
            const bool atTheSwap = moment == BeforeTheSwap;
            const std::string label = std::string(change.name) + moments[moment];
            FileClock::SetStepForTest(moment == InTheStepOfTheLook ? 15'000'000 : 0);
            ASSERT_TRUE(writeBytes(m_path, "old content")) << label;
            ASSERT_EQ(::chmod(native(m_path).constData(), 0644), 0) << label;
            ::removexattr(native(m_path).constData(), "user.kest.note");
            QFile::remove(other);
            const ino_t old = statOf(m_path).st_ino;
            bool changed = false;
            const auto changeOnce = [&] {
                if (!changed)
                    change.change(m_path);
                changed = true;
            };
            UserFileReplacement::RenameFunction rename;
            if (atTheSwap)
                rename = [&](int folder, const char* temporary, const char* target, unsigned int flags) {
                    changeOnce();
                    return ::renameat2(folder, temporary, folder, target, flags);
                };
            else if (moment == WhileTheCopyTakesTheAttributes)
                SetFileAttributesStepHook(changeOnce);
            if (moment == InTheStepOfTheLook)
                FileClock::SetAfterLookHook(changeOnce);
            const QString refusal = replace(m_path, "new content", rename);
            SetFileAttributesStepHook({});
            FileClock::SetAfterLookHook({});
            FileClock::SetStepForTest(0);
            ASSERT_TRUE(changed) << label;

            EXPECT_TRUE(refusal.contains("another program changed it"))
                << label << ": " << refusal.toStdString();
            EXPECT_EQ(statOf(m_path).st_ino, old) << label;
            EXPECT_EQ(change.state(m_path), change.changed) << label;
            EXPECT_EQ(entries(m_folder), change.names) << label;
        }
    }
}

TEST_F(UserFileReplacementTest, ASwapBackRefusedAnswersThatTheNewContentIsInPlace)
{
    // Another program puts its save in the file's place in the instant
    // before the swap; the swap brings that save out, and the system
    // refuses to swap it back. The file holds the new content: the answer
    // says so rather than a plain failure, the save stays for the user, and
    // a scope covering the file takes it as written.
    const QString save = m_folder + "/save.tmp";
    int swaps = 0;
    const UserFileReplacement::RenameFunction rename = [&](int folder, const char* temporary,
                                                           const char* target, unsigned int flags) {
        if (flags == RENAME_EXCHANGE && ++swaps == 1) {
            EXPECT_TRUE(writeBytes(save, "another program's save"));
            EXPECT_EQ(::rename(native(save).constData(), native(m_path).constData()), 0);
        } else if (flags == RENAME_EXCHANGE) {
            errno = EIO;
            return -1;
        }
        return ::renameat2(folder, temporary, folder, target, flags);
    };
    const struct stat before = statOf(m_path);
    const UserFileWriteScope scope(m_path, m_path, before.st_dev, before.st_ino, before.st_size,
                                   before.st_mtim);
    UserFileReplacement file(m_path);
    const int fd = file.OpenTemporary();
    ASSERT_GE(fd, 0) << file.ErrorString().toStdString();
    ASSERT_EQ(::write(fd, "new content", 11), 11);
    EXPECT_FALSE(file.Commit(rename));
    ASSERT_EQ(swaps, 2) << "the swap, then the swap back";

    EXPECT_EQ(file.GetStatus(), UserFileReplacement::ReplacedOverChange);
    EXPECT_EQ(file.SystemError(), EIO);
    EXPECT_EQ(fileBytes(m_path), "new content");
    const QStringList names = entries(m_folder);
    ASSERT_EQ(names.size(), 2) << names.join(", ").toStdString();
    const QString swappedOut = m_folder + "/" + names.value(0);
    EXPECT_EQ(fileBytes(swappedOut), "another program's save");
    const QString answer = file.ErrorString();
    EXPECT_TRUE(answer.contains("may hold the new content")) << answer.toStdString();
    EXPECT_TRUE(answer.contains(swappedOut)) << answer.toStdString();
    EXPECT_EQ(UserFileReplacement::LastErrorString(), answer);
    // Written, and no later look takes the file for this write's own.
    EXPECT_TRUE(scope.Wrote());
    const struct stat now = statOf(m_path);
    EXPECT_FALSE(UserFileWriteScope::Allows(m_path, m_path, &now));
    // Nothing more goes over what lies there now.
    EXPECT_LT(file.OpenTemporary(), 0);
}

TEST_F(UserFileReplacementTest, AFileOpenedForWritingInTheInstantOfTheSwapGoesBackAndItsSaveLands)
{
    // Another program opens the file for writing after the writer's last
    // look, in the instant before the swap: its save would land in the file
    // swapped out, which the writer removes. The file goes back in its
    // place, the write is refused and says why, and the save lands in it.
    std::optional<WriteHolder> other;
    int swaps = 0;
    const UserFileReplacement::RenameFunction rename = [&](int folder, const char* temporary,
                                                           const char* target, unsigned int flags) {
        if (flags == RENAME_EXCHANGE && ++swaps == 1) {
            other.emplace(m_path);
            EXPECT_TRUE(other->IsHolding());
        }
        return ::renameat2(folder, temporary, folder, target, flags);
    };
    const QString refusal = replace(m_path, "new content", rename);
    EXPECT_EQ(swaps, 2) << "the swap, then the swap back";
    EXPECT_TRUE(refusal.contains("another program has it open for writing")) << refusal.toStdString();
    ASSERT_TRUE(other && other->SaveAndEnd(", saved"));
    EXPECT_EQ(fileBytes(m_path), "old content, saved");
    EXPECT_EQ(entries(m_folder), QStringList{"part.tvrprt"});
}

TEST_F(UserFileReplacementTest, AFileThatMayNotBeChangedIsRefusedAndNoCopyIsLeft)
{
    // Only a privileged process sets these flags, and only one could give
    // them to a copy, which then could not be removed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged test can make a file immutable";
    for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
        const int fd = ::open(native(m_path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
            (flags |= flag, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
            ::close(fd);
            GTEST_SKIP() << "this file system keeps no such flag";
        }
        const QString refusal = replace(m_path, "new content");
        flags &= ~flag;
        EXPECT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
        ::close(fd);
        EXPECT_FALSE(refusal.isEmpty()) << flag;
        EXPECT_EQ(fileBytes(m_path), "old content") << flag;
        EXPECT_EQ(entries(m_folder), QStringList{"part.tvrprt"}) << flag;
    }
}

// The creation time lies in an attribute of the share's file, kept here
// by device and inode as the share keeps it by file.
class CreationTimeShare
{
public:
    explicit CreationTimeShare(bool takesTime)
    {
        FileCreationTime::SetSeam(
            {[](int) { return 0xfe534d42UL; },
             [this, takesTime](int fd, const QByteArray& name, const QByteArray& value) {
                 if (!takesTime) {
                     errno = EPERM;
                     return -1;
                 }
                 m_times[key(fd)] = name + '=' + value;
                 return 0;
             },
             [this](int fd, const QByteArray& name, QByteArray& value) -> ssize_t {
                 const QByteArray kept = m_times.value(key(fd));
                 if (!kept.startsWith(name + '=')) {
                     errno = ENODATA;
                     return -1;
                 }
                 value = kept.mid(name.size() + 1);
                 return value.size();
             }});
    }
    ~CreationTimeShare() { FileCreationTime::SetSeam({}); }
    CreationTimeShare(const CreationTimeShare&) = delete;
    CreationTimeShare& operator=(const CreationTimeShare&) = delete;

    void Give(const QString& path, const QByteArray& ticks)
    {
        const struct stat st = statOf(path);
        m_times[{st.st_dev, st.st_ino}] = "user.cifs.creationtime=" + ticks;
    }
    QByteArray Of(const QString& path) const
    {
        const struct stat st = statOf(path);
        return m_times.value({st.st_dev, st.st_ino}).mid(int(sizeof "user.cifs.creationtime"));
    }

private:
    static QPair<dev_t, ino_t> key(int fd)
    {
        struct stat st = {};
        ::fstat(fd, &st);
        return {st.st_dev, st.st_ino};
    }
    QMap<QPair<dev_t, ino_t>, QByteArray> m_times;
};

TEST_F(UserFileReplacementTest, AShareKeepsTheFilesCreationTimeWhicheverWayTheContentGoesIn)
{
    const QByteArray ticks = QByteArray::fromHex("00f59632338ec901");
    for (const bool takesTime : {true, false}) {
        const std::string label = takesTime ? "a share that takes the time" : "a share that refuses it";
        ASSERT_TRUE(writeBytes(m_path, "old content")) << label;
        const ino_t old = statOf(m_path).st_ino;
        CreationTimeShare share(takesTime);
        share.Give(m_path, ticks);

        EXPECT_EQ(replace(m_path, "new content"), QString()) << label;

        EXPECT_EQ(fileBytes(m_path), "new content") << label;
        EXPECT_EQ(share.Of(m_path).toHex(), ticks.toHex()) << label;
        // A copy that cannot have the time is no copy to put in the file's
        // place: the content is written where it lies.
        if (!takesTime)
            EXPECT_EQ(statOf(m_path).st_ino, old) << label;
        else
            EXPECT_NE(statOf(m_path).st_ino, old) << label << ": not written as a new copy";
    }
}

TEST_F(UserFileReplacementTest, ANameThatIsNotTextMakesNoOtherFile)
{
    // The name's bytes are no text: read as text it holds U+FFFD, which
    // names another file that is not there. No writer makes that file and
    // says it saved; a file truly named with U+FFFD is written as any.
    const QByteArray raw = native(m_folder) + "/bad\xff.txt";
    const int made = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(made, 0);
    ::close(made);
    // The test folder's own removal reads names as text and cannot find
    // this one: it goes by its bytes, whatever the test's end.
    const auto removeRaw = qScopeGuard([&raw] { ::unlink(raw.constData()); });
    const QString named = QFile::decodeName(raw);
    ASSERT_TRUE(named.contains(QChar::ReplacementCharacter));
    const QStringList before = entries(m_folder);
    QString error;
    EXPECT_FALSE(SaveWholeFile(named, "new content", &error));
    EXPECT_TRUE(error.contains("U+FFFD")) << error.toStdString();
    EXPECT_EQ(entries(m_folder), before);

    const QString real = m_folder + QStringLiteral("/real \uFFFD.txt");
    ASSERT_TRUE(writeBytes(real, "old"));
    EXPECT_TRUE(SaveWholeFile(real, "new content"));
    EXPECT_EQ(FileBytes(real), "new content");
}

} // namespace userfilereplacement
