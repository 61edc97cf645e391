#pragma once
// Whether any process holds a file open for writing.
//
// The kernel stamps a file's times when a write begins, not when its bytes
// land: a save whose write spans a writer's look at the file is stamped
// before that look, its bytes land after the writer read the file, and no
// later look tells it. While such a save is under way its program holds the
// file open for writing, and that is what a read lease tells: the system
// grants one on a descriptor open for reading only while no descriptor, and
// no shared writable mapping, holds the file open for writing, in any
// process. The lease is given back at once. A program opening the file for
// writing in that instant breaks it, which the system tells the holder by a
// signal: here one whose default is to be ignored, never the default SIGIO,
// which would end the program.
//
// The system grants a lease only to the file's owner (or a process with
// the right to lease). An NFS or SMB client refuses one whenever the server
// has not handed it the file, as if a writer held it: there the answer is
// unknown without asking. Everywhere else the kernel keeps the lease itself
// (or, on a file system that keeps none, refuses it with another error,
// and the answer is unknown too), and a refusal tells a program of this
// machine that holds the file open for writing through the mount it lies
// on: on a local disk (ext2 to ext4, xfs, btrfs, f2fs, a USB stick's vfat
// or exfat, ntfs3), in memory (tmpfs, ramfs), on a FUSE file system, or on
// an overlay of them. It does not see a program that writes a FUSE file
// system's backing files or an overlay's layers directly, nor one holding a
// file through an overlay by a shared writable mapping whose descriptor it
// has closed: the mapping holds the layer's file, not the overlay's, and
// the overlay grants the lease. Where the answer is unknown a writer keeps
// its other checks. Even where it holds, it knows nothing of another
// machine writing a shared volume, one a FUSE file system shows among them.
//
// Another program opening the file for writing without blocking in the
// instant the lease is held fails with EWOULDBLOCK and may try again; one
// that blocks waits until the lease is given back.

#include <QString>

#include <functional>
#include <sys/types.h>

enum class OpenForWriting
{
    No,
    Yes,
    Unknown, // no lease that tells can be had here; errno says why
};

// For the file open on fd, which must be open for reading only. A
// descriptor of this process open for writing counts as another program's:
// a writer asks before it opens the file for writing itself.
OpenForWriting IsOpenForWriting(int fd);

// The same for the regular file of this device and inode under name in the
// folder open on folder (AT_FDCWD for a path), opened for reading afresh:
// Unknown, errno ESTALE, when another file lies there now.
OpenForWriting IsOpenForWritingAt(int folder, const char* name, dev_t device, ino_t inode);

// Why a write or a move of a file is refused while it is open for writing
// elsewhere: the end of a sentence that names the file ("... was not
// written: " and this).
QString OpenForWritingReason();

// For tests: runs while the lease is held, with its descriptor, as a
// program opening the file for writing in that instant would.
void SetLeaseHeldHookForTest(std::function<void(int fd)> hook);

// For tests: every file asked about is taken to lie on a file system of
// this type (0: its own), and the lease is refused with this error (0: the
// system is asked), as a network client refuses one it cannot have.
void SetLeaseFileSystemForTest(long fileSystemType, int leaseError);
