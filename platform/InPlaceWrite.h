#pragma once
// Writing new content into a file where it lies, so that nothing about the
// file changes but its content: its owner, group, mode, access lists,
// extended attributes and every other name it has stay as they are, which
// a new copy renamed over it could not all keep.
//
// The old content is copied aside first and synced; only then is the new
// content written over the old, the file cut to its new length and synced.
// A write that fails on the way (a full disk) puts the old content back
// from the copy, so the file holds the old content or the new, whole. A
// write cut short by the end of the process (a kill, a power cut) leaves
// the file part new and part old: the caller notes the write before the
// file is touched (beforeTouching), so the next start finds the copy.

#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>

enum class InPlaceResult
{
    Written,    // the file holds the new content, synced
    NotWritten, // the old content stays (nothing was changed, or it was put back)
    NotPutBack, // the write failed and so did putting the old content back
};

// Writes the bytes of source (read from its start to its end) over the
// content of target, copying target's content into backup first (an empty
// file of the caller's, which then holds it). beforeTouching, when given,
// runs once the copy is whole and synced, before the first byte of target
// changes; its false (with errno) leaves target untouched. error receives
// the system's reason for a failure: the write's, not the putting back's.
// left, when given, receives target's status from its own descriptor as
// this write left it, whenever it changed the file: the new content synced
// (Written), or the old put back with its times and so a new change time
// (NotWritten), looked at once the clock passed that change (a change
// after it differs); a file left untouched leaves it empty.
InPlaceResult WriteInPlace(int target, int source, int backup, int& error,
                           const std::function<bool()>& beforeTouching = {},
                           std::optional<struct stat>* left = nullptr);

// Copies count bytes from one open file to another, each from its offset;
// false, with errno, on any short read or write.
bool CopyFileRange(int from, qint64 fromOffset, int to, qint64 toOffset, qint64 count);

// A new, empty file for a copy of source's content that may be left for
// the user: made by make (a new file of mode 0600, its descriptor or -1,
// saying whether it lies beside source). Beside source it gets source's
// owner, group, mode and access lists before any byte goes in, so the
// person it is kept for can open it and nobody gains access who could not
// read source; where they cannot be had (only a privileged process gives a
// file away) the one made is removed by unmake and another made, this
// user's alone: a file given only some of them could let another in.
// Elsewhere (this user's state folder) it stays private, given to source's
// owner where the system allows. Its descriptor, or -1 with errno.
int MakeCopyForOwner(int source, const std::function<int(bool& beside)>& make,
                     const std::function<void()>& unmake);

// For tests, a given moment of a write in place (where the process may end,
// or the disk fill or empty).
enum class InPlaceStep
{
    OldContentPartCopied,  // half the old content is in the copy; the file is untouched
    NewContentPartWritten, // half the new content is over the old
    OldContentPutBack,     // the write failed, and the old content is back
};
void SetInPlaceWriteHook(std::function<void(InPlaceStep)> hook);
