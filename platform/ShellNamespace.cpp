#include "platform/ShellNamespace.h"

#include "platform/MountTable.h"
#include "platform/SystemFileName.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QThread>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Shell;

namespace {

constexpr char kSpecial = 'S';
constexpr char kRoot = 'R';
constexpr char kFolder = 'D';
constexpr char kFile = 'F';

// Never destroyed: a thread of the program's own that a look kept may
// resolve a path while the program ends.
QMutex& g_layoutLock = *new QMutex;
std::optional<ShellLayout>& g_layout = *new std::optional<ShellLayout>;
// Counts the layouts the namespace has had (under the lock), so that what
// was resolved under an earlier one is not taken for current.
std::atomic<quint64> g_layoutGeneration{1};
// A layout that was set stays as it is; a detected one follows the mounts.
bool g_layoutSet = false;
// The window's wait for the first look at the volumes, and its thread.
ShellNamespace::VolumesWait g_volumesWait;
std::atomic<QThread*> g_volumesWaitThread{nullptr};

// Where an identifier list leads.
struct Resolved
{
    bool valid = true;
    char kind = 0; // 0 for the desktop itself
    int special = CSIDL_DESKTOP;
    QString path;      // the item's own file-system path
    QString childBase; // the folder its children lie in
    QString folder;    // for a file or folder, the childBase it was followed from
    QString name;
    bool share = false;
};

QString childPath(const QString& base, const QString& name)
{
    // Written in place into one allocation: every child of a listed folder
    // is resolved this way.
    const bool slash = base.endsWith(QLatin1Char('/'));
    QString path(base.size() + (slash ? 0 : 1) + name.size(), Qt::Uninitialized);
    QChar* out = std::copy(base.cbegin(), base.cend(), path.data());
    if (!slash)
        *out++ = QLatin1Char('/');
    std::copy(name.cbegin(), name.cend(), out);
    return path;
}

// The items of a list as views into it: a list is resolved for every look
// at an item, and copying each item out (or even allocating the list of
// views) would cost more than the walk.
using ItemViews = QVarLengthArray<QByteArrayView, 8>;

ItemViews itemViews(const Pidl& pidl)
{
    ItemViews items;
    const QByteArrayView bytes(pidl);
    for (int offset = 0, next = 0; (next = PidlNext(pidl, offset)) > 0; offset = next)
        items.append(bytes.sliced(offset + 2, next - offset - 2));
    return items;
}

// The item at offset and the offset of the one after it (-1 at the end).
int itemAt(const Pidl& pidl, int offset, QByteArrayView* item)
{
    const int next = PidlNext(pidl, offset);
    if (next > 0)
        *item = QByteArrayView(pidl).sliced(offset + 2, next - offset - 2);
    return next;
}

// A list's last item and how many items it has, read from the counts alone
// (a list ends at a count too small to hold itself or running past its
// bytes, as everywhere): every item deep in a tree is looked at for its last
// name, and a view or a call per item would cost more than the name.
QByteArrayView lastItem(const Pidl& pidl, int* count)
{
    const char* const data = pidl.constData();
    const qsizetype size = pidl.size();
    QByteArrayView last;
    *count = 0;
    for (qsizetype offset = 0; offset + 2 <= size;) {
        const qsizetype bytes = qFromLittleEndian<quint16>(data + offset);
        if (bytes < 2 || offset + bytes > size)
            break;
        last = QByteArrayView(data + offset + 2, bytes - 2);
        ++*count;
        offset += bytes;
    }
    return last;
}

// Follows one item from where the items before it led; false where the
// item leads nowhere. Only a first item reads the layout.
bool step(const ShellLayout* layout, QByteArrayView item, bool first, Resolved& r)
{
    if (item.isEmpty())
        return false;
    const char kind = item[0];
    const QString text = QString::fromUtf8(item.sliced(1));
    if (kind == kSpecial && first && layout && item.size() == 2) {
        r.special = quint8(item[1]);
        r.path.clear();
        r.childBase.clear();
        if (r.special == CSIDL_PERSONAL) {
            r.path = layout->documents;
            r.childBase = layout->documents;
        } else if (r.special == CSIDL_BITBUCKET) {
            r.childBase = layout->trash;
        } else if (r.special != CSIDL_DRIVES && r.special != CSIDL_NETWORK) {
            return false;
        }
    } else if (kind == kRoot && r.kind == kSpecial &&
               (r.special == CSIDL_DRIVES || r.special == CSIDL_NETWORK) && QDir::isAbsolutePath(text) &&
               QDir::cleanPath(text) == text) {
        r.share = r.special == CSIDL_NETWORK;
        r.path = text;
        r.childBase = text;
        r.special = -1;
    } else if ((kind == kFolder || kind == kFile) && !r.childBase.isEmpty() &&
               ShellNamespace::IsPlainName(text)) {
        r.folder = r.childBase;
        r.path = childPath(r.childBase, text);
        // A link that leads to a folder is listed like the folder.
        r.childBase = r.path;
        r.special = -1;
    } else {
        return false;
    }
    r.kind = kind;
    r.name = text;
    return true;
}

// Follows the names from items[first] on below the folder r leads to: only
// names can follow a name, and the path is built once for all of them
// rather than copied again at every step, which would cost the square of
// the depth.
Resolved resolveNames(Resolved r, const ItemViews& items, qsizetype first, qsizetype count)
{
    QString path = r.childBase;
    // Room for every name at once: an item's kind byte stands for its slash,
    // and its UTF-8 bytes are never fewer than its UTF-16 units.
    qsizetype room = path.size();
    for (qsizetype i = first; i < count; ++i)
        room += items[i].size();
    path.reserve(room);
    qsizetype folderLength = path.size();
    char kind = 0;
    QString name;
    for (qsizetype i = first; i < count; ++i) {
        const QByteArrayView item = items[i];
        if (item.isEmpty() || (item[0] != kFolder && item[0] != kFile)) {
            r.valid = false;
            return r;
        }
        name = QString::fromUtf8(item.sliced(1));
        if (!ShellNamespace::IsPlainName(name)) {
            r.valid = false;
            return r;
        }
        folderLength = path.size();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += name;
        kind = item[0];
    }
    r.folder = path.left(folderLength);
    r.path = path;
    r.childBase = std::move(path);
    r.special = -1;
    r.kind = kind;
    r.name = std::move(name);
    return r;
}

Resolved resolveItems(const ShellLayout& layout, const ItemViews& items, qsizetype count)
{
    Resolved r;
    r.path = layout.desktop;
    r.childBase = layout.desktop;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView item = items[i];
        if (!item.isEmpty() && (item[0] == kFolder || item[0] == kFile) && !r.childBase.isEmpty())
            return resolveNames(std::move(r), items, i, count);
        if (!step(&layout, items[i], i == 0, r)) {
            r.valid = false;
            return r;
        }
    }
    return r;
}

// Where a list leads, as this thread last found it: valid until its next
// look. The children of one folder are resolved one after another, and
// often several times each: where the folder is was worked out for the
// first of them and is kept, so each further look follows only the last
// item, and a look at the child just resolved again follows none and
// costs no copy of the layout.
const Resolved& resolved(const Pidl& pidl)
{
    static const Resolved nowhere = [] {
        Resolved r;
        r.valid = false;
        return r;
    }();
    if (pidl.isNull())
        return nowhere;
    struct Kept
    {
        quint64 parentGeneration = 0;
        QByteArray parent;
        Resolved parentResolved;
        quint64 lastGeneration = 0;
        Pidl last;
        Resolved lastResolved;
    };
    thread_local Kept kept;
    // Read before the layout: a change after it leaves what is kept stale, never wrong.
    const quint64 generation = ShellNamespace::LayoutGeneration();
    if (kept.lastGeneration == generation && !kept.last.isNull() && kept.last == pidl)
        return kept.lastResolved;
    const ItemViews items = itemViews(pidl);
    Resolved r;
    if (items.size() < 2) {
        r = resolveItems(ShellNamespace::Layout(), items, items.size());
    } else {
        const QByteArrayView parent(pidl.constData(), items.last().data() - 2 - pidl.constData());
        if (kept.parentGeneration != generation || kept.parent.isNull() || kept.parent != parent) {
            // A folder below the one kept, as when a chain of folders is
            // opened level by level, follows only the names past it: the
            // whole list followed again at every level would cost the
            // square of the depth.
            const Resolved& from = kept.parentResolved;
            qsizetype below = -1;
            if (kept.parentGeneration == generation && !kept.parent.isNull() && from.valid &&
                (from.kind == kFolder || from.kind == kFile) && parent.startsWith(kept.parent)) {
                for (qsizetype i = 1; i < items.size() - 1 && below < 0; ++i)
                    if (items[i].data() - 2 - pidl.constData() == kept.parent.size())
                        below = i;
            }
            kept.parentResolved = below > 0
                                      ? resolveNames(kept.parentResolved, items, below, items.size() - 1)
                                      : resolveItems(ShellNamespace::Layout(), items, items.size() - 1);
            kept.parent = parent.toByteArray();
            kept.parentGeneration = generation;
        }
        r = kept.parentResolved;
        if (r.valid && !step(nullptr, items.last(), false, r))
            r.valid = false;
    }
    kept.last = pidl;
    kept.lastResolved = std::move(r);
    kept.lastGeneration = generation;
    return kept.lastResolved;
}

QByteArray specialItem(int csidl)
{
    return QByteArray(1, kSpecial) + char(csidl);
}

QByteArray textItem(char kind, const QString& text)
{
    return QByteArray(1, kind) + text.toUtf8();
}

// The absolute list of a folder's child: the folder's items, given without
// their terminator, and the child's own item, written in place into one
// allocation, as a folder's listing names each of its entries so.
Pidl childItemList(QByteArrayView folderItems, char kind, QByteArrayView utf8)
{
    Pidl list(folderItems.size() + utf8.size() + 5, Qt::Uninitialized);
    char* out = std::copy(folderItems.begin(), folderItems.end(), list.data());
    qToLittleEndian(quint16(utf8.size() + 1 + 2), out);
    out[2] = kind;
    out = std::copy(utf8.begin(), utf8.end(), out + 3);
    out[0] = out[1] = '\0';
    return list;
}

// A list of the one item textItem would make.
Pidl textItemList(char kind, const QString& text)
{
    return childItemList(QByteArrayView(), kind, QByteArrayView(text.toUtf8()));
}

bool isHiddenName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

// What this process may do with a file of that status: its owner's, group's
// or others' bits, as the kernel would choose them (an administrator may
// read and write anything). Access lists are not looked at.
bool mayAccess(const struct stat& status, mode_t owner, mode_t group, mode_t other)
{
    // The program never changes its user or groups: both are asked once.
    static const uid_t user = geteuid();
    if (user == 0)
        return true;
    if (status.st_uid == user)
        return status.st_mode & owner;
    static const QList<gid_t> groups = [] {
        QList<gid_t> found{getegid()};
        const int count = getgroups(0, nullptr);
        if (count > 0) {
            QList<gid_t> more(count);
            if (getgroups(count, more.data()) == count)
                found += more;
        }
        return found;
    }();
    if (groups.contains(status.st_gid))
        return status.st_mode & group;
    return status.st_mode & other;
}

// Whether entries of the folder an item lies in may be renamed, deleted and
// moved; `base` is the folder as the item's list reached it. The children of
// one folder are asked in a row, so the folder's answer is kept for a moment
// instead of being asked once per child.
bool folderWritable(const QString& base, const QString& itemPath)
{
    struct Kept
    {
        QString base;
        bool writable = false;
        qint64 atMs = 0;
    };
    thread_local Kept kept;
    struct timespec now
    {
    };
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (kept.base == base && nowMs - kept.atMs < 1000)
        return kept.writable;
    // The item's name is a plain name, so where it lies depends on the base alone.
    const QString folder = QFileInfo(itemPath).absolutePath();
    struct stat status
    {
    };
    const bool writable = ::stat(QFile::encodeName(folder).constData(), &status) == 0 &&
                          mayAccess(status, S_IWUSR, S_IWGRP, S_IWOTH) &&
                          mayAccess(status, S_IXUSR, S_IXGRP, S_IXOTH);
    kept = {base, writable, nowMs};
    return writable;
}

// Whether the folder (`native` as fstatat takes it from `at`) holds a
// folder one sees: one whose name has no leading dot, or a link to one.
// Opened from the folder it lies in, so the kernel does not walk its whole
// path again.
bool hasSubfolder(int at, const char* native)
{
    const int fd = ::openat(at, native, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (entry->d_name[0] == '.' || !SystemFileName::CanHold(entry->d_name))
            continue;
        if (entry->d_type == DT_DIR) {
            found = true;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status
            {
            };
            found = ::fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
    }
    ::closedir(dir);
    return found;
}

// The attributes of a file-system entry as its look found it (and the look
// at a link's target, when it reached one): its kind and what this process
// may do with it; `writable` tells whether the entries of its folder may be
// renamed, deleted and moved.
quint32 attributesOf(const struct stat& entry, bool reachable, const struct stat& target, const QString& name,
                     bool writable, bool hasSubfolder)
{
    quint32 attributes = SFGAO_FILESYSTEM;
    if (S_ISLNK(entry.st_mode))
        attributes |= SFGAO_LINK;
    if (reachable && S_ISDIR(target.st_mode)) // for a link, when it leads to a folder
        attributes |= SFGAO_FOLDER;
    if (isHiddenName(name))
        attributes |= SFGAO_HIDDEN | SFGAO_GHOSTED;
    if (writable)
        attributes |= SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE;
    if (reachable && mayAccess(target, S_IRUSR, S_IRGRP, S_IROTH))
        attributes |= SFGAO_CANCOPY;
    if (!reachable || !mayAccess(target, S_IWUSR, S_IWGRP, S_IWOTH))
        attributes |= SFGAO_READONLY;
    if ((attributes & SFGAO_FOLDER) && hasSubfolder)
        attributes |= SFGAO_HASSUBFOLDER;
    return attributes;
}

// The attributes of one entry looked at here (a link's target named by `at`
// and `native` as fstatat takes them).
quint32 lookedAttributes(const struct stat& entry, int at, const char* native, const QString& name,
                         bool writable, quint32 mask)
{
    struct stat target = entry;
    const bool reachable = !S_ISLNK(entry.st_mode) || ::fstatat(at, native, &target, 0) == 0;
    const bool folder = reachable && S_ISDIR(target.st_mode);
    return attributesOf(entry, reachable, target, name, writable,
                        folder && (mask & SFGAO_HASSUBFOLDER) && hasSubfolder(at, native));
}

// A status holding what a look in another process found: the kind and the
// owner, all the attributes are made of.
struct stat statusOf(mode_t mode, uid_t uid, gid_t gid)
{
    struct stat status = {};
    status.st_mode = mode;
    status.st_uid = uid;
    status.st_gid = gid;
    return status;
}

// The ShellLook options that list what `flags` ask for.
unsigned lookOptions(quint32 flags, quint32 mask)
{
    unsigned options = 0;
    if (flags & SHCONTF_INCLUDEHIDDEN)
        options |= ShellLook::ListHidden;
    if (flags & SHCONTF_FOLDERS)
        options |= ShellLook::ListFolders;
    if (flags & SHCONTF_NONFOLDERS)
        options |= ShellLook::ListNonFolders;
    if (mask & SFGAO_HASSUBFOLDER)
        options |= ShellLook::LookForSubfolders;
    return options;
}

// Whether the entries of a folder, as its look found it, may be renamed,
// deleted and moved.
bool writableFolder(const ShellLook::Listing& listing)
{
    const struct stat folder = statusOf(listing.mode, listing.uid, listing.gid);
    return mayAccess(folder, S_IWUSR, S_IWGRP, S_IWOTH) && mayAccess(folder, S_IXUSR, S_IXGRP, S_IXOTH);
}

// A child's attributes and contents as the look at it found them. An entry
// the look never came to is known by its listed kind alone: a folder stays
// one, to be listed by a look of its own, and what may be done with it is
// left until it answers.
void fillLooked(ShellChild* child, const ShellLook::Entry& entry, bool writable, quint32 mask)
{
    child->answer = entry.answer;
    // A link the look never came to may lead to a folder as well as to a
    // file: what it is is known only once it answers.
    child->kindKnown = entry.looked || (entry.type != DT_UNKNOWN && entry.type != DT_LNK);
    if (entry.answer != ShellLook::EntryAnswer::Answered) {
        child->attributes = SFGAO_FILESYSTEM | (entry.type == DT_DIR ? SFGAO_FOLDER : 0) |
                            (entry.type == DT_LNK ? SFGAO_LINK : 0) |
                            (isHiddenName(child->name) ? SFGAO_HIDDEN | SFGAO_GHOSTED : 0);
        return;
    }
    if (entry.looked) {
        const struct stat status = statusOf(entry.mode, entry.uid, entry.gid);
        const struct stat target = statusOf(entry.targetMode, entry.targetUid, entry.targetGid);
        const bool hasSubfolder = (mask & SFGAO_HASSUBFOLDER) && entry.hasSubfolder;
        child->attributes = attributesOf(status, entry.reached, target, child->name, writable, hasSubfolder);
        if (entry.reached)
            child->modified = entry.modified;
    }
    child->contentsLooked = entry.contentsLooked;
    child->holdsShown = entry.holdsShown;
    child->holdsHidden = entry.holdsHidden;
}

// Lists a folder on disk with each entry's path and attributes, in a look
// of its own (a folder on a volume that does not answer holds nothing of
// the program's); false when it cannot be read or did not answer. Each
// entry is looked at once, by its name in the open folder, so the kernel
// does not walk the folder's path again for every entry; the folder's own
// rights are asked once for all. A look that went silent on one entry
// lists the folder all the same, that entry marked.
// A folder that is not there, where `absentIsEmpty`, lists as empty.
bool listFolderLooked(const QString& path, const Pidl& folderPidl, quint32 flags, quint32 mask,
                      QList<ShellChild>* children, QStringList* unheld, ShellLook::Answer* answer,
                      bool absentIsEmpty = false)
{
    const ShellLook::Listing listing = ShellLook::ListFolder(path, lookOptions(flags, mask));
    if (answer)
        *answer = listing.answer;
    if (listing.answer != ShellLook::Answer::Answered)
        return false;
    if (!listing.opened)
        return absentIsEmpty && (listing.error == ENOENT || listing.error == ENOTDIR);
    const QByteArrayView folderItems(folderPidl.constData(), qMax(PidlSize(folderPidl) - 2, 0));
    const bool writable = writableFolder(listing);
    children->reserve(children->size() + listing.entries.size());
    for (const ShellLook::Entry& entry : listing.entries) {
        // An entry whose name the program cannot hold is never listed: its
        // path in text would name another file.
        if (!SystemFileName::CanHold(entry.name)) {
            if (unheld)
                unheld->append(childPath(path, QFile::decodeName(entry.name)));
            continue;
        }
        const bool isFolder =
            entry.type == DT_DIR || (entry.type == DT_UNKNOWN && entry.looked && S_ISDIR(entry.mode));
        // A name of plain letters reads the same in every encoding: its
        // bytes are its list's text as they stand, and its characters need
        // no decoder.
        const QByteArrayView bytes(entry.name);
        const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
        const QString name = plain ? QString::fromLatin1(bytes) : QFile::decodeName(entry.name);
        ShellChild child;
        child.absolute = childItemList(folderItems, isFolder ? kFolder : kFile,
                                       plain ? bytes : QByteArrayView(name.toUtf8()));
        child.path = childPath(path, name);
        child.name = name;
        fillLooked(&child, entry, writable, mask);
        children->append(std::move(child));
    }
    return true;
}

// The children of a folder on disk as one-item lists, listed as
// listFolderLooked lists them, `absentIsEmpty` as there.
bool listFolderItems(const QString& path, const Pidl& folderPidl, quint32 flags, QList<Pidl>* children,
                     QStringList* unheld, bool absentIsEmpty)
{
    QList<ShellChild> listed;
    if (!listFolderLooked(path, folderPidl, flags, 0, &listed, unheld, nullptr, absentIsEmpty))
        return false;
    for (const ShellChild& child : std::as_const(listed)) {
        int count = 0;
        children->append(PidlFromItems({lastItem(child.absolute, &count).toByteArray()}));
    }
    return true;
}

// One character folded on its own, as the comparison reads it. Plain
// letters fold to their small forms without a look-up: most names are all such.
char16_t foldedUnit(char16_t u)
{
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    return QChar(u).toCaseFolded().unicode();
}

QString foldedName(const QString& name)
{
    QString folded = name;
    for (QChar& c : folded)
        c = QChar(foldedUnit(c.unicode()));
    return folded;
}

bool isPlainDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

// The name as one text whose plain order of characters is the order
// compareFoldedNames gives names: each character folded, each run of
// digits as a '0', its length without leading zeros and those digits (a
// run then meets any other character as its first digit would, and a
// longer number sorts after a shorter one), then a 0 and the exact name
// for the tie. A sort then compares texts without reading numbers or
// folding again. False for a name with a NUL or with digits of other
// scripts, whose digit runs this form cannot tell: such names compare the
// long way. `units` are the name's UTF-16 units, or its bytes when all are
// plain letters (which are the same characters).
template <typename Unit, typename Put> bool collate(const Unit* units, qsizetype size, Put&& put)
{
    for (qsizetype i = 0; i < size;) {
        const char16_t u = foldedUnit(char16_t(units[i]));
        if (isPlainDigit(u)) {
            qsizetype end = i + 1;
            while (end < size && isPlainDigit(char16_t(units[end])))
                ++end;
            qsizetype start = i;
            while (end - start > 1 && units[start] == Unit('0'))
                ++start;
            if (end - start >= 0xD800)
                return false;
            put(u'0');
            put(char16_t(end - start));
            for (qsizetype d = start; d < end; ++d)
                put(char16_t(units[d]));
            i = end;
            continue;
        }
        if (u == 0 || (u >= 0x80 && QChar(u).isDigit()))
            return false;
        put(u);
        ++i;
    }
    put(char16_t(0));
    for (qsizetype i = 0; i < size; ++i)
        put(char16_t(units[i]));
    return true;
}

template <typename Unit> bool collationOf(const Unit* units, qsizetype size, QString* collation)
{
    // At most three characters for each of the name's (a one-digit run),
    // the separator and the name again; written in place, as a sort builds
    // one for every item of a level.
    QString key(4 * size + 1, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    char16_t* const begin = out;
    if (!collate(units, size, [&out](char16_t u) { *out++ = u; }))
        return false;
    key.truncate(out - begin);
    *collation = std::move(key);
    return true;
}

// The exact name a collation ends with.
QString nameOfCollation(const QString& collation)
{
    return collation.sliced(collation.indexOf(QChar(0)) + 1);
}

// Names with their digit runs compared by value, letters without regard to
// case (given folded); the exact names decide a tie.
int compareFoldedNames(const QString& a, const QString& foldedA, const QString& b, const QString& foldedB)
{
    const QString& fa = foldedA;
    const QString& fb = foldedB;
    // Siblings share long beginnings: the common part is passed over at
    // once, back to where a digit run in it starts, as the walk below would
    // find it all equal.
    qsizetype same = 0;
    const qsizetype shorter = qMin(fa.size(), fb.size());
    const QChar* pa = fa.constData();
    const QChar* pb = fb.constData();
    while (same < shorter && pa[same] == pb[same])
        ++same;
    while (same > 0 && pa[same - 1].isDigit())
        --same;
    qsizetype i = same;
    qsizetype j = same;
    const qsizetype sizeA = fa.size();
    const qsizetype sizeB = fb.size();
    while (i < sizeA && j < sizeB) {
        if (pa[i].isDigit() && pb[j].isDigit()) {
            qsizetype ei = i + 1;
            qsizetype ej = j + 1;
            while (ei < sizeA && pa[ei].isDigit())
                ++ei;
            while (ej < sizeB && pb[ej].isDigit())
                ++ej;
            // The runs without their leading zeros: the longer is the larger
            // number, and of two as long the first differing digit decides.
            qsizetype si = i;
            qsizetype sj = j;
            while (ei - si > 1 && pa[si] == QLatin1Char('0'))
                ++si;
            while (ej - sj > 1 && pb[sj] == QLatin1Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (; si < ei; ++si, ++sj)
                if (pa[si] != pb[sj])
                    return pa[si].unicode() < pb[sj].unicode() ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char16_t ca = pa[i].unicode();
        const char16_t cb = pb[j].unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < fa.size() || j < fb.size())
        return i < fa.size() ? 1 : -1;
    const int exact = a.compare(b);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

int compareNames(const QString& a, const QString& b)
{
    return compareFoldedNames(a, foldedName(a), b, foldedName(b));
}

int specialRank(int csidl)
{
    static const int order[] = {CSIDL_PERSONAL, CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_BITBUCKET, CSIDL_CONTROLS};
    for (int i = 0; i < 5; ++i)
        if (order[i] == csidl)
            return i;
    return 5 + csidl;
}

int kindRank(char kind)
{
    switch (kind) {
    case kSpecial:
        return 0;
    case kRoot:
        return 1;
    case kFolder:
        return 2;
    default:
        return 3;
    }
}

int compareItems(QByteArrayView a, QByteArrayView b)
{
    if (a == b)
        return 0;
    const char ka = a.isEmpty() ? 0 : a[0];
    const char kb = b.isEmpty() ? 0 : b[0];
    if (kindRank(ka) != kindRank(kb))
        return kindRank(ka) < kindRank(kb) ? -1 : 1;
    if (ka == kSpecial) {
        const int ra = specialRank(a.size() > 1 ? quint8(a[1]) : -1);
        const int rb = specialRank(b.size() > 1 ? quint8(b[1]) : -1);
        return ra == rb ? 0 : (ra < rb ? -1 : 1);
    }
    return compareNames(QString::fromUtf8(a.sliced(qMin<qsizetype>(1, a.size()))),
                        QString::fromUtf8(b.sliced(qMin<qsizetype>(1, b.size()))));
}

int driveTypeOf(const QByteArray& type, const QString& root)
{
    static const QList<QByteArray>& remote = *new const QList<QByteArray>{
        "nfs", "nfs4",  "cifs",       "smb3",      "smbfs",       "afs",        "ceph",
        "9p",  "davfs", "fuse.sshfs", "glusterfs", "fuse.davfs2", "fuse.rclone"};
    if (remote.contains(type))
        return DRIVE_REMOTE;
    if (type == "iso9660" || type == "udf")
        return DRIVE_CDROM;
    if (root.startsWith(QStringLiteral("/media/")) || root.startsWith(QStringLiteral("/run/media/")))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

bool covers(const QString& root, const QString& path)
{
    if (root.isEmpty())
        return false;
    if (root == QStringLiteral("/"))
        return true;
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// The labels of the block devices, by device path: what the desktop names a
// volume by. Read from the device folder, never from a mount.
QHash<QString, QString> deviceLabels()
{
    QHash<QString, QString> labels;
    QDirIterator it(QStringLiteral("/dev/disk/by-label"), QDir::Files | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString device = it.fileInfo().canonicalFilePath();
        // The folder writes a label's blanks and other bytes as \xNN.
        QByteArray label = QFile::encodeName(it.fileName());
        for (qsizetype at = label.indexOf("\\x"); at >= 0 && at + 4 <= label.size();
             at = label.indexOf("\\x", at + 1)) {
            bool number = false;
            const int byte = label.mid(at + 2, 2).toInt(&number, 16);
            if (number)
                label.replace(at, 4, QByteArray(1, char(byte)));
        }
        if (!device.isEmpty())
            labels.insert(device, QString::fromUtf8(label));
    }
    return labels;
}

// Looks at each volume's root, a fixed drive's entries as well: its button
// follows from them. Removable, network and CD drives are never read for it.
// The documents folder, where `documents` names one, is looked at beside
// them: it may lie on a volume that does not answer, or be a link into one.
void lookAtVolumes(QList<ShellVolume>* volumes, const QString& documents = QString(),
                   ShellLook::RootState* documentsState = nullptr)
{
    QStringList roots;
    QList<bool> lookInto;
    for (const ShellVolume& volume : std::as_const(*volumes)) {
        roots.append(volume.root);
        lookInto.append(volume.driveType == DRIVE_FIXED);
    }
    const bool withDocuments = documentsState && !documents.isEmpty();
    if (withDocuments) {
        roots.append(documents);
        lookInto.append(false);
    }
    const QList<ShellLook::RootLook> looks = ShellLook::LookAtRoots(roots, lookInto);
    for (qsizetype i = 0; i < volumes->size(); ++i)
        (*volumes)[i].look = looks.value(i);
    if (withDocuments)
        *documentsState = looks.value(volumes->size()).state;
}

// The mounted volumes, and among them the network shares: named by the
// mount table, each root then looked at in a look of its own, as one that
// does not answer must hold neither the window nor the program.
void detectVolumes(QList<ShellVolume>* volumes, QList<ShellVolume>* shares, const QString& documents,
                   ShellLook::RootState* documentsState)
{
    struct Found
    {
        ShellVolume volume;
        QByteArray type;
    };
    QList<Found> found;
    QHash<QString, QString> labels;
    bool labelsRead = false;
    const QByteArray table = MountTable::Read(MountTable::TablePath());
    MountTable::ForEachMountLine(table, [&](const MountTable::Mount& mount) {
        const QByteArray type = MountTable::Unescaped(mount.type);
        const QString root = QDir::cleanPath(QFile::decodeName(MountTable::Unescaped(mount.folder)));
        if (!MountTable::IsVolume(type, root))
            return;
        // A mount made later over the same folder hides the one before.
        found.removeIf([&root](const Found& earlier) { return earlier.volume.root == root; });
        const QString source = QFile::decodeName(MountTable::Unescaped(mount.source));
        QString name;
        if (source.startsWith(QStringLiteral("/dev/"))) {
            if (!labelsRead)
                labels = deviceLabels();
            labelsRead = true;
            name = labels.value(QFileInfo(source).canonicalFilePath());
        }
        found.append({ShellVolume(root, name.isEmpty() ? root : name, driveTypeOf(type, root)), type});
    });
    QList<ShellVolume> all;
    for (const Found& each : found)
        all.append(each.volume);
    lookAtVolumes(&all, documents, documentsState);
    volumes->clear();
    shares->clear();
    for (const ShellVolume& volume : std::as_const(all)) {
        // Bind mounts of single files, and volumes that tell no sizes, are no drives.
        if (volume.look.state == ShellLook::RootState::NoFolder)
            continue;
        volumes->append(volume);
        if (volume.driveType == DRIVE_REMOTE)
            shares->append(volume);
    }
}

} // namespace

ShellLayout ShellNamespace::DetectLayout()
{
    ShellLayout layout;
    layout.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    layout.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    layout.trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/Trash/files");
    detectVolumes(&layout.volumes, &layout.shares, layout.documents, &layout.documentsState);
    return layout;
}

void ShellNamespace::RefreshVolumes()
{
    ShellLayout before;
    quint64 generation = 0;
    bool set = false;
    {
        QMutexLocker lock(&g_layoutLock);
        if (!g_layout) {
            lock.unlock();
            Layout();
            return;
        }
        before = *g_layout;
        generation = LayoutGeneration();
        set = g_layoutSet;
    }
    // Looked at without the lock: the look waits, and what the window's
    // wait dispatches meanwhile may ask for the layout. A set layout keeps
    // its volumes; only their roots are looked at again.
    if (set) {
        lookAtVolumes(&before.volumes, before.documents, &before.documentsState);
        lookAtVolumes(&before.shares);
    } else {
        detectVolumes(&before.volumes, &before.shares, before.documents, &before.documentsState);
    }
    QMutexLocker lock(&g_layoutLock);
    if (!g_layout || generation != LayoutGeneration())
        return;
    g_layout->volumes = before.volumes;
    g_layout->shares = before.shares;
    g_layout->documentsState = before.documentsState;
}

bool ShellNamespace::VolumeAnswers(const QString& root)
{
    const ShellLook::RootState state = VolumeState(root);
    return state != ShellLook::RootState::NotAnswering && state != ShellLook::RootState::NotLooked;
}

ShellLook::RootState ShellNamespace::VolumeState(const QString& root)
{
    const ShellLayout layout = Layout();
    for (const QList<ShellVolume>& list : {layout.volumes, layout.shares})
        for (const ShellVolume& volume : list)
            if (volume.root == root)
                return volume.look.state;
    return ShellLook::RootState::Folder;
}

void ShellNamespace::LookAgainAtVolume(const QString& root)
{
    const ShellLayout layout = Layout();
    QList<ShellVolume> volume;
    for (const QList<ShellVolume>& list : {layout.volumes, layout.shares})
        for (const ShellVolume& each : list)
            if (each.root == root && volume.isEmpty())
                volume.append(each);
    if (volume.isEmpty())
        return;
    const quint64 generation = LayoutGeneration();
    // Looked at without the lock, as RefreshVolumes looks.
    lookAtVolumes(&volume);
    QMutexLocker lock(&g_layoutLock);
    if (!g_layout || generation != LayoutGeneration())
        return;
    for (QList<ShellVolume>* list : {&g_layout->volumes, &g_layout->shares})
        for (ShellVolume& each : *list)
            if (each.root == root)
                each.look = volume.first().look;
}

quint64 ShellNamespace::LayoutGeneration()
{
    return g_layoutGeneration.load(std::memory_order_acquire);
}

ShellLayout ShellNamespace::Layout()
{
    {
        QMutexLocker lock(&g_layoutLock);
        if (g_layout)
            return *g_layout;
    }
    // Detected without the lock, as RefreshVolumes looks; on the window's
    // thread behind its wait. What the wait dispatches may ask for the
    // layout again: that look is made under the same wait.
    ShellLayout detected;
    thread_local bool waiting = false;
    if (!waiting && g_volumesWaitThread.load() == QThread::currentThread() && g_volumesWait) {
        const QScopedValueRollback<bool> inside(waiting, true);
        g_volumesWait([&detected] { detected = DetectLayout(); });
    } else {
        detected = DetectLayout();
    }
    QMutexLocker lock(&g_layoutLock);
    if (!g_layout)
        g_layout = detected;
    return *g_layout;
}

void ShellNamespace::SetVolumesWait(VolumesWait wait)
{
    g_volumesWait = std::move(wait);
    g_volumesWaitThread = QThread::currentThread();
}

void ShellNamespace::SetLayout(const ShellLayout& layout)
{
    QMutexLocker lock(&g_layoutLock);
    ShellLayout clean = layout;
    for (QList<ShellVolume>* list : {&clean.volumes, &clean.shares})
        for (ShellVolume& volume : *list)
            volume.root = QDir::cleanPath(volume.root);
    g_layout = clean;
    g_layoutSet = true;
    g_layoutGeneration.fetch_add(1, std::memory_order_release);
}

void ShellNamespace::ResetLayout()
{
    QMutexLocker lock(&g_layoutLock);
    g_layout.reset();
    g_layoutSet = false;
    g_layoutGeneration.fetch_add(1, std::memory_order_release);
}

bool ShellNamespace::IsPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // One walk for both characters: every child's list is checked so.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c.unicode() == 0)
            return false;
    return true;
}

Pidl ShellNamespace::NameItem(const QString& name, bool folder)
{
    return IsPlainName(name) ? textItemList(folder ? kFolder : kFile, name) : Pidl();
}

Pidl ShellNamespace::SpecialFolderLocation(int csidl)
{
    const ShellLayout layout = Layout();
    switch (csidl) {
    case CSIDL_DESKTOP:
        return PidlFromItems({});
    case CSIDL_PERSONAL:
        if (layout.documents.isEmpty() || layout.documentsState == ShellLook::RootState::NoFolder)
            return Pidl();
        return PidlFromItems({specialItem(csidl)});
    case CSIDL_BITBUCKET:
    case CSIDL_DRIVES:
    case CSIDL_NETWORK:
        return PidlFromItems({specialItem(csidl)});
    default:
        return Pidl();
    }
}

QString ShellNamespace::PathFromIDList(const Pidl& pidl)
{
    const Resolved& r = resolved(pidl);
    return r.valid ? r.path : QString();
}

Pidl ShellNamespace::ParseDisplayName(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return Pidl();
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    if (!info.exists() && !info.isSymLink())
        return Pidl();
    const ShellLayout layout = Layout();
    // A path parses into the drive that holds it, as on Computer; folders no
    // drive holds are reached through the user folders.
    QList<QByteArray> items;
    QString base;
    for (const ShellVolume& volume : layout.volumes) {
        if (covers(volume.root, clean) && volume.root.size() > base.size()) {
            base = volume.root;
            items = {specialItem(CSIDL_DRIVES), textItem(kRoot, volume.root)};
        }
    }
    if (base.isEmpty()) {
        const struct
        {
            QString root;
            QList<QByteArray> items;
        } folders[] = {{QDir::cleanPath(layout.desktop), {}},
                       {QDir::cleanPath(layout.documents), {specialItem(CSIDL_PERSONAL)}},
                       {QDir::cleanPath(layout.trash), {specialItem(CSIDL_BITBUCKET)}}};
        for (const auto& folder : folders) {
            if (covers(folder.root, clean) && folder.root.size() > base.size()) {
                base = folder.root;
                items = folder.items;
            }
        }
        if (base.isEmpty())
            return Pidl();
    }
    QString walked = base;
    const QStringList rest = clean.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : rest) {
        walked = childPath(walked, name);
        const QFileInfo step(walked);
        items.append(textItem(step.isDir() && !step.isSymLink() ? kFolder : kFile, name));
    }
    return PidlFromItems(items);
}

QString ShellNamespace::DisplayName(const Pidl& pidl)
{
    const Resolved& r = resolved(pidl);
    if (!r.valid)
        return QString();
    switch (r.kind) {
    case 0:
        return QStringLiteral("Desktop");
    case kSpecial:
        switch (r.special) {
        case CSIDL_PERSONAL: {
            const QString name = QFileInfo(Layout().documents).fileName();
            return name.isEmpty() ? QStringLiteral("Documents") : name;
        }
        case CSIDL_DRIVES:
            return QStringLiteral("Computer");
        case CSIDL_NETWORK:
            return QStringLiteral("Network");
        default:
            return QStringLiteral("Trash");
        }
    case kRoot: {
        const ShellLayout layout = Layout();
        for (const QList<ShellVolume>& list : {layout.volumes, layout.shares})
            for (const ShellVolume& volume : list)
                if (volume.root == r.path && !volume.name.isEmpty())
                    return volume.name;
        return r.path;
    }
    default:
        return r.name;
    }
}

quint32 ShellNamespace::Attributes(const Pidl& pidl, quint32 mask)
{
    const Resolved& r = resolved(pidl);
    if (!r.valid)
        return 0;
    switch (r.kind) {
    case 0:
        return SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER;
    case kSpecial:
        return SFGAO_FOLDER | SFGAO_HASSUBFOLDER | (r.special == CSIDL_PERSONAL ? SFGAO_FILESYSTEM : 0);
    case kRoot:
        // Drives are never looked into for their attributes: a slow or
        // absent network drive must not stall the tree.
        return SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_CANCOPY |
               (r.share ? SFGAO_SHARE : 0);
    default:
        break;
    }
    // One look at the entry (and one at a link's target) gives its kind and rights.
    const QByteArray native = QFile::encodeName(r.path);
    struct stat entry
    {
    };
    if (::lstat(native.constData(), &entry) != 0)
        return 0;
    return lookedAttributes(entry, AT_FDCWD, native.constData(), r.name, folderWritable(r.folder, r.path),
                            mask);
}

quint32 ShellNamespace::LookAt(const Pidl& pidl, quint32 mask, ShellChild* child, ShellLook::Answer* answer)
{
    *answer = ShellLook::Answer::Answered;
    *child = ShellChild();
    const Resolved& r = resolved(pidl);
    if (!r.valid)
        return 0;
    child->absolute = PidlCopy(pidl);
    child->path = r.path;
    child->name = r.name;
    QString folder = r.folder;
    QString name = r.name;
    if (r.kind == kRoot) {
        // A drive's attributes are its kind's; what its root holds is looked at.
        child->attributes = Attributes(pidl, mask);
        const QFileInfo root(r.path);
        folder = root.path();
        name = root.fileName();
    } else if (r.kind != kFile && r.kind != kFolder) {
        child->attributes = Attributes(pidl, mask);
        return child->attributes;
    }
    if (name.isEmpty())
        return child->attributes;
    const unsigned options = lookOptions(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, mask);
    const ShellLook::Listing listing = ShellLook::LookAtEntry(folder, QFile::encodeName(name), options);
    *answer = listing.answer;
    // Its folder gone, or the entry itself: it does not exist.
    if (listing.answer != ShellLook::Answer::Answered || listing.entries.size() != 1)
        return 0;
    const ShellLook::Entry& entry = listing.entries[0];
    if (entry.answer != ShellLook::EntryAnswer::Answered) {
        *answer = ShellLook::Answer::NotAnswering;
        return 0;
    }
    if (!entry.looked)
        return 0;
    const quint32 kind = child->attributes;
    fillLooked(child, entry, writableFolder(listing), mask);
    if (r.kind == kRoot) {
        child->attributes = kind;
    } else if (const char found = S_ISDIR(entry.mode) ? kFolder : kFile; found != r.kind) {
        Pidl parent;
        Pidl last;
        PidlSplitLast(pidl, &parent, &last);
        child->absolute = childItemList(QByteArrayView(parent.constData(), qMax(PidlSize(parent) - 2, 0)), found,
                                        QByteArrayView(name.toUtf8()));
    }
    return child->attributes;
}

int ShellNamespace::DriveType(const QString& path)
{
    if (path.isEmpty())
        return DRIVE_UNKNOWN;
    const QString clean = QDir::cleanPath(path);
    const ShellLayout layout = Layout();
    for (const QList<ShellVolume>& list : {layout.volumes, layout.shares})
        for (const ShellVolume& volume : list)
            if (volume.root == clean)
                return volume.look.state == ShellLook::RootState::NoFolder ? DRIVE_NO_ROOT_DIR
                                                                           : volume.driveType;
    return DRIVE_NO_ROOT_DIR;
}

quint32 ShellNamespace::FileAttributes(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    quint32 attributes = 0;
    if (isHiddenName(info.fileName()))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (info.isDir())
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!info.isFile())
        attributes |= FILE_ATTRIBUTE_SYSTEM; // devices, pipes and sockets
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

namespace {

// The shell's own items the desktop holds.
void desktopItems(quint32 flags, QList<Pidl>* items)
{
    if (!(flags & SHCONTF_FOLDERS))
        return;
    for (int csidl : {CSIDL_PERSONAL, CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_BITBUCKET}) {
        const Pidl special = ShellNamespace::SpecialFolderLocation(csidl);
        if (!special.isNull())
            items->append(special);
    }
}

} // namespace

ShellFolder::ShellFolder(const Pidl& absolute) : m_pidl(PidlCopy(absolute)) {}

bool ShellFolder::EnumObjects(quint32 flags, QList<Pidl>* children, QStringList* unheld) const
{
    const Resolved r = resolved(m_pidl);
    if (!r.valid)
        return false;
    children->clear();
    if (r.kind == 0) {
        desktopItems(flags, children);
        return r.childBase.isEmpty() || listFolderItems(r.childBase, m_pidl, flags, children, unheld, true);
    }
    if (r.kind == kSpecial && (r.special == CSIDL_DRIVES || r.special == CSIDL_NETWORK)) {
        // Drives come and go while the program runs: each listing asks anew.
        ShellNamespace::RefreshVolumes();
        const ShellLayout current = ShellNamespace::Layout();
        if (flags & SHCONTF_FOLDERS)
            for (const ShellVolume& volume : r.special == CSIDL_DRIVES ? current.volumes : current.shares)
                children->append(PidlFromItems({textItem(kRoot, volume.root)}));
        return true;
    }
    // An empty trash has no folder yet.
    const bool trash = r.kind == kSpecial && r.special == CSIDL_BITBUCKET;
    return listFolderItems(r.childBase, m_pidl, flags, children, unheld, trash);
}

bool ShellFolder::EnumChildren(quint32 flags, quint32 mask, QList<ShellChild>* children, QStringList* unheld,
                               ShellLook::Answer* answer) const
{
    if (answer)
        *answer = ShellLook::Answer::Answered;
    const Resolved r = resolved(m_pidl);
    if (!r.valid)
        return false;
    const bool ownFolders =
        r.kind == 0 || (r.kind == kSpecial && (r.special == CSIDL_DRIVES || r.special == CSIDL_NETWORK));
    if (!ownFolders) {
        children->clear();
        // An empty trash has no folder yet.
        const bool trash = r.kind == kSpecial && r.special == CSIDL_BITBUCKET;
        return listFolderLooked(r.childBase, m_pidl, flags, mask, children, unheld, answer, trash);
    }
    // The desktop, Computer and Network hold the shell's own items: each is
    // asked on its own. The desktop's folder on disk is listed after them.
    QList<Pidl> items;
    if (r.kind == 0)
        desktopItems(flags, &items);
    else if (!EnumObjects(flags, &items, unheld))
        return false;
    children->clear();
    const ShellLayout layout = r.kind == kSpecial ? ShellNamespace::Layout() : ShellLayout();
    for (const Pidl& item : items) {
        ShellChild child;
        child.absolute = PidlConcat(m_pidl, item);
        child.path = ShellNamespace::PathFromIDList(child.absolute);
        quint32 attributes = mask;
        if (SUCCEEDED(GetAttributesOf(item, &attributes)))
            child.attributes = attributes;
        // A drive's entries are what the look at its root found.
        for (const ShellVolume& volume : r.special == CSIDL_DRIVES ? layout.volumes : layout.shares) {
            if (volume.root == child.path) {
                child.contentsLooked = volume.look.contentsLooked;
                child.holdsShown = volume.look.holdsShown;
                child.holdsHidden = volume.look.holdsHidden;
            }
        }
        children->append(std::move(child));
    }
    // A desktop with no folder of its own holds its own items alone.
    if (r.kind == 0 && !r.childBase.isEmpty())
        return listFolderLooked(r.childBase, m_pidl, flags, mask, children, unheld, answer, true);
    return true;
}

HRESULT ShellFolder::GetAttributesOf(const Pidl& child, quint32* attributes) const
{
    const quint32 found = ShellNamespace::Attributes(PidlConcat(m_pidl, child), *attributes);
    if (found == 0)
        return E_FAIL;
    *attributes = found;
    return S_OK;
}

HRESULT ShellFolder::GetDisplayNameOf(const Pidl& child, quint32 flags, StrRet* name) const
{
    const Pidl absolute = PidlConcat(m_pidl, child);
    const Resolved r = resolved(absolute);
    if (!r.valid)
        return E_FAIL;
    name->uType = StrRet::WSTR;
    name->wide =
        (flags & SHGDN_FORPARSING) && !r.path.isEmpty() ? r.path : ShellNamespace::DisplayName(absolute);
    return S_OK;
}

std::unique_ptr<ShellFolder> ShellFolder::BindToObject(const Pidl& child) const
{
    // A folder binds by what its list says it is, without a look at the
    // disk: a folder that has gone binds and then cannot be listed.
    const Pidl absolute = PidlConcat(m_pidl, child);
    const Resolved r = resolved(absolute);
    if (!r.valid || (r.kind == kFile && !QFileInfo(r.path).isDir()))
        return nullptr;
    return std::make_unique<ShellFolder>(absolute);
}

QString ShellFolder::ClassId() const
{
    return QLatin1String(kNamespaceFolderClass);
}

ShellSortKey ShellNamespace::SortKeyOf(const Pidl& pidl)
{
    ShellSortKey key;
    const QByteArrayView last = lastItem(pidl, &key.depth);
    if (key.depth == 0)
        return key;
    const char kind = last.isEmpty() ? 0 : last[0];
    key.rank = kindRank(kind);
    if (kind == kSpecial) {
        key.special = specialRank(last.size() > 1 ? quint8(last[1]) : -1);
        return key;
    }
    const QByteArrayView text = last.size() > 1 ? last.sliced(1) : QByteArrayView();
    // A name of plain letters is read from its bytes as they stand.
    if (std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80 && c != 0; }))
        key.collated = collationOf(text.data(), text.size(), &key.collation);
    if (!key.collated) {
        key.name = text.isEmpty() ? QString() : QString::fromUtf8(text);
        key.collated = collationOf(reinterpret_cast<const char16_t*>(key.name.constData()), key.name.size(),
                                   &key.collation);
    }
    if (key.collated)
        key.name.clear();
    else
        key.folded = foldedName(key.name);
    return key;
}

bool ShellNamespace::SortHeadOf(const Pidl& pidl, ShellSortHead* head)
{
    const QByteArrayView last = lastItem(pidl, &head->depth);
    if (head->depth == 0)
        return false;
    const char kind = last.isEmpty() ? 0 : last[0];
    if (kind == kSpecial)
        return false;
    head->rank = kindRank(kind);
    const QByteArrayView text = last.size() > 1 ? last.sliced(1) : QByteArrayView();
    if (!std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80 && c != 0; }))
        return false;
    // The whole name is read, as whether it collates at all may show at its end.
    head->size = 0;
    return collate(text.data(), text.size(), [head](char16_t u) {
        if (head->size < ShellSortHead::kUnits)
            head->units[head->size++] = u;
    });
}

int ShellNamespace::CompareSortKeys(const ShellSortKey& first, const ShellSortKey& second)
{
    if (first.rank != second.rank)
        return first.rank < second.rank ? -1 : 1;
    if (first.rank == kindRank(kSpecial))
        return first.special == second.special ? 0 : (first.special < second.special ? -1 : 1);
    if (first.collated && second.collated) {
        const int order = QStringView(first.collation).compare(QStringView(second.collation));
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    // A collated name meets one that is not: both compare the long way.
    const QString firstName = first.collated ? nameOfCollation(first.collation) : first.name;
    const QString secondName = second.collated ? nameOfCollation(second.collation) : second.name;
    return compareFoldedNames(firstName, first.collated ? foldedName(firstName) : first.folded, secondName,
                              second.collated ? foldedName(secondName) : second.folded);
}

int ShellFolder::CompareIDs(const Pidl& first, const Pidl& second) const
{
    // Walked in step: lists that part early (a special folder beside a
    // folder deep on disk) are told apart without a walk over the rest.
    QByteArrayView a;
    QByteArrayView b;
    for (int offsetA = 0, offsetB = 0;;) {
        offsetA = itemAt(first, offsetA, &a);
        offsetB = itemAt(second, offsetB, &b);
        if (offsetA <= 0 || offsetB <= 0)
            return offsetA > 0 ? 1 : (offsetB > 0 ? -1 : 0);
        if (const int c = compareItems(a, b))
            return c;
    }
}
