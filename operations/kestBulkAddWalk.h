#pragma once
// What the bulk load's Add finds on the disk before it adds anything: the
// path the user chose and, for a folder, the whole tree below it, found in
// one go by a thread of its own. A volume that does not answer then holds
// that thread, not the window, which waits with its Cancel; the Add decides
// from what was found and does not look again.
//
// Made on any thread: it holds nothing but what it found.

#include "platform/SystemFileName.h"

#include <QList>
#include <QSet>
#include <QString>

#include <vector>

class kestBulkAddWalk
{
public:
    // The path the user chose.
    struct Chosen
    {
        // False when a part of the path stands for an entry whose name the
        // program cannot hold: nothing else was looked at.
        bool held = false;
        bool exists = false;
        bool isFolder = false;
        bool hidden = false;
        bool readOnly = false;
        // Looked at only where it is hidden or read-only: the root of its
        // volume, which the Add takes all the same.
        bool volumeRoot = false;
        // Absolute and clean.
        QString path;
        // Of a file, where it really is, its links followed: the Add knows
        // a file it listed before by it without looking again.
        QString real;
    };
    static Chosen LookAtChosen(const QString& selected);

    // How the Add takes an entry of a folder.
    enum class Kind
    {
        File,
        Folder,
        HiddenFile,
        HiddenFolder,
        ReadOnlyFile,
        ReadOnlyFolder,
        // A link that leads to no file: see linkReason.
        BrokenLink,
    };
    struct Entry
    {
        QString path;
        // Of a File, where it really is, as Chosen::real.
        QString real;
        Kind kind = Kind::File;
        // The skip reason of a BrokenLink.
        int linkReason = 0;
        // Of a Folder, the index of its own record.
        int folder = -1;
    };
    struct Folder
    {
        QString path;
        // False for a folder that is gone, or was reached before by another
        // way (a link back up): it is not gone into again.
        bool entered = false;
        // The entries whose names the program cannot hold, and the others
        // in order of their names.
        QList<SystemFileName::UnheldEntry> unheld;
        QList<Entry> entries;
    };

    // The tree below `root`, the folders it enters and their entries, in the
    // order the Add goes through them; root is folder 0.
    static kestBulkAddWalk Walk(const QString& root);
    const Folder& FolderAt(int index) const { return m_folders.at(size_t(index)); }
    // The path of the entry `name` of `folder`.
    static QString PathIn(const QString& folder, const QString& name);
    // The files the Add looks at: every entry it enters that is no folder.
    int Files() const { return m_files; }

private:
    int walk(const QString& folder, QSet<QString>& entered);

    std::vector<Folder> m_folders;
    int m_files = 0;
};
