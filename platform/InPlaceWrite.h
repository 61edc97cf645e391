#pragma once
// Writing new content into a file where it lies, so that nothing about the
// file changes but its content: its owner, group, mode, access lists,
// extended attributes and every other name it has stay as they are, which
// a new copy renamed over it could not all keep.
//
// The old content is copied aside first and synced; only then is the new
// content written over the old, the file cut to its new length and synced.
// A write that fails on the way (a full disk) puts the old content back
// from the copy, so the file holds the old content or the new, whole.

#include <QString>

enum class InPlaceResult
{
    Written,    // the file holds the new content, synced
    NotWritten, // the old content stays (nothing was changed, or it was put back)
    NotPutBack, // the write failed and so did putting the old content back
};

// Writes the bytes of source (read from its start to its end) over the
// content of target, copying target's content into backup first (an empty
// file of the caller's, which then holds it). error receives the system's
// reason for a failure: the write's, not the putting back's.
InPlaceResult WriteInPlace(int target, int source, int backup, int& error);

// Copies count bytes from one open file to another, each from its offset;
// false, with errno, on any short read or write.
bool CopyFileRange(int from, qint64 fromOffset, int to, qint64 toOffset, qint64 count);
