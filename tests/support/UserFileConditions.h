#pragma once
// What a user's file may be besides its content, for the suites of its
// writers: an access list, an extended attribute of the user's, an inode
// flag its owner set, a second name, a folder the writer may not write, an owner other than the writer.
// Each condition is made on a file that holds its old content, the writer
// writes it (as the user the condition names), and the check finds the file
// as it was in every respect but its content.
//
// Writing as another user: the calling thread alone takes that user's
// identity (the system keeps one per thread; the library's own calls would
// change every thread's), so a test vault serving on other threads stays
// as it was. Only a privileged test may do so.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include "support/TempStateFolder.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace userfileconditions {

constexpr uid_t kWriter = 65534;    // the user who writes another's file
constexpr uid_t kOtherOwner = 1000; // the owner of that file

// While it lives, the calling thread acts as user and group `id`, with no
// other groups, and its state and temporary folders are that user's own.
class ActingAs
{
public:
    explicit ActingAs(uid_t id) : m_folders(id), m_group(::getegid())
    {
        const int count = ::getgroups(0, nullptr);
        m_groups.resize(size_t(std::max(count, 0)));
        m_active = ::geteuid() == 0 && count >= 0 && ::getgroups(count, m_groups.data()) == count &&
                   ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
                   ::syscall(SYS_setresgid, -1, gid_t(id), -1) == 0 &&
                   ::syscall(SYS_setresuid, -1, id, -1) == 0;
    }
    ~ActingAs()
    {
        ::syscall(SYS_setresuid, -1, 0, -1);
        ::syscall(SYS_setresgid, -1, m_group, -1);
        ::syscall(SYS_setgroups, m_groups.size(), m_groups.data());
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

    bool IsActive() const { return m_active; }

private:
    OwnFoldersOf m_folders;
    gid_t m_group;
    std::vector<gid_t> m_groups;
    bool m_active = false;
};

inline QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

inline struct stat statOf(const QString& path)
{
    struct stat st = {};
    ::lstat(native(path).constData(), &st);
    return st;
}

inline QByteArray attribute(const QString& path, const char* name)
{
    QByteArray value(4096, '\0');
    const ssize_t size = ::lgetxattr(native(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.left(size);
}

// An access list as the system stores it: owner rw, user `named` r, the
// owning group nothing, mask r, others nothing. The mode's group bits show
// the mask, so a copy given only the mode lets the group read.
inline QByteArray accessList(uid_t named)
{
    QByteArray bytes;
    const auto le32 = [&bytes](quint32 value) {
        char raw[4];
        qToLittleEndian(value, raw);
        bytes.append(raw, 4);
    };
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        char raw[4];
        qToLittleEndian(tag, raw);
        qToLittleEndian(perm, raw + 2);
        bytes.append(raw, 4);
        le32(id);
    };
    le32(2);
    entry(0x01, 6, 0xFFFFFFFFu); // the owner
    entry(0x02, 4, named);       // a named user
    entry(0x04, 0, 0xFFFFFFFFu); // the owning group
    entry(0x10, 4, 0xFFFFFFFFu); // the mask
    entry(0x20, 0, 0xFFFFFFFFu); // others
    return bytes;
}

// The names in a folder, hidden ones included, sorted.
inline QStringList entries(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Makes a named pipe at pipe and, where the test may make one, a copy of
// the null device at device: the paths of those made.
inline QStringList MakePipeAndDevice(const QString& pipe, const QString& device)
{
    QStringList made;
    if (::mkfifo(native(pipe).constData(), 0600) == 0)
        made << pipe;
    if (::mknod(native(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        made << device;
    else
        std::cout << "no device made: only a privileged test makes one\n";
    return made;
}

struct Condition
{
    const char* name;
    // Who writes: 0 for this process as it is.
    uid_t writer;
    // Makes the condition on the file at path, in its own folder; false when
    // this system cannot have it (the test says so and goes on).
    std::function<bool(const QString& path)> make;
    // The file as made, but for its content: what the check compares.
    std::function<QByteArray(const QString& path)> state;
};

inline QByteArray ownerAndMode(const QString& path)
{
    const struct stat st = statOf(path);
    return QByteArray::number(st.st_uid) + ':' + QByteArray::number(st.st_gid) + ' ' +
           QByteArray::number(st.st_mode & 07777, 8);
}

inline std::vector<Condition> Conditions()
{
    return {
        {"an access list", 0,
         [](const QString& path) {
             const QByteArray list = accessList(kWriter);
             return ::chmod(native(path).constData(), 0600) == 0 &&
                    ::setxattr(native(path).constData(), "system.posix_acl_access", list.constData(),
                               size_t(list.size()), 0) == 0;
         },
         [](const QString& path) {
             return ownerAndMode(path) + ' ' + attribute(path, "system.posix_acl_access");
         }},
        {"a user attribute", 0,
         [](const QString& path) {
             return ::setxattr(native(path).constData(), "user.kest.note", "kept", 4, 0) == 0;
         },
         [](const QString& path) { return ownerAndMode(path) + ' ' + attribute(path, "user.kest.note"); }},
        {"an inode flag of its owner's (no dump)", 0,
         [](const QString& path) {
             const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
             int flags = 0;
             const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                              (flags |= FS_NODUMP_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
             if (fd >= 0)
                 ::close(fd);
             return set;
         },
         [](const QString& path) {
             const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
             int flags = 0;
             const bool read = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
             if (fd >= 0)
                 ::close(fd);
             return ownerAndMode(path) + (!read ? " unread" : (flags & FS_NODUMP_FL) ? " no dump" : " dump");
         }},
        {"two hard links", 0,
         [](const QString& path) {
             return ::link(native(path).constData(), native(path + ".other").constData()) == 0;
         },
         [](const QString& path) {
             // Both names are still one file.
             const struct stat st = statOf(path);
             const struct stat other = statOf(path + ".other");
             return QByteArray::number(st.st_nlink) +
                    (st.st_ino == other.st_ino ? " one file" : " two files");
         }},
        {"a folder the user cannot write", kWriter,
         [](const QString& path) {
             const QByteArray folder = native(QFileInfo(path).absolutePath());
             return ::chown(folder.constData(), 0, 0) == 0 && ::chmod(folder.constData(), 0755) == 0 &&
                    ::chown(native(path).constData(), kWriter, kWriter) == 0 &&
                    ::chmod(native(path).constData(), 0644) == 0;
         },
         ownerAndMode},
        {"a file of another owner the user may write", kWriter,
         [](const QString& path) {
             const QByteArray folder = native(QFileInfo(path).absolutePath());
             return ::chmod(folder.constData(), 0777) == 0 &&
                    ::chown(native(path).constData(), kOtherOwner, kOtherOwner) == 0 &&
                    ::chmod(native(path).constData(), 0666) == 0;
         },
         ownerAndMode},
    };
}

} // namespace userfileconditions
