#include "platform/looker/DiskLook.h"

#include "platform/ShellLookRecords.h"
#include "platform/looker/RecordOut.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ShellLookRecords;

namespace DiskLook {

namespace {

const char* g_hangAt = nullptr;

// Below this many entries a folder's looks are made one after another:
// starting lookers would cost more than they save.
constexpr size_t kFewEntries = 256;

void hangIfAsked(const char* path)
{
    if (g_hangAt && *g_hangAt && strcmp(path, g_hangAt) == 0)
        for (;;)
            ::pause();
}

void hangIfAsked(const char* folder, const char* name)
{
    if (g_hangAt && *g_hangAt)
        hangIfAsked((std::string(folder) + '/' + name).c_str());
}

// getdents64's records: inode (8), offset (8), length (2), kind (1), name.
template <typename Visit> void forEachDirent(int dir, Visit visit)
{
    char block[32 * 1024];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir, block, sizeof block);
        if (got <= 0)
            return;
        for (long at = 0; at + 19 < got;) {
            unsigned short length = 0;
            memcpy(&length, block + at + 16, sizeof length);
            if (length == 0)
                return;
            const unsigned char type = static_cast<unsigned char>(block[at + 18]);
            const char* name = block + at + 19;
            at += length;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (!visit(name, type))
                return;
        }
    }
}

// Whether the program can hold the name, as SystemFileName::CanHold tells
// it: the names it decodes and encodes back to the same bytes are those of
// well-formed UTF-8.
bool canHold(const char* name)
{
    const auto* at = reinterpret_cast<const unsigned char*>(name);
    while (*at) {
        const unsigned char lead = *at;
        int more = 0;
        unsigned int low = 0x80;
        unsigned int high = 0xBF;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        ++at;
        for (int i = 0; i < more; ++i, ++at) {
            if (*at < (i == 0 ? low : 0x80) || *at > (i == 0 ? high : 0xBF))
                return false;
        }
    }
    return true;
}

// Looks into a folder: whether it holds a folder one sees (when asked),
// and entries with and without a leading dot, names the program cannot
// hold left out, as a listing of it would leave them.
uint8_t lookIntoFolder(int at, const char* name, bool subfolders)
{
    const int dir = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    uint8_t found = kContents;
    if (dir < 0)
        return found;
    forEachDirent(dir, [&](const char* entry, unsigned char type) {
        if (!canHold(entry))
            return true;
        if (entry[0] == '.') {
            found |= kHoldsHidden;
        } else {
            found |= kHoldsShown;
            struct stat status = {};
            if (subfolders && !(found & kHasSubfolder) &&
                (type == DT_DIR || ((type == DT_LNK || type == DT_UNKNOWN) &&
                                    ::fstatat(dir, entry, &status, 0) == 0 && S_ISDIR(status.st_mode))))
                found |= kHasSubfolder;
        }
        return !((found & kHoldsShown) && (found & kHoldsHidden) && ((found & kHasSubfolder) || !subfolders));
    });
    ::close(dir);
    return found;
}

// The names kept for the second pass: each as its kind, its size and its
// bytes, NUL-terminated. No more is kept than one look may bring back.
class Names
{
public:
    static constexpr size_t kMost = size_t(64) << 20;
    bool Add(unsigned char type, const char* name, size_t size)
    {
        if (kMost - m_bytes.size() < size + 3)
            return false;
        m_starts.push_back(m_bytes.size());
        m_bytes.push_back(char(type));
        m_bytes.insert(m_bytes.end(), name, name + size);
        m_bytes.push_back(0);
        return true;
    }
    size_t Size() const { return m_starts.size(); }
    unsigned char Type(size_t i) const { return static_cast<unsigned char>(m_bytes[m_starts[i]]); }
    const char* Name(size_t i) const { return m_bytes.data() + m_starts[i] + 1; }

private:
    std::vector<char> m_bytes;
    std::vector<size_t> m_starts;
};

// Looks at one entry.
Look lookAtEntry(int dir, const char* name, unsigned char type, unsigned options)
{
    struct stat status = {};
    const bool looked = ::fstatat(dir, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    const bool isFolder = type == DT_DIR || (type == DT_UNKNOWN && looked && S_ISDIR(status.st_mode));
    struct stat target = status;
    bool reached = looked;
    Look look;
    if (type == DT_UNKNOWN && !(options & (isFolder ? kListFolders : kListNonFolders))) {
        look.flags = kLeftOut;
    } else {
        if (looked && S_ISLNK(status.st_mode))
            reached = ::fstatat(dir, name, &target, 0) == 0;
        look.flags = uint8_t((looked ? kLooked : 0) | (reached ? kReached : 0));
        if (reached && S_ISDIR(target.st_mode))
            look.flags |= lookIntoFolder(dir, name, options & kLookForSubfolders);
    }
    look.mode = status.st_mode;
    look.uid = status.st_uid;
    look.gid = status.st_gid;
    look.targetMode = target.st_mode;
    look.targetUid = target.st_uid;
    look.targetGid = target.st_gid;
    look.modified = target.st_mtime;
    return look;
}

// Looks at every name, several at once where the folder is large (the
// kernel answers each on a core of its own), and adds each look's record
// in the names' order as soon as it and every one before it are made: where
// one look never returns, the records stop at it, as the program expects.
void lookAtEntries(RecordOut& records, int dir, const char* folder, const Names& names, unsigned options)
{
    const size_t count = names.Size();
    std::vector<Look> looks(count);
    std::vector<std::atomic<bool>> made(count);
    std::atomic<size_t> next{0};
    const auto lookAt = [&](size_t i) {
        hangIfAsked(folder, names.Name(i));
        looks[i] = lookAtEntry(dir, names.Name(i), names.Type(i), options);
    };
    const auto look = [&] {
        for (size_t i = next++; i < count; i = next++) {
            lookAt(i);
            made[i].store(true, std::memory_order_release);
            made[i].notify_one();
        }
    };
    std::vector<std::thread> lookers;
    const size_t most = count < kFewEntries ? 0 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    try {
        while (lookers.size() < most)
            lookers.emplace_back(look);
    } catch (const std::system_error&) {
        // As many as could be made; with none, the looks are made here.
    }
    for (size_t i = 0; i < count; ++i) {
        if (lookers.empty())
            lookAt(i);
        else
            made[i].wait(false, std::memory_order_acquire);
        RecordOut::Record record(kLook);
        record.PutFields(looks[i]);
        records.Add(record);
    }
    for (std::thread& looker : lookers)
        looker.join();
}

} // namespace

void HangAt(const char* path)
{
    g_hangAt = path;
}

void LookAtRoot(RecordOut& records, const char* path, bool into)
{
    hangIfAsked(path);
    struct stat status = {};
    struct statvfs sizes = {};
    const bool folder = ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) && ::statvfs(path, &sizes) == 0;
    const uint8_t found[kRootSize] = {uint8_t(folder),
                                      uint8_t(folder && into ? lookIntoFolder(AT_FDCWD, path, false) : 0)};
    records.Add(found, sizeof found);
}

void ListFolder(RecordOut& records, const char* native, const char* only, unsigned options)
{
    hangIfAsked(native);
    // One entry is looked at in a folder one may pass through but not read.
    const int dir = ::open(native, (only ? O_PATH : O_RDONLY | O_NONBLOCK) | O_DIRECTORY | O_CLOEXEC);
    struct stat folder = {};
    const bool opened = dir >= 0 && ::fstat(dir, &folder) == 0;
    Head head;
    head.opened = opened;
    head.error = opened ? 0 : errno;
    head.mode = folder.st_mode;
    head.uid = folder.st_uid;
    head.gid = folder.st_gid;
    RecordOut::Record headRecord(kHead);
    headRecord.PutFields(head);
    records.Add(headRecord);
    Names names;
    const auto keep = [&](const char* name, unsigned char type) {
        const size_t size = strnlen(name, kMaxName + 1);
        if (size > kMaxName)
            return true;
        // A listing that cannot be kept whole is none: the program sees
        // no end.
        if (!names.Add(type, name, size))
            ::_exit(1);
        RecordOut::Record record(kName);
        record.PutFields(Name{uint16_t(size), type});
        record.Put(name, size);
        records.Add(record);
        return true;
    };
    if (opened && only) {
        keep(only, DT_UNKNOWN);
    } else if (opened) {
        forEachDirent(dir, [&](const char* name, unsigned char type) {
            if (options & kKindsUntold)
                type = DT_UNKNOWN;
            if (name[0] == '.' && !(options & kListHidden))
                return true;
            // A name of no kind is told by its look.
            if (type != DT_UNKNOWN && !(options & (type == DT_DIR ? kListFolders : kListNonFolders)))
                return true;
            return keep(name, type);
        });
    }
    records.Add(&kNamesEnd, 1);
    lookAtEntries(records, dir, native, names, options);
    if (dir >= 0)
        ::close(dir);
    records.Add(&kEnd, 1);
}

} // namespace DiskLook
