#pragma once
// Opening a user's file for reading.
//
// A path the user names may lead to a named pipe, a device or a socket, or
// to nothing by the time it is read, and opening a pipe for reading waits
// until something writes into it. Every reader of a user's file opens it
// here: without waiting, then judged by the open descriptor (never by the
// name, which may lead elsewhere a moment later) to be a regular file, and
// only then read as any file is, its reads waiting for their bytes.

#include <QFile>
#include <QString>

#include <sys/stat.h>

enum class UserFileState
{
    Regular,    // opened
    Missing,    // no file of that name (or a link leading nowhere)
    Folder,     // a folder: never read as a file
    NotRegular, // a pipe, a device or a socket: never read
    Unreadable, // there, but this user may not read it
};

// The descriptor (close-on-exec, reads that wait) of the regular file at
// path, or -1 with state saying why and errno kept from the step that
// failed (EISDIR for a folder, ENODEV for any other file that is no
// regular file). extraFlags are added to the open (O_NOFOLLOW, O_NOCTTY);
// info, when given, receives the file's status from the descriptor.
int OpenUserFile(const QString& path, UserFileState* state = nullptr, int extraFlags = 0,
                 struct stat* info = nullptr);

// The same onto a file object, which then owns the descriptor: mode is
// read-only with any of the other flags (Unbuffered, Text).
bool OpenUserFile(QFile& file, const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly,
                  UserFileState* state = nullptr);

// What a reader of path would meet there, found by opening it the same way.
UserFileState CheckUserFile(const QString& path);

// Where a write to the file at path must land, with every link on the way
// followed once: a link the user made (to the file or to a folder on the
// way) stays a link and the file at its end gets the new content. The real
// path of that file, or, for a file not there yet, the real path of its
// folder and its name. Empty, with errno set, when a chain of links leads
// nowhere (ENOENT: the file is gone and nothing may be written in its
// place), loops (ELOOP), or the folder cannot be found.
QString UserFileWriteTarget(const QString& path);
