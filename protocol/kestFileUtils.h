#pragma once
// Helpers over the local file system: moving a file with checks, free file
// names, listing, copying, finding and deleting folder trees, the toolbox
// data-folder test, file times, a cancellation test for long loops and the
// error-event writer. Failures are results (false, an empty text, 0, an
// error code or a list of failing paths); only ThrowIfCancelled throws.
//
// Error codes are the system's (errno) except where a function names its
// own. The walkers never follow a symbolic link to a folder: a link is an
// entry like a file, so a walk cannot leave its tree or go round in a loop.

#include "platform/FileTime.h"

#include <QString>
#include <QStringList>

#include <atomic>

// The code SafeMoveFile gives for a missing source or an existing target.
inline constexpr int kErrorPathNotFound = 3;

// Moves a file (or a folder on the same file system) to a target that must
// not exist yet. Across file systems a file is copied whole before its
// source is removed. The error code is written only on failure, and only
// when a place is given.
bool SafeMoveFile(const QString& source, const QString& target, int* error);

// Copies a file to a target that must not exist yet, keeping its last-write
// time and permissions. The copy is written beside the target under another
// name and appears under its own only when complete, so a failure leaves no
// partial file.
bool CopyFileNoReplace(const QString& source, const QString& target, int* error = nullptr);

// folder/base_<counter>_<index> naming nothing that exists, the index
// zero-padded to `digits` (1 to 9). Empty when every index is taken, when
// the digits are out of range, or when the base name holds a separator (it
// is a name, not a path).
QString MakeUniqueFileName(const QString& folder, const QString& baseName, int digits);
// The same with the counter mark given instead of read from the clock.
QString MakeUniqueFileName(const QString& folder, const QString& baseName, int digits, qint32 mark);

// Empties the list and appends the name of every entry; 0 and the list
// untouched when the folder cannot be read.
int ListFolderNames(const QString& folder, QStringList& names);

// Deletes the files (not the sub-folders) of a folder; paths that could not
// be deleted are appended to the failures. False for an empty text, a path
// that is not a folder, and a hidden folder.
bool DeleteFilesInFolder(const QString& folder, QStringList& failures);

// Copies a folder tree into a target folder that it creates; false when the
// target exists or a file cannot be copied.
bool CopyFolderTree(const QString& source, const QString& target);

// Deletes a file or a whole folder tree, going on past failures; the error
// code is the last failure's (0 when none).
bool DeleteTree(const QString& path, int& error);

// Searches the tree for an entry of that name (ignoring case); the out
// folder names the folder holding it.
bool FindFileInTree(const QString& folder, const QString& fileName, QString& foundFolder);

// Searches the tree, depth first, for a sub-folder whose full path contains
// the name (with regard to case). A maximum depth of -1 means none.
bool FindFolderContaining(const QString& folder, const QString& name, QString& foundPath, int depth,
                          int maxDepth);

// The layout of the toolbox (standard-part library) data: an "ansi inch"
// folder with "din" and "ansi metric" beside it, each holding its sample part.
bool IsToolboxDataFolder(const QString& folder);

// Seconds since 1970; -1 for a null path or when there is no time.
qint64 GetFileModifiedTime(const QString& path);
qint64 GetFileCreatedTime(const QString& path);
FILETIME TimeToFileTime(qint64 time);

// The file must exist and open for reading and writing; a negative time or an
// empty path gives false. A file's creation (birth) time is set only where
// its file system lets a program set it (see FileCreationTime): elsewhere
// SetFileCreationTime answers false once the checks pass.
bool SetFileCreationTime(const QString& path, qint64 time);
bool SetFileLastWriteTime(const QString& path, qint64 time);

// Throws a new kestException with the code 8 when the flag is given and set;
// the catcher deletes it.
void ThrowIfCancelled(const std::atomic<bool>* cancelled);

// Writes an error event of the source "Morvane Server" to the warning log.
bool ReportErrorEvent(const QString& text);
