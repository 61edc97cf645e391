#include "platform/OpenForWriting.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The signal a broken lease sends: ignored unless a handler takes it, and,
// not being a real-time one, never refused for a full queue, which would
// send SIGIO in its place.
constexpr int kLeaseBrokenSignal = SIGURG;

std::function<void(int)>& leaseHeldHook()
{
    static std::function<void(int)> hook;
    return hook;
}

struct LeaseSeam
{
    long fileSystemType = 0;
    int leaseError = 0;
};

LeaseSeam& leaseSeam()
{
    static LeaseSeam seam;
    return seam;
}

// A network client (NFS, SMB) refuses a lease whenever its server has not
// delegated the file to it, with the same EAGAIN that tells a writer
// elsewhere. Every other file system leaves the lease to the kernel, which
// refuses it only while a program of this machine holds the file open for
// writing through the mount it lies on; one that keeps no leases refuses
// with another error.
bool ARefusedLeaseTellsAWriter(int fd)
{
    long type = leaseSeam().fileSystemType;
    if (type == 0) {
        struct statfs status = {};
        if (::fstatfs(fd, &status) != 0)
            return false;
        type = long(status.f_type);
    }
    switch (static_cast<unsigned long>(type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
        errno = EOPNOTSUPP;
        return false;
    default:
        return true;
    }
}

int SetReadLease(int fd)
{
    if (const int error = leaseSeam().leaseError) {
        errno = error;
        return -1;
    }
    return ::fcntl(fd, F_SETLEASE, F_RDLCK);
}

} // namespace

OpenForWriting IsOpenForWriting(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return OpenForWriting::Unknown;
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errno = EBADF;
        return OpenForWriting::Unknown;
    }
    if (!ARefusedLeaseTellsAWriter(fd))
        return OpenForWriting::Unknown;
    if (::fcntl(fd, F_SETSIG, kLeaseBrokenSignal) != 0)
        return OpenForWriting::Unknown;
    if (SetReadLease(fd) != 0)
        return errno == EAGAIN ? OpenForWriting::Yes : OpenForWriting::Unknown;
    if (const std::function<void(int)>& hook = leaseHeldHook())
        hook(fd);
    // Broken while held: a program is opening the file for writing now.
    const bool broken = ::fcntl(fd, F_GETLEASE) != F_RDLCK;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return broken ? OpenForWriting::Yes : OpenForWriting::No;
}

OpenForWriting IsOpenForWritingAt(int folder, const char* name, dev_t device, ino_t inode)
{
    // Never waiting on a pipe, nor taking a terminal, put there meanwhile.
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return OpenForWriting::Unknown;
    struct stat status = {};
    OpenForWriting answer = OpenForWriting::Unknown;
    if (::fstat(fd, &status) != 0)
        answer = OpenForWriting::Unknown;
    else if (!S_ISREG(status.st_mode) || status.st_dev != device || status.st_ino != inode)
        errno = ESTALE;
    else
        answer = IsOpenForWriting(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return answer;
}

QString OpenForWritingReason()
{
    return QStringLiteral(
        "another program has it open for writing, and it is left as that program leaves it.");
}

void SetLeaseHeldHookForTest(std::function<void(int fd)> hook)
{
    leaseHeldHook() = std::move(hook);
}

void SetLeaseFileSystemForTest(long fileSystemType, int leaseError)
{
    leaseSeam() = LeaseSeam{fileSystemType, leaseError};
}
