#pragma once
// The kernel's table of mounted file systems (/proc/self/mounts): one reader
// of its lines and escapes for everything that asks which network folders
// this computer mounts.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace MountTable {

// The most of a table read: far beyond any real machine's, and still
// bounded when a table is not.
constexpr qint64 kMaxBytes = qint64(64) << 20;

// The table at path, whole up to kMaxBytes; `cut` tells when it was longer
// (only whole lines are then kept). Empty when it cannot be read.
QByteArray Read(const QString& path, bool* cut = nullptr);

// Calls visit with each line's source, mount folder and type, as the table
// writes them (still escaped); lines of fewer fields are passed over.
void ForEachMount(
    QByteArrayView table,
    const std::function<void(QByteArrayView source, QByteArrayView folder, QByteArrayView type)>& visit);

// A field with the table's escapes undone: blanks, tabs, line ends and
// backslashes are written as three octal digits behind a backslash.
QByteArray Unescaped(QByteArrayView field);

// Whether a file system of this type lies on another computer.
bool IsNetworkType(QByteArrayView type);

} // namespace MountTable
