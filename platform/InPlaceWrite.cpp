#include "platform/InPlaceWrite.h"

#include "platform/FileAttributes.h"
#include "platform/FileClock.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 kChunk = 64 * 1024;

std::function<void(InPlaceStep)>& inPlaceHook()
{
    static std::function<void(InPlaceStep)> hook;
    return hook;
}

// Copies in two halves, the test's hook between them, so a test can end the
// process with part of the bytes across.
bool CopyInHalves(int from, int to, qint64 count, InPlaceStep step)
{
    const qint64 half = count / 2;
    if (!CopyFileRange(from, 0, to, 0, half))
        return false;
    if (inPlaceHook())
        inPlaceHook()(step);
    return CopyFileRange(from, half, to, half, count - half);
}

bool CopyByReading(int from, qint64 fromOffset, int to, qint64 toOffset, qint64 count)
{
    char buffer[kChunk];
    while (count > 0) {
        const ssize_t got = ::pread(from, buffer, size_t(std::min(count, kChunk)), off_t(fromOffset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // The source ended before the count: it is not what it was.
            if (got == 0)
                errno = EIO;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer + done, size_t(got - done), off_t(toOffset + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = ENOSPC;
                return false;
            }
            done += put;
        }
        fromOffset += got;
        toOffset += got;
        count -= got;
    }
    return true;
}

// Puts the old content back from the copy, and the times it had, so the
// file is as it was to whoever compares it: false when the content cannot
// go back. Only the owner may set the times; another user's file that this
// one may write keeps the time of the write.
bool PutBack(int target, int backup, const struct stat& old)
{
    if (!CopyFileRange(backup, 0, target, 0, qint64(old.st_size)) || ::ftruncate(target, old.st_size) != 0)
        return false;
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    if (::futimens(target, times) != 0) {
        // not this user's file
    }
    return ::fsync(target) == 0;
}

} // namespace

bool CopyFileRange(int from, qint64 fromOffset, int to, qint64 toOffset, qint64 count)
{
    // The system copies within the kernel (or shares the blocks) where both
    // files allow it; elsewhere the bytes pass through here.
    while (count > 0) {
        off_t in = off_t(fromOffset);
        off_t out = off_t(toOffset);
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, size_t(count), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return CopyByReading(from, fromOffset, to, toOffset, count);
        if (copied <= 0) {
            if (copied == 0)
                errno = EIO;
            return false;
        }
        fromOffset += copied;
        toOffset += copied;
        count -= copied;
    }
    return true;
}

int MakeCopyForOwner(int source, const std::function<int(bool& beside)>& make,
                     const std::function<void()>& unmake)
{
    bool beside = false;
    const int fd = make(beside);
    if (fd < 0)
        return -1;
    if (!beside) {
        // Away from the file, its rights may let in others who could not
        // reach the file there: the copy is its owner's alone, where the
        // system lets it be given away, else this user's.
        struct stat status = {};
        if (::fstat(source, &status) == 0 && ::fchown(fd, status.st_uid, status.st_gid) != 0) {
            // only a privileged process gives a file away
        }
        return fd;
    }
    FileAttributes attributes;
    if (FileAttributes::Read(source, attributes) && GiveFileAttributes(fd, attributes))
        return fd;
    ::close(fd);
    unmake();
    return make(beside);
}

void SetInPlaceWriteHook(std::function<void(InPlaceStep)> hook)
{
    inPlaceHook() = std::move(hook);
}

InPlaceResult WriteInPlace(int target, int source, int backup, int& error,
                           const std::function<bool()>& beforeTouching, std::optional<struct stat>* left)
{
    // Taken once the clock has passed the write's own stamp: a save
    // another program makes right after it, of the same size, is stamped
    // later and never taken for this write.
    const auto noteLeft = [target, left] {
        struct stat now = {};
        if (left && FileClock::SettledLook(target, &now))
            *left = now;
    };
    struct stat old = {};
    struct stat next = {};
    if (::fstat(target, &old) != 0 || ::fstat(source, &next) != 0) {
        error = errno;
        return InPlaceResult::NotWritten;
    }
    const qint64 oldSize = qint64(old.st_size);
    const qint64 newSize = qint64(next.st_size);
    // The old content is whole and on the disk before the file is touched.
    if (!CopyInHalves(target, backup, oldSize, InPlaceStep::OldContentPartCopied) || ::fsync(backup) != 0 ||
        (beforeTouching && !beforeTouching())) {
        error = errno != 0 ? errno : EIO;
        return InPlaceResult::NotWritten;
    }
    if (CopyInHalves(source, target, newSize, InPlaceStep::NewContentPartWritten) &&
        ::ftruncate(target, off_t(newSize)) == 0 && ::fsync(target) == 0) {
        noteLeft();
        return InPlaceResult::Written;
    }
    error = errno != 0 ? errno : EIO;
    if (!PutBack(target, backup, old))
        return InPlaceResult::NotPutBack;
    noteLeft();
    if (inPlaceHook())
        inPlaceHook()(InPlaceStep::OldContentPutBack);
    return InPlaceResult::NotWritten;
}
