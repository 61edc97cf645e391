#include "platform/ShellLook.h"

#include "platform/DetachedLook.h"

#include <QFile>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/mman.h>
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
// a head; a name record per listed name, then a mark that every name came;
// then a record of each name's look, in the same order, as it is made; and
// an end that tells a whole listing from one cut short. The names come
// first so that a look that goes silent on one entry still lists them all.
constexpr char kHead = 'H';
constexpr char kName = 'N';
constexpr char kNamesEnd = 'L';
constexpr char kLook = 'D';
constexpr char kEnd = 'Z';
// Head: opened (1), error (4), mode, uid, gid (4 each).
constexpr int kHeadSize = 1 + 4 + 12;
// Name: its size (2), kind (1); then the name.
constexpr int kNameSize = 2 + 1;
// Look: flags (1), the entry's and its target's mode, uid, gid (4 each).
constexpr int kLookSize = 1 + 24;
constexpr int kMaxName = 255;

enum EntryFlag : quint8
{
    kLooked = 0x01,
    kReached = 0x02,
    kContents = 0x04,
    kHasSubfolder = 0x08,
    kHoldsShown = 0x10,
    kHoldsHidden = 0x20,
    // Its look found it of a kind the listing leaves out (its name came
    // with no kind).
    kLeftOut = 0x40,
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

// The names a listing's child keeps for its second pass, in memory mapped
// for it (a child takes nothing from the program's heap): each as its kind,
// its size and its bytes. No more fits than one look may bring back.
class ChildNames
{
public:
    ChildNames()
    {
        void* space = ::mmap(nullptr, kSpace, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        m_base = space == MAP_FAILED ? nullptr : static_cast<char*>(space);
    }
    bool Add(unsigned char type, const char* name, size_t size)
    {
        if (!m_base || kSpace - m_used < size + 2)
            return false;
        m_base[m_used] = char(type);
        m_base[m_used + 1] = char(size);
        memcpy(m_base + m_used + 2, name, size);
        m_used += size + 2;
        return true;
    }
    // Visits each name kept, NUL-terminated in a block of the caller's.
    template <typename Visit> void ForEach(Visit visit) const
    {
        char name[kMaxName + 1];
        for (size_t at = 0; at < m_used;) {
            const auto type = static_cast<unsigned char>(m_base[at]);
            const size_t size = static_cast<unsigned char>(m_base[at + 1]);
            memcpy(name, m_base + at + 2, size);
            name[size] = 0;
            visit(type, name);
            at += size + 2;
        }
    }

private:
    static constexpr size_t kSpace = size_t(DetachedLook::kMaxBytes);
    char* m_base = nullptr;
    size_t m_used = 0;
};

// Calls the test's hook with an entry's path, built on the stack.
void hookEntry(ChildHook hook, const char* folder, const char* name)
{
    char path[4096 + kMaxName + 2];
    const size_t folderSize = strnlen(folder, 4096 + 1);
    const size_t nameSize = strlen(name);
    if (!hook || folderSize > 4096)
        return;
    memcpy(path, folder, folderSize);
    path[folderSize] = '/';
    memcpy(path + folderSize + 1, name, nameSize + 1);
    hook(path);
}

// Looks at one entry and writes what it found (a record of kLookSize after
// its tag), whole, before the next look may go silent.
void lookAtEntryInChild(ChildOut& records, int dir, const char* name, unsigned char type, unsigned options)
{
    struct stat status = {};
    const bool looked = ::fstatat(dir, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    const bool isFolder = type == DT_DIR || (type == DT_UNKNOWN && looked && S_ISDIR(status.st_mode));
    struct stat target = status;
    bool reached = looked;
    quint8 flags = 0;
    if (type == DT_UNKNOWN && !(options & (isFolder ? ListFolders : ListNonFolders))) {
        flags = kLeftOut;
    } else {
        if (looked && S_ISLNK(status.st_mode))
            reached = ::fstatat(dir, name, &target, 0) == 0;
        flags = quint8((looked ? kLooked : 0) | (reached ? kReached : 0));
        if (reached && S_ISDIR(target.st_mode))
            flags |= lookIntoFolder(dir, name, options & LookForSubfolders);
    }
    const char tag[2] = {kLook, char(flags)};
    records.Add(tag, sizeof tag);
    for (const struct stat* look : {&status, &target}) {
        records.AddU32(look->st_mode);
        records.AddU32(look->st_uid);
        records.AddU32(look->st_gid);
    }
    records.Flush();
}

// Lists the folder `native` (or, where `only` is given, that one name in
// it, of no kind yet): every name first, then each name's look.
void listInChild(int out, const char* native, const char* only, unsigned options, ChildHook hook)
{
    if (hook)
        hook(native);
    ChildOut records(out);
    // One entry is looked at in a folder one may pass through but not read.
    const int dir = ::open(native, (only ? O_PATH : O_RDONLY | O_NONBLOCK) | O_DIRECTORY | O_CLOEXEC);
    struct stat folder = {};
    const bool opened = dir >= 0 && ::fstat(dir, &folder) == 0;
    const qint32 error = opened ? 0 : errno;
    const char head[2] = {kHead, char(opened)};
    records.Add(head, sizeof head);
    records.Add(&error, sizeof error);
    records.AddU32(folder.st_mode);
    records.AddU32(folder.st_uid);
    records.AddU32(folder.st_gid);
    ChildNames names;
    const auto keep = [&](const char* name, unsigned char type) {
        const size_t size = strnlen(name, kMaxName + 1);
        if (size > kMaxName)
            return true;
        // A listing that cannot be kept whole is none: the program sees
        // no end.
        if (!names.Add(type, name, size))
            ::_exit(1);
        const quint16 nameSize = quint16(size);
        const char tag = kName;
        records.Add(&tag, 1);
        records.Add(&nameSize, sizeof nameSize);
        records.Add(&type, 1);
        records.Add(name, size);
        return true;
    };
    if (opened && only) {
        keep(only, DT_UNKNOWN);
    } else if (opened) {
        char block[16 * 1024];
        forEachDirent(dir, block, sizeof block, [&](const char* name, unsigned char type) {
            if (name[0] == '.' && !(options & ListHidden))
                return true;
            // A name of no kind is told by its look.
            if (type != DT_UNKNOWN && !(options & (type == DT_DIR ? ListFolders : ListNonFolders)))
                return true;
            return keep(name, type);
        });
    }
    const char namesEnd = kNamesEnd;
    records.Add(&namesEnd, 1);
    records.Flush();
    names.ForEach([&](unsigned char type, const char* name) {
        hookEntry(hook, native, name);
        lookAtEntryInChild(records, dir, name, type, options);
    });
    if (dir >= 0)
        ::close(dir);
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

namespace {

Listing listInLook(const QString& path, const QByteArray* only, unsigned options)
{
    Listing listing;
    const QByteArray native = QFile::encodeName(path);
    const ChildHook hook = g_hook;
    const char* at = native.constData();
    const char* name = only ? only->constData() : nullptr;
    DetachedLook look;
    if (!look.Start([at, name, options, hook](int out) { listInChild(out, at, name, options, hook); })) {
        listing.error = look.error();
        return listing;
    }
    listing.answer = waitFor({&look});
    // A look that went silent once every name came lists them all.
    Listing named;
    if (listing.answer == Answer::NotAnswering && ReadListing(look.Bytes(), &named, true))
        return named;
    if (listing.answer != Answer::Answered)
        return listing;
    if (!look.IsDone() || !ReadListing(look.Bytes(), &listing)) {
        listing = Listing();
        listing.error = look.error() != 0 ? look.error() : EIO;
    }
    return listing;
}

bool readListing(const QByteArray& bytes, Listing* listing, bool silent)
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
    while (at < size && data[at] == kName) {
        if (!listing->opened || size - at - 1 < kNameSize)
            return false;
        const char* record = data + at + 1;
        quint16 nameSize = 0;
        memcpy(&nameSize, record, sizeof nameSize);
        if (nameSize == 0 || nameSize > kMaxName || size - at - 1 - kNameSize < nameSize)
            return false;
        Entry entry;
        entry.type = static_cast<unsigned char>(record[2]);
        entry.name = QByteArray(record + kNameSize, nameSize);
        // A name is a name: one that could lead elsewhere is no listing's.
        if (entry.name.contains('/') || entry.name.contains('\0') || entry.name == "." || entry.name == "..")
            return false;
        listing->entries.append(std::move(entry));
        at += 1 + kNameSize + nameSize;
    }
    // Without every name there is no listing, even of a silent look.
    if (at >= size || data[at] != kNamesEnd)
        return false;
    ++at;
    qsizetype looked = 0;
    QList<qsizetype> leftOut;
    while (at < size && data[at] == kLook) {
        if (looked == listing->entries.size() || size - at - 1 < kLookSize)
            return false;
        const char* record = data + at + 1;
        Entry& entry = listing->entries[looked];
        const quint8 flags = quint8(record[0]);
        entry.looked = flags & kLooked;
        entry.mode = readU32(record + 1);
        entry.uid = readU32(record + 5);
        entry.gid = readU32(record + 9);
        entry.reached = flags & kReached;
        entry.targetMode = readU32(record + 13);
        entry.targetUid = readU32(record + 17);
        entry.targetGid = readU32(record + 21);
        entry.contentsLooked = flags & kContents;
        entry.hasSubfolder = flags & kHasSubfolder;
        entry.holdsShown = flags & kHoldsShown;
        entry.holdsHidden = flags & kHoldsHidden;
        if (flags & kLeftOut)
            leftOut.append(looked);
        ++looked;
        at += 1 + kLookSize;
    }
    if (at < size) {
        if (data[at] != kEnd || at != size - 1 || looked != listing->entries.size())
            return false;
    } else if (!silent) {
        return false;
    }
    for (qsizetype i = looked; i < listing->entries.size(); ++i)
        listing->entries[i].answer = i == looked ? EntryAnswer::NotAnswering : EntryAnswer::NotAsked;
    for (qsizetype i = leftOut.size(); i-- > 0;)
        listing->entries.removeAt(leftOut[i]);
    return true;
}

} // namespace

Listing ListFolder(const QString& path, unsigned options)
{
    return listInLook(path, nullptr, options);
}

Listing LookAtEntry(const QString& folder, const QByteArray& name, unsigned options)
{
    return listInLook(folder, &name, options);
}

bool ReadListing(const QByteArray& bytes, Listing* listing, bool silent)
{
    if (readListing(bytes, listing, silent))
        return true;
    // Nothing of a listing that is not whole is taken.
    *listing = Listing();
    return false;
}

} // namespace ShellLook
