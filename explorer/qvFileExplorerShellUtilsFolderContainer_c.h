#pragma once
// A snapshot of one folder level, as far down as a scan went: each child
// under its name, with what the tree needs to show it. A refresh compares a
// level with its scanned children directly and hands each kept item an
// entry of this kind to be brought up to date from.

#include "platform/ItemIdList.h"

#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

class qvFileExplorerShellUtilsFolderContainer_c;

// A name's hash for a snapshot, with the process's own seed: the names of
// a shared folder are chosen by whoever writes there, and must not be able
// to make a refresh slow by all hashing alike. A name of fewer than eight
// characters is hashed as a zero-filled block of eight: Qt's hash of so
// short a text takes a slow road on some processors, and many names are
// that short.
struct qvSnapshotKeyHash
{
    size_t operator()(const QString& key) const noexcept
    {
        const size_t seed = QHashSeed::globalSeed();
        if (key.size() >= 8)
            return qHash(key, seed);
        char16_t block[8] = {};
        std::transform(key.cbegin(), key.cend(), block, [](QChar c) { return c.unicode(); });
        return qHashBits(block, sizeof(block), seed ^ size_t(key.size()));
    }
};

// Children by name. The names keep their case: the file system holds "Part"
// and "part" as two files, and one key for both would drop one of them from
// the tree at every refresh. Hashed: the tree is sorted by its own order,
// not by this one.
using qvFolderSnapshot =
    std::unordered_map<QString, std::unique_ptr<qvFileExplorerShellUtilsFolderContainer_c>,
                       qvSnapshotKeyHash>;

class qvFileExplorerShellUtilsFolderContainer_c
{
public:
    qvFileExplorerShellUtilsFolderContainer_c(int hasChildren, quint32 attributes, const Pidl& pidl,
                                              const QString& path);
    virtual ~qvFileExplorerShellUtilsFolderContainer_c() = default;

    bool HasPath() const { return !m_path.isEmpty(); }

    // The child's own children, when they were scanned and there are any.
    std::unique_ptr<qvFolderSnapshot> m_children;
    Pidl m_pidl;
    QString m_path;
    int m_hasChildren = 0;
    quint32 m_attributes = 0;
    // The kind of drive of a child of Computer, else -1.
    int m_driveType = -1;
    // A fixed image for the child, -1 for none.
    int m_image = -1;
    // A child on disk listed by a look: its modification time as the look
    // found it (see ShellChild).
    bool m_listed = false;
    std::optional<qint64> m_modified;
};
