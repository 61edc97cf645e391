#pragma once
// Folder texts the vault server stores (archive, search and toolbox folders)
// are in the server's own form: a drive path ("D:\Vault") or a UNC path
// ("\\host\share\Vault"). This program runs on Linux and never turns such a
// text into a local path on a guess: a machine setting maps a server drive or
// UNC prefix to a local folder, and only texts that a mapping covers are ever
// looked at on the local disk. An unmapped text is treated as lying on a
// remote server.
//
// The mappings are the string values under ServerPathMapKeyPath() in the
// machine hive: the value name is the server prefix ("D:", "\\host\share"),
// the value the local folder it stands for.

#include <QList>
#include <QString>

#include <optional>

QString ServerPathMapKeyPath();

// Why a local path has no server form.
enum class kestServerFormRefusal
{
    None,
    // No mapping or share covers where it really ends.
    Unmapped,
    // A name below the mapped folder holds a backslash (see HasBackslashName).
    BackslashInName,
};

struct kestServerPathMapping
{
    QString ServerPrefix; // "D:" or "\\host\share", in the server's form
    QString LocalFolder;  // an absolute local folder
};

class kestServerPathMap
{
public:
    // The mappings the machine setting holds; entries with an empty or
    // relative local folder are left out.
    static QList<kestServerPathMapping> Mappings();
    static bool SetMapping(const QString& serverPrefix, const QString& localFolder);
    static bool RemoveMapping(const QString& serverPrefix);

    // The local path a server folder text stands for, or nothing when no
    // mapping covers it. Prefixes compare without regard to case, as the
    // server's file system does; the rest may not climb out of the mapped
    // folder ("..").
    static std::optional<QString> ToLocalPath(const QString& serverPath);
    // The same by the mappings given: a thread of the program's own that
    // looks at the folders takes them from the caller, read before it
    // starts, and reads no setting itself.
    static std::optional<QString> ToLocalPath(const QString& serverPath,
                                              const QList<kestServerPathMapping>& mappings);
    // The server's form of a local path below a mapped folder, or nothing when
    // the path lies outside every mapped folder or a name below the folder
    // holds a backslash; `refusal` says which.
    static std::optional<QString> ToServerPath(const QString& localPath,
                                               kestServerFormRefusal* refusal = nullptr);
    // Where a local path really ends, as the file system follows it: links
    // resolved before any ".." is taken, so a link leading out of a folder
    // is never taken back into it by the path's text. Parts that do not
    // exist yet are kept; nothing for a dangling or looping link, or for a
    // path holding a NUL. The server forms are made from this path only.
    static std::optional<QString> RealPath(const QString& localPath);
    // The folder whose name holds a backslash on a local absolute path's way,
    // as typed or, where the text has none, where its links really lead:
    // the folder to name when a choice is refused for it. Empty when none.
    static QString BackslashNamedFolderOf(const QString& localPath);

    // The network shares a mount table's text names (either of the kernel's
    // forms, see MountTable): each SMB share ("//host/share", server form
    // "\\host\share", or the folder of it that a bind or a mount of a
    // folder of the share shows) and NFS export ("host:/path",
    // "\\host\path", or the folder of it that a bind shows) with the local
    // folder it is mounted on, the longest folder first. A share that a
    // mount of any kind made after it on the same folder, or on a folder
    // above it, lies over is left out: the one on top names the files.
    // Another file system mounted inside a share is listed with an empty
    // ServerPrefix, as the files below it lie on no share; other file
    // systems are left out. An export whose path holds a backslash has no
    // server form.
    static QList<kestServerPathMapping> NetworkMounts(const QByteArray& mountTable);
    // The network shares mounted on this machine now.
    static QList<kestServerPathMapping> NetworkMounts();
    // The server's form of a local path below a mounted network share, as a
    // drive mapped to a share names its files by the share; nothing when no
    // share holds the path or a name below the share's folder holds a
    // backslash, and `refusal` says which. A caller with many paths reads the
    // mounts once.
    static std::optional<QString> MountedServerPath(const QString& localPath,
                                                    const QList<kestServerPathMapping>& mounts,
                                                    kestServerFormRefusal* refusal = nullptr);
    static std::optional<QString> MountedServerPath(const QString& localPath);
    // The machine's mount table that MountedServerPath (and every other
    // reader of it) reads: /proc/self/mountinfo unless a test names another
    // file (an empty path restores it).
    static void SetMountTablePath(const QString& path);

    // Whether a computer name the server reports is this computer: whole
    // names compared without regard to case (host names are case-blind and
    // Linux names are usually lower case).
    static bool IsThisComputer(const QString& serverComputerName);
    static QString LocalComputerName();
};
