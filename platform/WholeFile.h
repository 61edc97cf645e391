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

// Makes the file at path hold exactly these bytes, as a user's file is
// written (platform/UserFileReplacement.h): on any failure the old file
// stays as it was and error (when given) holds the reason. Through a link
// the file the link names is written and the link stays; a link leading
// nowhere is a failure, and nothing is written. The path is resolved once:
// pointed elsewhere before the new bytes go in, or the file replaced by
// another, the save is refused. Nothing about the file changes but its
// content, and only a regular file (or none yet) is written.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Makes one of the program's own files (its settings, the samples a run
// writes for itself, a report it attaches to a mail) hold exactly these
// bytes: they go into a temporary file beside it, synced, which is then
// renamed over it, and the folder is synced after, so a crash or a full disk
// leaves the old file or the new one, whole. Nothing is noted in the state
// folder: these are no copies kept for the user, and a state folder that is
// refused or missing must not cost the program its settings. False with the
// system's reason in error (when given); the old file then stays as it was.
bool SaveOwnFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
