#pragma once
// The kernel's table of mounted file systems: one reader of its lines and
// escapes for everything that asks which network folders this computer
// mounts. Both of the kernel's forms are read: the per-mount table
// (/proc/self/mountinfo), which also says which folder of its file system
// each mount shows, and the plain one (/proc/self/mounts), which does not.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace MountTable {

// The most of a table read: far beyond any real machine's, and still
// bounded when a table is not.
constexpr qint64 kMaxBytes = qint64(64) << 20;

// This machine's table: /proc/self/mountinfo unless a test names another
// file (an empty path restores it).
QString TablePath();
void SetTablePath(const QString& path);

// The table at path, whole up to kMaxBytes; `cut` tells when it was longer
// (only whole lines are then kept). Empty when it cannot be read.
QByteArray Read(const QString& path, bool* cut = nullptr);

// One line of either form, its fields as the table writes them (still
// escaped). root is the folder of the file system the mount shows ("/" for
// the whole of it, "/sub" for a bind of its folder sub); empty when the
// plain form, which does not say, was read.
//
// The kernel names the folder a network mount shows in its source and gives
// "/" as its root; a bind of one of its folders keeps that source and gives
// the folder in the root, below the first mount's. So where the table's
// lines for one network file system (one device) that show its root ("/")
// all name one source, rootSource is that source on every other line of the
// file system: the folder its root lies below. It is empty otherwise (the
// plain form, no such line, or lines naming different folders, as the
// kernel writes an NFS export's binds, each named in its own source).
struct Mount
{
    QByteArrayView source;
    QByteArrayView folder;
    QByteArrayView type;
    QByteArrayView root;
    QByteArrayView rootSource;
};

// Calls visit with each line of the table; lines of fewer fields are passed
// over.
void ForEachMountLine(QByteArrayView table, const std::function<void(const Mount& mount)>& visit);
// The same with each line's source, mount folder and type.
void ForEachMount(
    QByteArrayView table,
    const std::function<void(QByteArrayView source, QByteArrayView folder, QByteArrayView type)>& visit);

// A field with the table's escapes undone: blanks, tabs, line ends and
// backslashes are written as three octal digits behind a backslash.
QByteArray Unescaped(QByteArrayView field);

// Whether a mount of this type (unescaped) on this folder (clean and
// absolute, its escapes undone) is a volume the user keeps files on: the
// kernel's own file systems (proc, sysfs, cgroup, devpts and the like,
// memory-backed ones, a package's image) and what is mounted below the
// kernel's and the system's run folders are none.
bool IsVolume(QByteArrayView type, const QString& folder);

// Whether a file system of this type lies on another computer.
bool IsNetworkType(QByteArrayView type);

// The mount a file lies on, by the file's real path (every link resolved):
// of the mounts on its folder or above, the one made last, which lies over
// the others whatever their depth. Its type, source and, when asked, folder
// are given back unescaped; false when no mount holds the path.
bool MountHolding(QByteArrayView table, const QByteArray& realPath, QByteArray* type, QByteArray* source,
                  QByteArray* folder = nullptr);

// Whether a file system of this type (and source) keeps no mode bits of its
// own and makes them up for every file, so that all look executable: the
// Windows file systems (FAT, exFAT, NTFS) through the kernel or through
// FUSE, and Windows shares.
bool InventsModeBits(QByteArrayView type, QByteArrayView source);

} // namespace MountTable
