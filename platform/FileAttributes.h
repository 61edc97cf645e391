#pragma once
// What a file is besides its content: its owner, group and mode, and its
// extended attributes, which carry its access lists (a user or group named
// with its own rights, and the mask that caps them) and whatever else
// programs attach to it.
//
// A new copy of a user's file may take the old one's place only when it is
// the old file in every one of these respects; whether it is, is checked
// here rather than assumed, since the system may refuse any of them (only a
// privileged process gives a file away, a group only to its members, and
// some attributes only to privileged processes) or add its own (a folder's
// default access list is given to every file made in it). Two more belong
// to the file where its file system keeps them: the flags its owner may set
// on it (no dump, no access time and the like), and its creation time where
// a program may set that (an SMB share, an ntfs-3g volume). A file system
// that keeps a creation time no program may set (Linux's own) gives the new
// copy its own; that one difference is not the caller's to prevent.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

#include <sys/types.h>

struct FileAttributes
{
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    // Every extended attribute this process can see, by name, sorted.
    QList<QPair<QByteArray, QByteArray>> extended;
    // The inode flags an owner may set, where the file system keeps them.
    unsigned int flags = 0;
    // The creation time, as the attribute that sets it; empty where the
    // file keeps none a program may set.
    QByteArray creationName;
    QByteArray creationValue;

    bool operator==(const FileAttributes&) const = default;

    // The attributes of the open file; false, with errno, when any cannot be
    // read (an attribute this user may not read makes the file one that
    // cannot be copied faithfully).
    static bool Read(int fd, FileAttributes& attributes);
};

// Gives the open file every attribute of `wanted`, takes away any extended
// attribute it lacks, and checks the result: true only when the file now
// has exactly these attributes. A false leaves the file in some mixed state;
// it is the caller's new copy, which is then not used. The file is meant to
// be new and private to its owner: until its last right is set it lets
// nobody but its owner in, and at no step anybody `wanted` keeps out (the
// mode's group bits, which an access list turns into its mask, come with the
// list and not before).
bool GiveFileAttributes(int fd, const FileAttributes& wanted);

// For tests: runs after each step that changes the file's owner, rights or
// attributes, so a test may look at the file as it stands then.
void SetFileAttributesStepHook(std::function<void()> hook);
