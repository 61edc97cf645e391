#pragma once
// The shell namespace on Linux. The desktop is the root; below it lie the
// special folders (Documents, Computer, Network, Trash) and the files of the
// desktop folder. Computer holds the mounted volumes, Network the mounted
// network shares; below a volume, a share, Documents or the trash lie plain
// files and folders. A shortcut is a symbolic link, a hidden item one whose
// name starts with a dot. There is no Control Panel: it cannot be located.
//
// Items of an identifier list carry a kind byte and their text: a special
// folder its id, a volume or share its root path, a file or folder its name.
// A name is a name, never a path: one holding "/" or being "." or ".." makes
// the item unusable, so no list can lead outside the folder it names.

#include "platform/HResult.h"
#include "platform/ItemIdList.h"
#include "platform/ShellLook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Shell {

// Special folders, by the shell's ids.
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_CONTROLS = 3;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_BITBUCKET = 10;
constexpr int CSIDL_DRIVES = 17;
constexpr int CSIDL_NETWORK = 18;

// Item attributes.
constexpr quint32 SFGAO_CANCOPY = 0x01;
constexpr quint32 SFGAO_CANMOVE = 0x02;
constexpr quint32 SFGAO_CANRENAME = 0x10;
constexpr quint32 SFGAO_CANDELETE = 0x20;
constexpr quint32 SFGAO_GHOSTED = 0x8000;
constexpr quint32 SFGAO_LINK = 0x10000;
constexpr quint32 SFGAO_SHARE = 0x20000;
constexpr quint32 SFGAO_READONLY = 0x40000;
constexpr quint32 SFGAO_HIDDEN = 0x80000;
constexpr quint32 SFGAO_FOLDER = 0x20000000;
constexpr quint32 SFGAO_FILESYSTEM = 0x40000000;
constexpr quint32 SFGAO_HASSUBFOLDER = 0x80000000;

// What an enumeration lists.
constexpr quint32 SHCONTF_FOLDERS = 0x20;
constexpr quint32 SHCONTF_NONFOLDERS = 0x40;
constexpr quint32 SHCONTF_INCLUDEHIDDEN = 0x80;

// Display-name forms.
constexpr quint32 SHGDN_NORMAL = 0;
constexpr quint32 SHGDN_FORPARSING = 0x8000;

// Kinds of drive.
constexpr int DRIVE_UNKNOWN = 0;
constexpr int DRIVE_NO_ROOT_DIR = 1;
constexpr int DRIVE_REMOVABLE = 2;
constexpr int DRIVE_FIXED = 3;
constexpr int DRIVE_REMOTE = 4;
constexpr int DRIVE_CDROM = 5;

// File attributes as a directory listing reports them.
constexpr quint32 FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr quint32 FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr quint32 FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr quint32 FILE_ATTRIBUTE_NORMAL = 0x80;

} // namespace Shell

// A display name as the shell hands it over: a wide text, an offset of narrow
// text inside the item's identifier, or an inline narrow text.
struct StrRet
{
    enum Type
    {
        WSTR = 0,
        OFFSET = 1,
        CSTR = 2,
    };
    int uType = WSTR;
    QString wide;
    int offset = 0;
    QByteArray cstr;
};

struct ShellVolume
{
    // Made as {root, name, kind}; what its look found is filled in later.
    ShellVolume(QString root = QString(), QString name = QString(), int driveType = Shell::DRIVE_FIXED)
        : root(std::move(root)), name(std::move(name)), driveType(driveType)
    {
    }

    QString root;
    QString name;
    int driveType = Shell::DRIVE_FIXED;
    // What the last look at its root found: a volume whose root did not
    // answer is listed all the same, and not looked at again until the
    // next look; one whose root is no folder is no drive.
    ShellLook::RootLook look;
};

// Where the namespace's folders are. Detected from the desktop's user
// folders and the mounted file systems unless set (tests set their own).
struct ShellLayout
{
    QString desktop;
    QString documents;
    QString trash;
    // What the last look at the documents folder found, made with the
    // looks at the volumes; until one is made it counts as a folder, whose
    // own listing then tells whether it answers.
    ShellLook::RootState documentsState = ShellLook::RootState::Folder;
    QList<ShellVolume> volumes;
    QList<ShellVolume> shares;
};

// What orders an item among its siblings, taken once from its list: the
// kind of its last item, then a special folder's rank or its name.
struct ShellSortKey
{
    int depth = 0;
    int rank = 0;
    int special = 0;
    // The name in a form whose plain order is the shell's order of names,
    // which holds the name as well, when the name has one; else the name
    // and the name folded, compared the long way.
    bool collated = false;
    QString collation;
    QString name;
    QString folded;
};

// The first characters of a sort key's collation, and its depth and rank,
// worked out without the key: a level's sort mostly needs no more.
struct ShellSortHead
{
    static constexpr qsizetype kUnits = 12;
    int depth = 0;
    int rank = 0;
    char16_t units[kUnits] = {};
    qsizetype size = 0;
};

struct ShellChild;

class ShellNamespace
{
public:
    // The key of an item; two siblings' keys compare as CompareIDs compares
    // their lists, without splitting and folding them again.
    static ShellSortKey SortKeyOf(const Pidl& pidl);
    // The head of SortKeyOf(pidl)'s collation; false where that key has no
    // collation, or where only building it tells (a name not all of plain
    // letters).
    static bool SortHeadOf(const Pidl& pidl, ShellSortHead* head);
    static int CompareSortKeys(const ShellSortKey& first, const ShellSortKey& second);

    static ShellLayout Layout();
    static void SetLayout(const ShellLayout& layout);
    // Back to the detected layout.
    static void ResetLayout();
    static ShellLayout DetectLayout();
    // How the window's thread waits for the first look at the volumes,
    // wherever it asks for the layout: `wait` runs `look` and keeps the
    // windows painting meanwhile, with a Cancel that gives the look up.
    // Set from the window's thread; other threads look without it.
    using VolumesWait = std::function<void(const std::function<void()>& look)>;
    static void SetVolumesWait(VolumesWait wait);
    // Looks at the mounts again: the mount table names them (unless the
    // layout was set), and one look at each root (ShellLook) tells which
    // are folders, what a fixed drive's root holds and which do not answer.
    static void RefreshVolumes();
    // False for a volume (by its root) whose root did not answer the last
    // look, or was not looked at (its look given up).
    static bool VolumeAnswers(const QString& root);
    // What the last look at the volume at that root found (Folder for a
    // root that is no volume's).
    static ShellLook::RootState VolumeState(const QString& root);
    // Looks at the root of that volume again, alone: one its last look did
    // not come to is looked at when the user opens it.
    static void LookAgainAtVolume(const QString& root);
    // Changes whenever the folders behind the lists may have: what was
    // worked out of a list under one value holds while it stays.
    static quint64 LayoutGeneration();

    // Null when the folder cannot be located: Documents where the layout
    // names none, or where its last look found no folder there. No look at
    // the disk.
    static Pidl SpecialFolderLocation(int csidl);
    // The file-system path of an item; empty for items outside the file system.
    static QString PathFromIDList(const Pidl& pidl);
    // The absolute list of an existing file-system path; null when there is none.
    static Pidl ParseDisplayName(const QString& path);
    static QString DisplayName(const Pidl& pidl);
    // All the attributes the item has, SFGAO_HASSUBFOLDER of a file-system
    // folder only when `mask` asks for it (it costs a look into the folder);
    // 0 for an item that does not exist.
    static quint32 Attributes(const Pidl& pidl, quint32 mask);
    // The same, and what a folder holds, for a child on disk asked in a look
    // of its own (ShellLook) rather than by the calling thread; the shell's
    // own items and drives answer as Attributes does, without a look. 0
    // where it does not exist, or where `answer` says it did not answer.
    // The child's list names the kind the look found: a folder listed as a
    // file where its listing told no kind is a folder's list there.
    static quint32 LookAt(const Pidl& pidl, quint32 mask, ShellChild* child, ShellLook::Answer* answer);
    // The kind of the volume at that root, as its look found it: no look at
    // the disk.
    static int DriveType(const QString& path);
    // Directory-listing attributes of a path; 0 when it does not exist.
    static quint32 FileAttributes(const QString& path);

    // A name the user or a listing gives for an item in a folder: true unless
    // it is empty, "." or "..", or holds a path separator or a NUL.
    static bool IsPlainName(const QString& name);
    // The one-item list of a file or folder named `name`; null when the name is not plain.
    static Pidl NameItem(const QString& name, bool folder);
};

// A child of a folder as a listing finds it: its absolute list (the
// folder's and its own item), its file-system path (empty outside the file
// system) and its attributes as GetAttributesOf answers them (0 where that
// fails).
struct ShellChild
{
    Pidl absolute;
    QString path;
    // Its name in a folder on disk; empty for the shell's own items.
    QString name;
    quint32 attributes = 0;
    // For a folder (or a link to one, or a fixed drive) the listing looked
    // into: whether it holds an entry whose name has no leading dot, one
    // whose name has.
    bool contentsLooked = false;
    bool holdsShown = false;
    bool holdsHidden = false;
    // Of a folder on disk whose listing's look went silent on one entry:
    // NotAnswering for that entry, NotAsked for those after it. Either is
    // known by its listed kind alone (SFGAO_FOLDER, SFGAO_LINK), with no
    // rights and nothing of what it holds.
    ShellLook::EntryAnswer answer = ShellLook::EntryAnswer::Answered;
    // False where neither the listing told the entry's kind (some FUSE
    // volumes' do not, and a link's tells nothing of what it leads to) nor
    // a look at it came: it is then listed as a file, and may be a folder.
    bool kindKnown = true;
    // The modification time (seconds) of what a child on disk leads to,
    // where the look reached it: what the tree shows of its times, without
    // a look of the window's own.
    std::optional<qint64> modified;
};

// One folder of the namespace, bound to its absolute list.
class ShellFolder
{
public:
    explicit ShellFolder(const Pidl& absolute);
    const Pidl& Absolute() const { return m_pidl; }

    // The children as one-item lists; false when the folder cannot be
    // listed. A folder on disk is listed in a look of its own, as
    // EnumChildren lists it.
    bool EnumObjects(quint32 flags, QList<Pidl>* children, QStringList* unheld = nullptr) const;
    // The children with their paths and attributes, SFGAO_HASSUBFOLDER
    // only where `mask` asks for it: what EnumObjects, PathFromIDList and
    // GetAttributesOf answer child by child, from one pass over the folder.
    // A child on disk whose name the program cannot hold is left out of
    // either listing; `unheld`, when given, gets its path to tell the user.
    // A folder on disk, the desktop's own included, is listed in a look of
    // its own (ShellLook): one that does not answer, or that the thread's
    // wait gives up, is not listed, and `answer`, when given, says which.
    // One whose look went silent on an entry is listed (see ShellChild).
    bool EnumChildren(quint32 flags, quint32 mask, QList<ShellChild>* children, QStringList* unheld = nullptr,
                      ShellLook::Answer* answer = nullptr) const;
    // The attributes of a child (a list relative to this folder); a failure
    // for a child that does not exist.
    HRESULT GetAttributesOf(const Pidl& child, quint32* attributes) const;
    HRESULT GetDisplayNameOf(const Pidl& child, quint32 flags, StrRet* name) const;
    // The folder of a child; null when the child is not a folder.
    std::unique_ptr<ShellFolder> BindToObject(const Pidl& child) const;
    // The class identifier of the folder's kind, in braces: every folder of
    // this namespace is a plain file-system or special folder of its own.
    QString ClassId() const;
    static constexpr const char* kNamespaceFolderClass = "{B7E3A0C4-6D15-4E8B-A2F9-31C5D08E7A64}";
    // The shell's order of two lists relative to this folder: special folders
    // first, then volumes, then folders before files, names without regard to
    // case and with numbers by value. 0 only for the same item.
    int CompareIDs(const Pidl& first, const Pidl& second) const;

private:
    Pidl m_pidl;
};
