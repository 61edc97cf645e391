// A file's creation time where its file system takes one: which attribute
// each kind of file system takes and in what bytes, and that no other file
// system is asked at all.

#include "platform/FileCreationTime.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

using FileCreationTime::FileSystem;

constexpr unsigned long kCifs = 0xff534d42;
constexpr unsigned long kSmb2 = 0xfe534d42;
constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kExt4 = 0xef53;
constexpr unsigned long kTmpfs = 0x01021994;
constexpr unsigned long kNfs = 0x6969;
constexpr unsigned long kNtfs3 = 0x7366746e;

// 2009-02-13 23:31:30 UTC: 0x01c98e333296f500 hundred-nanosecond intervals
// since 1601, each of its bytes another, so a byte order shows.
constexpr qint64 kTime = 1234567890;
constexpr quint64 kTicks = 0x01c98e333296f500;

// The count in the machine's own byte order, as the kernel's SMB client
// reads it.
QByteArray nativeTicks()
{
    return QByteArray(reinterpret_cast<const char*>(&kTicks), sizeof kTicks);
}
const QByteArray kLittleEndianTicks = QByteArray::fromHex("00f59632338ec901");
constexpr const char* kNtfs3gName = "system.ntfs_crtime";

TEST(FileCreationTime, EachFileSystemThatKeepsOneTakesItsOwnAttribute)
{
    const struct
    {
        const char* what;
        FileSystem fileSystem;
        const char* name; // empty: the time cannot be set
        QByteArray value;
    } cases[] = {
        {"an SMB share", {kCifs, "cifs", "//fs/Std"}, "user.cifs.creationtime", nativeTicks()},
        {"an SMB 2 or 3 share", {kSmb2, "smb3", "//fs/Std"}, "user.cifs.creationtime", nativeTicks()},
        {"ntfs-3g on a disk", {kFuse, "fuseblk", "/dev/sdb1"}, kNtfs3gName, kLittleEndianTicks},
        {"ntfs-3g as the subtype", {kFuse, "fuseblk.ntfs-3g", "/dev/sdb1"}, kNtfs3gName, kLittleEndianTicks},
        {"ntfs-3g on an image", {kFuse, "fuse.ntfs-3g", "/srv/disk.img"}, kNtfs3gName, kLittleEndianTicks},
        {"lowntfs-3g", {kFuse, "fuse.lowntfs-3g", "/dev/sdb1"}, kNtfs3gName, kLittleEndianTicks},
        {"ntfs-3g as the source", {kFuse, "fuse", "ntfs-3g"}, kNtfs3gName, kLittleEndianTicks},
        {"Linux's own file system", {kExt4, "ext4", "/dev/sda1"}, "", {}},
        {"memory", {kTmpfs, "tmpfs", "tmpfs"}, "", {}},
        {"an NFS export", {kNfs, "nfs4", "nas:/export"}, "", {}},
        {"NTFS through the kernel's own driver", {kNtfs3, "ntfs3", "/dev/sdb1"}, "", {}},
        {"another FUSE program on a disk", {kFuse, "fuseblk.exfat", "/dev/sdc1"}, "", {}},
        {"another FUSE program", {kFuse, "fuse.sshfs", "ann@box:/home/ann"}, "", {}},
        {"a FUSE mount naming another program", {kFuse, "fuse", "sshfs"}, "", {}},
        {"a FUSE mount the table does not list", {kFuse, "", ""}, "", {}},
        {"a table's word without FUSE's magic", {kExt4, "fuseblk", "/dev/sdb1"}, "", {}},
        {"a file system that could not be asked", {0, "", ""}, "", {}},
    };
    const FILETIME time = FileTimeFromUnixTime(kTime);
    ASSERT_EQ((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime, kTicks);
    for (const auto& c : cases) {
        const FileCreationTime::Attribute attribute = FileCreationTime::AttributeFor(c.fileSystem, time);
        EXPECT_EQ(attribute.name, QByteArray(c.name)) << c.what;
        EXPECT_EQ(attribute.value.toHex(), c.value.toHex()) << c.what;
    }
}

// The descriptor's file system decides, through its magic number and, for
// FUSE, the mount holding the file in the machine's table; the attribute is
// set on the open file, and the result is the file system's answer.
class FileCreationTimeSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = QDir(m_dir.path()).canonicalPath() + QStringLiteral("/f.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override
    {
        FileCreationTime::SetSeam({});
        MountTable::SetTablePath(QString());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The file lies on a file system of this magic number; the machine's
    // table says the test's folder is mounted as `table` does.
    void lieOn(unsigned long magic, const QByteArray& type = {}, const QByteArray& source = {})
    {
        QFile table(m_dir.filePath(QStringLiteral("mounts")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("/dev/sda1 / ext4 rw 0 0\n");
        if (!type.isEmpty())
            table.write(source + ' ' + QFile::encodeName(QDir(m_dir.path()).canonicalPath()) + ' ' + type +
                        " rw 0 0\n");
        table.close();
        MountTable::SetTablePath(table.fileName());
        FileCreationTime::SetSeam({[magic](int) { return magic; },
                                   [this](int fd, const QByteArray& name, const QByteArray& value) {
                                       m_calls << Call{fd, name, value};
                                       errno = EOPNOTSUPP;
                                       return m_answer;
                                   },
                                   [this](int, const QByteArray& name, QByteArray& value) -> ssize_t {
                                       // A file on ntfs-3g answers its creation time.
                                       if (m_fileAnswers && name == kNtfs3gName) {
                                           value = kLittleEndianTicks;
                                           return value.size();
                                       }
                                       errno = ENODATA;
                                       return -1;
                                   }});
    }
    struct Call
    {
        int fd;
        QByteArray name;
        QByteArray value;
    };
    QTemporaryDir m_dir;
    int m_fd = -1;
    QList<Call> m_calls;
    int m_answer = 0;
    bool m_fileAnswers = false;
};

TEST_F(FileCreationTimeSet, OnlyAFileSystemThatKeepsOneIsAskedAndItsAnswerCounts)
{
    const struct
    {
        const char* what;
        unsigned long magic;
        QByteArray type;
        QByteArray source;
        int answer;
        bool fileAnswers; // the file answers ntfs-3g's attribute
        const char* name; // empty: not asked
        bool set;
    } cases[] = {
        {"an SMB share that takes it", kCifs, "cifs", "//fs/Std", 0, false, "user.cifs.creationtime", true},
        {"an SMB share that refuses it", kSmb2, "smb3", "//fs/Std", -1, false, "user.cifs.creationtime",
         false},
        {"ntfs-3g that takes it", kFuse, "fuseblk", "/dev/sdb1", 0, false, "system.ntfs_crtime", true},
        {"a FUSE disk that refuses it", kFuse, "fuseblk", "/dev/sdc1", -1, false, "system.ntfs_crtime",
         false},
        {"ntfs-3g from an image, shown as plain FUSE", kFuse, "fuse", "/srv/disk.img", 0, true,
         "system.ntfs_crtime", true},
        {"plain FUSE whose file keeps no creation time", kFuse, "fuse", "/srv/disk.img", 0, false, "", false},
        {"another FUSE program", kFuse, "fuse.sshfs", "ann@box:/", 0, false, "", false},
        {"FUSE below a folder of Linux's own", kFuse, "", "", 0, false, "", false},
        {"Linux's own file system", kExt4, "", "", 0, true, "", false},
        {"memory", kTmpfs, "", "", 0, false, "", false},
    };
    const FILETIME time = FileTimeFromUnixTime(kTime);
    for (const auto& c : cases) {
        m_calls.clear();
        m_answer = c.answer;
        m_fileAnswers = c.fileAnswers;
        lieOn(c.magic, c.type, c.source);
        EXPECT_EQ(FileCreationTime::Set(m_fd, time), c.set) << c.what;
        if (!*c.name) {
            EXPECT_TRUE(m_calls.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(m_calls.size(), 1) << c.what;
        EXPECT_EQ(m_calls[0].fd, m_fd) << c.what;
        EXPECT_EQ(m_calls[0].name, QByteArray(c.name)) << c.what;
        EXPECT_EQ(m_calls[0].value.size(), 8) << c.what;
    }
}

// The file system of this machine's temporary files, one of Linux's own,
// keeps no creation time a program can set: nothing is asked of it.
TEST_F(FileCreationTimeSet, TheMachinesOwnFileSystemIsNotAsked)
{
    struct statfs fs;
    ASSERT_EQ(::fstatfs(m_fd, &fs), 0);
    const unsigned long magic = static_cast<unsigned long>(fs.f_type) & 0xffffffffUL;
    if (magic == kCifs || magic == kSmb2 || magic == kFuse)
        GTEST_SKIP() << "temporary files lie on a share or a FUSE mount here";
    FileCreationTime::SetSeam({{},
                               [this](int fd, const QByteArray& name, const QByteArray& value) {
                                   m_calls << Call{fd, name, value};
                                   return 0;
                               },
                               {}});
    EXPECT_FALSE(FileCreationTime::Set(m_fd, FileTimeFromUnixTime(kTime)));
    EXPECT_TRUE(m_calls.isEmpty());
}

} // namespace
