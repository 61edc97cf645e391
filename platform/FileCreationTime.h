#pragma once
// A file's creation (birth) time, set where its file system lets a program
// set it. No file system of Linux's own does; two kept elsewhere take it
// through an extended attribute of the open file: an SMB share mounted by
// the kernel's client (Linux 5.6 and later), and an NTFS volume mounted by
// ntfs-3g. On any other file system the time cannot be set.

#include "platform/FileTime.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace FileCreationTime {

// What an open file lies on: the file system's magic number (fstatfs) and,
// where that is FUSE's, which says nothing of the program behind it, the
// mount table's type and source of the mount holding the file.
struct FileSystem
{
    unsigned long magic = 0;
    QByteArray mountType;
    QByteArray mountSource;
};

// The attribute that sets the creation time on a file system, with its
// value for the time; the name is empty where no attribute sets it.
struct Attribute
{
    QByteArray name;
    QByteArray value;
};
Attribute AttributeFor(const FileSystem& fileSystem, const FILETIME& time);

// Sets the open file's creation time; false where its file system keeps
// none a program can set, or refuses the time.
bool Set(int fd, const FILETIME& time);

// The open file's creation time as the attribute that would set it, asked
// of the file itself: an ntfs-3g volume may show in the mount table as a
// FUSE mount of any name, so a FUSE file is asked whether it answers
// ntfs-3g's attribute. The name is empty where the file keeps no creation
// time a program may set.
Attribute Read(int fd);
// Gives the open file that attribute (as Read gave it); false, with errno,
// when the file system refuses it.
bool Give(int fd, const Attribute& attribute);

// The open file's creation time as its attribute keeps it; false where it
// keeps none (Read's name is empty).
bool ReadTime(int fd, FILETIME* time);

// When the file or folder at path was created, in seconds since 1970: the
// birth time the system reports, else the creation time its attribute keeps
// (an ntfs-3g volume and an SMB share keep one, for files and folders alike,
// that the system does not report as a birth time). None where neither is kept.
std::optional<qint64> CreatedSeconds(const QString& path);

// For tests: the magic number of a descriptor's file system, how an
// attribute is set (0 on success, as fsetxattr answers) and how it is read
// (its size or -1, as fgetxattr answers). An empty function restores the
// system's own. A FUSE mount is still looked up in the mount table
// (MountTable::TablePath).
struct Seam
{
    std::function<unsigned long(int fd)> magicOf;
    std::function<int(int fd, const QByteArray& name, const QByteArray& value)> setAttribute;
    std::function<ssize_t(int fd, const QByteArray& name, QByteArray& value)> getAttribute;
};
void SetSeam(Seam seam);
// For tests: the birth time the system reports for a path (none where it
// reports none); an empty function restores the system's own look.
using BirthTimeLook = std::function<std::optional<qint64>(const QByteArray& path)>;
void SetBirthTimeSeam(BirthTimeLook look);

} // namespace FileCreationTime
