#pragma once
// Writing a file whole or not at all.
//
// QIODevice::write may take fewer bytes than it was given when the disk
// fills, and says so only through the count; QSaveFile then commits the
// short file as if it were whole. Every write that must land whole goes
// through here, where the counts are checked.

#include <QByteArray>
#include <QString>

class QFileDevice;

// Writes all of the bytes at the device's position and flushes them; false
// as soon as one write or the flush falls short.
bool WriteWhole(QFileDevice& device, const QByteArray& bytes);
// The same on a file descriptor, through interruptions.
bool WriteWhole(int fd, const char* data, qint64 size);

// Replaces the file at path by one holding exactly these bytes, through a
// temporary file renamed over it: on any failure the old file stays as it
// was and error (when given) holds the system's reason. Through a link the
// file the link names is replaced and the link stays; a link leading
// nowhere is a failure, and nothing is written. The link is resolved once:
// pointed elsewhere before the rename, or the file replaced by another, the
// save is refused. The new file keeps the old one's owner, group and mode,
// and a file whose owner or group cannot be kept is not replaced.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
