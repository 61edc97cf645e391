/*
 * Tells whether a file name the system holds as bytes survives being turned into the program's
 * text and back, and finds the names that do not. CanHold is that round-trip test. UnheldEntries
 * applies it to a folder's raw listing. IsUnheldIn and PathIsHeld read that listing only when the
 * text holds the replacement character. TellRefused turns the refused paths into one message.
 */
#include "platform/SystemFileName.h"

#include "platform/MessageBox.h"

#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace SystemFileName {

bool CanHold(QByteArrayView raw)
{
    // Plain letters are the same bytes in every reading: most names are.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return uchar(c) < 0x80; }))
        return true;
    const QByteArray bytes = raw.toByteArray();
    // A byte such as a lone 0xFF decodes to the replacement character, which encodes to different
    // bytes, so the comparison fails.
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

QList<UnheldEntry> UnheldEntries(const QString& folder)
{
    QList<UnheldEntry> unheld;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return unheld;
    while (const dirent* entry = ::readdir(dir)) {
        if (CanHold(entry->d_name))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // A link must be followed, and DT_UNKNOWN gives no type. fstatat without flags follows
        // links, so a link to a folder counts as a folder. A failed stat counts as not a folder.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status = {};
            isFolder = ::fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
        unheld.append({QFile::decodeName(entry->d_name), isFolder});
    }
    ::closedir(dir);
    // readdir gives no order, so the list is sorted by the decoded names.
    std::sort(unheld.begin(), unheld.end(),
              [](const UnheldEntry& a, const UnheldEntry& b) { return a.name < b.name; });
    return unheld;
}

bool IsUnheldIn(const QString& folder, const QString& name)
{
    if (!name.contains(QChar::ReplacementCharacter))
        return false;
    const QList<UnheldEntry> unheld = UnheldEntries(folder);
    return std::any_of(unheld.begin(), unheld.end(),
                       [&name](const UnheldEntry& entry) { return entry.name == name; });
}

bool PathIsHeld(const QString& path)
{
    if (!path.contains(QChar::ReplacementCharacter))
        return true;
    const QStringList parts = path.split(QLatin1Char('/'));
    // A relative path is walked from the current folder ".".
    QString folder = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : parts) {
        // A leading slash or a doubled slash gives empty parts, which name no entry.
        if (part.isEmpty())
            continue;
        if (IsUnheldIn(folder, part))
            return false;
        // Building on "/" adds no second slash: "/" and "home" give "/home", then "/home/x".
        folder = folder.endsWith(QLatin1Char('/')) ? folder + part : folder + QLatin1Char('/') + part;
    }
    return true;
}

QString RefusalText(const QString& path)
{
    return QStringLiteral(
               "\"%1\": its name is not valid UTF-8 text, so this program cannot name it; rename it "
               "to work on it.")
        .arg(path);
}

void TellRefused(void* owner, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList lines;
    for (const QString& path : paths)
        lines << RefusalText(path);
    MessageBox(owner, lines.join(QLatin1Char('\n')), AfxGetAppName(), MB_OK | MB_ICONSTOP);
}

} // namespace SystemFileName
