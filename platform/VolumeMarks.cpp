#include "platform/VolumeMarks.h"

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace VolumeMarks {

namespace {

// The kernel's question for a file system's UUID, from Linux 6.5 on; Debian
// 12's headers do not name it, and its kernel answers that it does not know
// it.
struct FileSystemUuid
{
    std::uint8_t length;
    std::uint8_t bytes[16];
};
constexpr unsigned long kGetFileSystemUuid = _IOR(0x15, 0, FileSystemUuid);

// Where ntfs-3g, which gives no birth time to statx, tells a file's.
constexpr const char* kNtfs3gBirth = "system.ntfs_crtime";
// NTFS counts tenths of microseconds from 1601.
constexpr std::int64_t kNtfsTicksTo1970 = 116444736000000000LL;
constexpr std::int64_t kNtfsTicksASecond = 10000000;

// Far deeper than any path can reach: the climb to the mount's folder ends.
constexpr int kMostDepth = 4096;

std::atomic<Look> seam{nullptr};

bool isNullText(const char* text)
{
    for (; *text; ++text)
        if (*text != '0' && *text != '-')
            return false;
    return true;
}

// The usual text of a UUID of 16 bytes (8-4-4-4-12 lower-case hexadecimal
// digits), as the system's links name the file systems by; another length
// as its digits alone.
void putUuid(const FileSystemUuid& uuid, Marks& marks)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const int length = uuid.length <= sizeof uuid.bytes ? uuid.length : 0;
    size_t at = 0;
    for (int index = 0; index < length; ++index) {
        if (length == 16 && (index == 4 || index == 6 || index == 8 || index == 10))
            marks.uuid[at++] = '-';
        marks.uuid[at++] = kHex[uuid.bytes[index] >> 4];
        marks.uuid[at++] = kHex[uuid.bytes[index] & 15];
    }
    marks.uuid[at] = 0;
    if (isNullText(marks.uuid))
        marks.uuid[0] = 0;
}

// The UUID the system's link to the device is named by, where it made one
// (udev, from what it read on the device as it came).
void uuidOfDevice(dev_t device, Marks& marks)
{
    // A device of no disk (tmpfs, FUSE, a network volume, a btrfs
    // subvolume) has no link.
    if (major(device) == 0)
        return;
    const int folder = ::open("/dev/disk/by-uuid", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(struct dirent64) char block[8192];
    for (bool found = false; !found;) {
        const ssize_t got = ::getdents64(folder, block, sizeof block);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got && !found;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(block + at);
            at += entry->d_reclen;
            const size_t length = ::strnlen(entry->d_name, sizeof marks.uuid);
            struct stat target = {};
            if (entry->d_name[0] == '.' || length >= sizeof marks.uuid || isNullText(entry->d_name) ||
                ::fstatat(folder, entry->d_name, &target, 0) != 0 || !S_ISBLK(target.st_mode) ||
                target.st_rdev != device)
                continue;
            std::memcpy(marks.uuid, entry->d_name, length + 1);
            found = true;
        }
    }
    ::close(folder);
}

// Whether the folder is the one its mount shows.
bool isMountRoot(int folder, const struct statx& here)
{
    if ((here.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (here.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // A kernel that does not say: the folder above lies on another device,
    // or is the folder itself (the system's root).
    struct statx above = {};
    if (::statx(folder, "..", 0, STATX_INO, &above) != 0)
        return false;
    return above.stx_dev_major != here.stx_dev_major || above.stx_dev_minor != here.stx_dev_minor ||
           above.stx_ino == here.stx_ino;
}

void readBirth(int readable, const struct statx& root, Marks& marks)
{
    if ((root.stx_mask & STATX_BTIME) != 0 && (root.stx_btime.tv_sec != 0 || root.stx_btime.tv_nsec != 0)) {
        marks.born = true;
        marks.bornSeconds = root.stx_btime.tv_sec;
        marks.bornNanoseconds = root.stx_btime.tv_nsec;
        return;
    }
    std::uint64_t stored = 0;
    if (readable < 0 ||
        ::fgetxattr(readable, kNtfs3gBirth, &stored, sizeof stored) != ssize_t(sizeof stored) || stored == 0)
        return;
    const std::int64_t ticks = std::int64_t(le64toh(stored)) - kNtfsTicksTo1970;
    std::int64_t seconds = ticks / kNtfsTicksASecond;
    std::int64_t rest = ticks % kNtfsTicksASecond;
    if (rest < 0) {
        --seconds;
        rest += kNtfsTicksASecond;
    }
    marks.born = true;
    marks.bornSeconds = seconds;
    marks.bornNanoseconds = std::uint32_t(rest * 100);
}

} // namespace

void Read(const char* folder, Marks& marks)
{
    marks = Marks();
    if (const Look look = seam.load()) {
        look(folder, marks);
        return;
    }
    // Up to the folder the mount shows: the file system's root, or the
    // folder of it a bind shows, as the same everywhere on the volume.
    int at = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statx here = {};
    bool root = false;
    for (int depth = 0; at >= 0 && depth < kMostDepth; ++depth) {
        if (::statx(at, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &here) != 0)
            break;
        root = isMountRoot(at, here);
        if (root)
            break;
        const int above = ::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = above;
    }
    if (!root) {
        if (at >= 0)
            ::close(at);
        return;
    }
    // The questions below are asked of an open folder, which a look alone
    // does not give.
    const int readable = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    FileSystemUuid uuid = {};
    if (readable >= 0 && ::ioctl(readable, kGetFileSystemUuid, &uuid) == 0)
        putUuid(uuid, marks);
    readBirth(readable, here, marks);
    if (readable >= 0)
        ::close(readable);
    if (marks.uuid[0] == 0)
        uuidOfDevice(makedev(here.stx_dev_major, here.stx_dev_minor), marks);
}

bool KnownSame(const Marks& noted, const Marks& now)
{
    const bool uuids = noted.uuid[0] != 0 && now.uuid[0] != 0;
    const bool births = noted.born && now.born;
    if (uuids && std::strncmp(noted.uuid, now.uuid, sizeof noted.uuid) != 0)
        return false;
    if (births && (noted.bornSeconds != now.bornSeconds || noted.bornNanoseconds != now.bornNanoseconds))
        return false;
    return uuids || births;
}

void SetLook(Look look)
{
    seam.store(look);
}

} // namespace VolumeMarks
