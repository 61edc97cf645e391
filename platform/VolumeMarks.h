#pragma once
// What tells a volume from another that its device may hold in its stead
// (two sticks given the same device node in turn, two images attached in
// turn to one loop device): its file system's UUID, and the birth time of
// the folder its mount shows. Neither the device number nor statfs's
// identity can: the number goes to whatever the device holds, and some file
// systems (XFS, FAT, FUSE) make their identity of it or give none.
//
// Marks are read with system calls alone, into storage of fixed size, so
// that a process forked from a threaded program may read them.

#include <cstdint>

namespace VolumeMarks {

struct Marks
{
    // The file system's UUID as text, ended by a NUL; empty where it cannot
    // be read, or is the null one that volumes made without one all share.
    char uuid[64] = {};
    // When the folder the mount shows was born, where the file system keeps
    // it (a time of exactly 0 is one an image was made with, not a birth).
    bool born = false;
    std::int64_t bornSeconds = 0;
    std::uint32_t bornNanoseconds = 0;

    bool operator==(const Marks&) const = default;
};

// The marks of the volume the folder lies on; empty marks where none can
// be read.
void Read(const char* folder, Marks& marks);

// Whether a folder whose volume shows marks now is known to lie on the
// volume noted with noted: only where the UUID or the birth time was read
// both times, and each read both times agrees. A byte-for-byte copy of the
// volume, which shares both, is taken for it.
bool KnownSame(const Marks& noted, const Marks& now);

// A seam for tests: what Read gives, in place of the system's (none
// restores it). A plain function: Read may run in a forked child.
using Look = void (*)(const char* folder, Marks& marks);
void SetLook(Look look);

} // namespace VolumeMarks
