#include "operations/kestBulkAddWalk.h"

#include "operations/kestBulkLoad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Why a link among the files leads to no file, 0 for anything else. Asked
// before its mode bits: a link to nothing has none, and would pass for a
// read-only file.
int brokenLinkReason(const QFileInfo& entry)
{
    if (!entry.isSymLink() || entry.exists())
        return 0;
    struct stat status = {};
    if (::stat(QFile::encodeName(entry.filePath()).constData(), &status) == 0)
        return 0;
    if (errno == ELOOP)
        return SkipLinkLoop;
    return errno == ENOENT || errno == ENOTDIR ? SkipDanglingLink : 0;
}

bool isFileKind(kestBulkAddWalk::Kind kind)
{
    return kind != kestBulkAddWalk::Kind::Folder && kind != kestBulkAddWalk::Kind::HiddenFolder &&
           kind != kestBulkAddWalk::Kind::ReadOnlyFolder;
}

} // namespace

kestBulkAddWalk::Chosen kestBulkAddWalk::LookAtChosen(const QString& selected)
{
    Chosen chosen;
    // Before the look for it: a path whose name was lost in text names
    // another file, or none, and "not found" would not say why.
    chosen.held = SystemFileName::PathIsHeld(selected);
    if (!chosen.held)
        return chosen;
    const QFileInfo info(selected);
    chosen.exists = info.exists();
    if (!chosen.exists)
        return chosen;
    chosen.path = QDir::cleanPath(info.absoluteFilePath());
    chosen.isFolder = info.isDir();
    chosen.hidden = info.fileName().startsWith(QLatin1Char('.'));
    chosen.readOnly = kestBulkLoad::IsReadOnly(info);
    if (!chosen.isFolder)
        chosen.real = info.canonicalFilePath();
    if (chosen.hidden || chosen.readOnly)
        chosen.volumeRoot =
            chosen.path == QDir::rootPath() || QStorageInfo(chosen.path).rootPath() == chosen.path;
    return chosen;
}

QString kestBulkAddWalk::PathIn(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

kestBulkAddWalk kestBulkAddWalk::Walk(const QString& root)
{
    kestBulkAddWalk found;
    QSet<QString> entered;
    found.walk(root, entered);
    return found;
}

int kestBulkAddWalk::walk(const QString& folder, QSet<QString>& entered)
{
    const int index = int(m_folders.size());
    m_folders.push_back(Folder{folder, false, {}, {}});
    // Each real folder once: a link back to a folder above would otherwise
    // be followed for ever.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || entered.contains(real))
        return index;
    entered.insert(real);
    Folder here{folder, true, SystemFileName::UnheldEntries(folder), {}};
    // Entries whose names the program cannot hold: their paths in text name
    // other files, or none, so neither they nor anything below them is
    // added under a name that is not their own.
    for (const SystemFileName::UnheldEntry& unheld : std::as_const(here.unheld))
        m_files += unheld.isFolder ? 0 : 1;
    const QFileInfoList listed = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : listed) {
        // A twin in text of a name told above is not surely this file's own.
        if (SystemFileName::IsUnheldIn(folder, info.fileName()))
            continue;
        Entry entry{PathIn(folder, info.fileName()), QString(), Kind::File, 0, -1};
        const bool isFolder = info.isDir();
        if (info.fileName().startsWith(QLatin1Char('.')))
            entry.kind = isFolder ? Kind::HiddenFolder : Kind::HiddenFile;
        else if ((entry.linkReason = brokenLinkReason(info)) != 0)
            entry.kind = Kind::BrokenLink;
        else if (kestBulkLoad::IsReadOnly(info))
            entry.kind = isFolder ? Kind::ReadOnlyFolder : Kind::ReadOnlyFile;
        else if (isFolder)
            entry.kind = Kind::Folder;
        // A look per file to follow its path would cost as much as the walk:
        // the folder's own real path serves all but a link.
        if (entry.kind == Kind::File)
            entry.real = info.isSymLink() ? info.canonicalFilePath() : PathIn(real, info.fileName());
        if (isFileKind(entry.kind))
            ++m_files;
        else if (entry.kind == Kind::Folder)
            entry.folder = walk(entry.path, entered);
        here.entries.append(entry);
    }
    m_folders[size_t(index)] = std::move(here);
    return index;
}
