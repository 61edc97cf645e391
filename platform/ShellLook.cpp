#include "platform/ShellLook.h"

#include "platform/DetachedLook.h"

#include <QFile>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace ShellLook {

namespace {

using Clock = std::chrono::steady_clock;

ChildHook g_hook = nullptr;
thread_local WaitScope* t_scope = nullptr;
thread_local const std::function<bool()>* t_poll = nullptr;

// The records a listing's child writes, in the program's own byte order:
// a head, an entry per listed name, and an end that tells a whole listing
// from one cut short.
constexpr char kHead = 'H';
constexpr char kEntry = 'E';
constexpr char kEnd = 'Z';
// Head: opened (1), error (4), mode, uid, gid (4 each).
constexpr int kHeadSize = 1 + 4 + 12;
// Entry: name size (2), kind (1), flags (1), the entry's and its target's
// mode, uid, gid (4 each); then the name.
constexpr int kEntrySize = 2 + 1 + 1 + 24;
constexpr int kMaxName = 255;

enum EntryFlag : quint8
{
    kLooked = 0x01,
    kReached = 0x02,
    kContents = 0x04,
    kHasSubfolder = 0x08,
    kHoldsShown = 0x10,
    kHoldsHidden = 0x20,
};

// --- the child's side: system calls only, on the stack

// Writes records through a block of its own, so a folder of many entries
// costs few writes.
class ChildOut
{
public:
    explicit ChildOut(int out) : m_out(out) {}
    void Add(const void* data, size_t size)
    {
        if (m_used + size > sizeof m_block)
            Flush();
        memcpy(m_block + m_used, data, size);
        m_used += size;
    }
    void AddU32(quint32 value) { Add(&value, sizeof value); }
    void Flush()
    {
        DetachedLook::Put(m_out, m_block, m_used);
        m_used = 0;
    }

private:
    int m_out;
    size_t m_used = 0;
    char m_block[16 * 1024];
};

// getdents64's records: inode (8), offset (8), length (2), kind (1), name.
template <typename Visit> void forEachDirent(int dir, char* block, size_t size, Visit visit)
{
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir, block, size);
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
// it, without its allocation: the names it decodes and encodes back to the
// same bytes are those of well-formed UTF-8.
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
quint8 lookIntoFolder(int at, const char* name, bool subfolders)
{
    const int dir = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    quint8 found = kContents;
    if (dir < 0)
        return found;
    char block[8 * 1024];
    forEachDirent(dir, block, sizeof block, [&](const char* entry, unsigned char type) {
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

void listInChild(int out, const char* native, unsigned options, ChildHook hook)
{
    if (hook)
        hook(native);
    ChildOut records(out);
    const int dir = ::open(native, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    struct stat folder = {};
    const bool opened = dir >= 0 && ::fstat(dir, &folder) == 0;
    const qint32 error = opened ? 0 : errno;
    const char head[2] = {kHead, char(opened)};
    records.Add(head, sizeof head);
    records.Add(&error, sizeof error);
    records.AddU32(folder.st_mode);
    records.AddU32(folder.st_uid);
    records.AddU32(folder.st_gid);
    if (opened) {
        char block[16 * 1024];
        forEachDirent(dir, block, sizeof block, [&](const char* name, unsigned char type) {
            if (name[0] == '.' && !(options & ListHidden))
                return true;
            struct stat status = {};
            const bool looked = ::fstatat(dir, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
            const bool isFolder = type == DT_DIR || (type == DT_UNKNOWN && looked && S_ISDIR(status.st_mode));
            if (!(options & (isFolder ? ListFolders : ListNonFolders)))
                return true;
            struct stat target = status;
            bool reached = looked;
            if (looked && S_ISLNK(status.st_mode))
                reached = ::fstatat(dir, name, &target, 0) == 0;
            quint8 flags = quint8((looked ? kLooked : 0) | (reached ? kReached : 0));
            if (reached && S_ISDIR(target.st_mode))
                flags |= lookIntoFolder(dir, name, options & LookForSubfolders);
            const size_t size = strnlen(name, kMaxName + 1);
            if (size > kMaxName)
                return true;
            const quint16 nameSize = quint16(size);
            const char tag = kEntry;
            records.Add(&tag, 1);
            records.Add(&nameSize, sizeof nameSize);
            const quint8 kind[2] = {type, flags};
            records.Add(kind, sizeof kind);
            for (const struct stat* look : {&status, &target}) {
                records.AddU32(look->st_mode);
                records.AddU32(look->st_uid);
                records.AddU32(look->st_gid);
            }
            records.Add(name, size);
            return true;
        });
        ::close(dir);
    }
    const char end = kEnd;
    records.Add(&end, 1);
    records.Flush();
}

// --- the program's side

bool givesUp()
{
    return t_poll && *t_poll && (*t_poll)();
}

// Waits for the looks together until each is over, until none has brought
// anything for kSilenceMs, or until the thread's wait gives up; the looks
// still going are then left behind.
Answer waitFor(const std::vector<DetachedLook*>& looks)
{
    auto heard = Clock::now();
    auto asked = heard;
    std::vector<pollfd> waiting;
    for (;;) {
        waiting.clear();
        for (DetachedLook* look : looks) {
            if (look->Descriptor() < 0)
                continue;
            const qsizetype before = look->Bytes().size();
            const bool over = look->ReadAvailable();
            if (over || look->Bytes().size() != before)
                heard = Clock::now();
            if (!over)
                waiting.push_back({look->Descriptor(), POLLIN, 0});
        }
        if (waiting.empty())
            return Answer::Answered;
        const auto now = Clock::now();
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now - heard).count();
        Answer end = Answer::Answered;
        if (silent >= kSilenceMs) {
            end = Answer::NotAnswering;
        } else if (now - asked >= std::chrono::milliseconds(DetachedLook::kPollMs)) {
            asked = now;
            if (givesUp())
                end = Answer::GivenUp;
        }
        if (end != Answer::Answered) {
            for (DetachedLook* look : looks)
                look->Abandon();
            return end;
        }
        const int slice = int(std::min<qint64>(DetachedLook::kPollMs, kSilenceMs - silent));
        ::poll(waiting.data(), nfds_t(waiting.size()), std::max(slice, 1));
    }
}

quint32 readU32(const char* at)
{
    quint32 value = 0;
    memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

WaitScope::WaitScope(std::function<bool()> poll) : m_poll(std::move(poll)), m_outer(t_scope)
{
    t_scope = this;
    t_poll = &m_poll;
}

WaitScope::~WaitScope()
{
    t_scope = m_outer;
    t_poll = m_outer ? &m_outer->m_poll : nullptr;
}

void SetChildHook(ChildHook hook)
{
    g_hook = hook;
}

QList<RootLook> LookAtRoots(const QStringList& roots, const QList<bool>& lookInto, bool* givenUp)
{
    // Every path is made before the first fork: a child allocates nothing.
    QList<QByteArray> natives;
    for (const QString& root : roots)
        natives.append(QFile::encodeName(root));
    std::vector<std::unique_ptr<DetachedLook>> looks;
    std::vector<DetachedLook*> started;
    const ChildHook hook = g_hook;
    for (qsizetype i = 0; i < natives.size(); ++i) {
        looks.push_back(std::make_unique<DetachedLook>());
        const char* path = natives[i].constData();
        const bool into = lookInto.value(i);
        if (looks.back()->Start([path, into, hook](int out) {
                if (hook)
                    hook(path);
                struct stat status = {};
                struct statvfs sizes = {};
                const bool folder =
                    ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) && ::statvfs(path, &sizes) == 0;
                const quint8 found[2] = {quint8(folder),
                                         quint8(folder && into ? lookIntoFolder(AT_FDCWD, path, false) : 0)};
                DetachedLook::Put(out, found, sizeof found);
            }))
            started.push_back(looks.back().get());
    }
    const Answer answer = waitFor(started);
    if (givenUp)
        *givenUp = answer == Answer::GivenUp;
    QList<RootLook> found;
    for (const auto& look : looks) {
        RootLook root;
        const QByteArray& bytes = look->Bytes();
        if (!look->IsDone() || bytes.size() != 2) {
            root.state = RootState::NotAnswering;
        } else {
            const auto contents = quint8(bytes.at(1));
            root.state = bytes.at(0) ? RootState::Folder : RootState::NoFolder;
            root.contentsLooked = contents & kContents;
            root.holdsShown = contents & kHoldsShown;
            root.holdsHidden = contents & kHoldsHidden;
        }
        found.append(root);
    }
    return found;
}

Listing ListFolder(const QString& path, unsigned options)
{
    Listing listing;
    const QByteArray native = QFile::encodeName(path);
    const ChildHook hook = g_hook;
    const char* at = native.constData();
    DetachedLook look;
    if (!look.Start([at, options, hook](int out) { listInChild(out, at, options, hook); })) {
        listing.error = look.error();
        return listing;
    }
    listing.answer = waitFor({&look});
    if (listing.answer != Answer::Answered)
        return listing;
    if (!look.IsDone() || !ReadListing(look.Bytes(), &listing)) {
        listing = Listing();
        listing.error = look.error() != 0 ? look.error() : EIO;
    }
    return listing;
}

namespace {

bool readListing(const QByteArray& bytes, Listing* listing)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    *listing = Listing();
    if (size < 1 + kHeadSize || data[0] != kHead)
        return false;
    listing->opened = data[1] != 0;
    qint32 error = 0;
    memcpy(&error, data + 2, sizeof error);
    listing->error = error;
    listing->mode = readU32(data + 6);
    listing->uid = readU32(data + 10);
    listing->gid = readU32(data + 14);
    qsizetype at = 1 + kHeadSize;
    while (at < size && data[at] == kEntry) {
        if (!listing->opened || size - at - 1 < kEntrySize)
            return false;
        const char* record = data + at + 1;
        quint16 nameSize = 0;
        memcpy(&nameSize, record, sizeof nameSize);
        if (nameSize == 0 || nameSize > kMaxName || size - at - 1 - kEntrySize < nameSize)
            return false;
        Entry entry;
        entry.type = static_cast<unsigned char>(record[2]);
        const quint8 flags = quint8(record[3]);
        entry.looked = flags & kLooked;
        entry.mode = readU32(record + 4);
        entry.uid = readU32(record + 8);
        entry.gid = readU32(record + 12);
        entry.reached = flags & kReached;
        entry.targetMode = readU32(record + 16);
        entry.targetUid = readU32(record + 20);
        entry.targetGid = readU32(record + 24);
        entry.contentsLooked = flags & kContents;
        entry.hasSubfolder = flags & kHasSubfolder;
        entry.holdsShown = flags & kHoldsShown;
        entry.holdsHidden = flags & kHoldsHidden;
        entry.name = QByteArray(record + kEntrySize, nameSize);
        // A name is a name: one that could lead elsewhere is no listing's.
        if (entry.name.contains('/') || entry.name.contains('\0') || entry.name == "." || entry.name == "..")
            return false;
        listing->entries.append(std::move(entry));
        at += 1 + kEntrySize + nameSize;
    }
    return at == size - 1 && data[at] == kEnd;
}

} // namespace

bool ReadListing(const QByteArray& bytes, Listing* listing)
{
    if (readListing(bytes, listing))
        return true;
    // Nothing of a listing that is not whole is taken.
    *listing = Listing();
    return false;
}

} // namespace ShellLook
