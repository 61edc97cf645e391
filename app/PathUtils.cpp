/*
 * Helpers that answer path questions, name the program's folders and set window opacity, mostly on
 * top of QFileInfo and QDir. FolderExists and PathExists share one lookup that drops a single
 * trailing separator and expands wildcards in the last part; the folder getters build on
 * GetTempFolder and CollapsePathSeparators. IsFolderWritable, CanCreateFileInFolder and
 * MakePrivateFolder test a folder by creating something in it, and the transparency helpers map a
 * 0 to 255 alpha onto window opacity.
 */
#include "app/PathUtils.h"

#include "platform/CodePage.h"
#include "platform/DesktopKeyFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

bool isWebAddress(const QString& path)
{
    // Only the first four letters are compared, so "https:" and "HTTP" pass, and so does any name
    // starting with them, such as "httpd".
    return path.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

QString withoutOneTrailingSeparator(QString path)
{
    // A lone separator is kept, and only one is removed: "a//" becomes "a/".
    if (path.size() > 1 && isSeparator(path.back()))
        path.chop(1);
    return path;
}

// The entries a path names: the path itself, or the matches of wildcards
// in its last part.
QFileInfoList entriesNamed(const QString& path)
{
    const QString name = FileNameFromPath(path);
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        const QFileInfo info(path);
        // A dangling link still counts, since exists() follows links and isSymLink() does not.
        return info.exists() || info.isSymLink() ? QFileInfoList{info} : QFileInfoList{};
    }
    const qsizetype cut = lastSeparator(path);
    // The parent keeps its separator; with none the current folder is searched, so "*.txt" lists
    // the working folder's text files.
    const QDir parent(cut < 0 ? QStringLiteral(".") : path.left(cut + 1));
    return parent.entryInfoList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

bool FolderExists(const QString& path)
{
    if (isWebAddress(path))
        return true;
    // A drive "C:" or "C:\" is accepted without a lookup; "C:/" is not matched here and goes to
    // the file system.
    if ((path.size() == 2 || (path.size() == 3 && path[2] == QLatin1Char('\\'))) && path[0].isLetter() &&
        path[1] == QLatin1Char(':'))
        return true;
    if (path.isEmpty())
        return false;
    // With wildcards any matching directory is enough: "proj*" is true if one entry starting with
    // "proj" is a folder.
    for (const QFileInfo& entry : entriesNamed(withoutOneTrailingSeparator(path)))
        if (entry.isDir())
            return true;
    return false;
}

bool PathExists(const QString& path)
{
    if (isWebAddress(path))
        return true;
    if (path.isEmpty())
        return false;
    return !entriesNamed(withoutOneTrailingSeparator(path)).isEmpty();
}

void CollapsePathSeparators(QString& path)
{
    if (path.size() < 2)
        return;
    // A UNC name keeps its two leading backslashes.
    const qsizetype keep = path.startsWith(QLatin1String("\\\\")) ? 2 : 1;
    QString out = path.left(keep);
    for (qsizetype i = keep; i < path.size(); ++i) {
        // The character right after the kept prefix is never dropped: "a//b" gives "a/b", but
        // "//x" stays as it is and "\\\x" keeps all three backslashes.
        if (isSeparator(path[i]) && i - 1 >= keep && isSeparator(path[i - 1]))
            continue;
        out.append(path[i]);
    }
    path = out;
}

bool GetTempFolder(QString& folder)
{
    folder = QDir::tempPath();
    if (!folder.isEmpty() && !isSeparator(folder.back()))
        folder.append(QLatin1Char('/'));
    return FolderExists(folder);
}

namespace {
bool tempBelow(QString& folder, const char* name)
{
    QString temp;
    if (!GetTempFolder(temp) || temp.isEmpty())
        return false;
    // The temporary folder already ends in a separator, so the name joins directly; collapsing
    // removes any doubled one.
    folder = temp + QLatin1String(name);
    CollapsePathSeparators(folder);
    return true;
}
} // namespace

bool GetDefaultBulkCheckInReportsFolder(QString& folder)
{
    // Reports are the lasting record of a run: the temporary folder is
    // emptied by a restart, the user's data folder is not.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty())
        return false;
    folder = data + QStringLiteral("/BulkCheckInReports");
    CollapsePathSeparators(folder);
    return true;
}

bool GetTempViewFilesFolder(QString& folder)
{
    return tempBelow(folder, "TempViewFiles");
}

HRESULT ResolveShortcut(const QString& shortcut, QString& target)
{
    const QFileInfo info(shortcut);
    if (info.isSymLink()) {
        target = info.symLinkTarget();
        return target.isEmpty() ? E_FAIL : S_OK;
    }
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0 && info.isFile()) {
        // Read as the desktop reads its entries, not as settings: a "," or
        // a quote in the address is part of it.
        const DesktopKeyFile::Group entry =
            DesktopKeyFile::Read(shortcut).value(QStringLiteral("Desktop Entry"));
        const QString url = DesktopKeyFile::Value(entry.value(QStringLiteral("URL")));
        if (DesktopKeyFile::Value(entry.value(QStringLiteral("Type"))) == QLatin1String("Link") &&
            !url.isEmpty()) {
            target = url.startsWith(QLatin1String("file://")) ? QUrl(url).toLocalFile() : url;
            return target.isEmpty() ? E_FAIL : S_OK;
        }
    }
    // Any other regular file gives E_FAIL whatever its extension.
    return E_FAIL;
}

void PumpWaitingMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString RemoveLastPathComponent(const QString& path)
{
    QString text = path;
    // Backslashes only: "C:\x\y\" gives "C:\x", a path without one comes back whole, and forward
    // slashes are not split on.
    if (text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    const qsizetype cut = text.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? text : text.left(cut);
}

bool IsShortcutExtension(const QString& path)
{
    const QString ext = ExtensionFromPath(path).toLower();
    return ext == QLatin1String("lnk") || ext == QLatin1String("url") || ext == QLatin1String("xnk");
}

QString UiUtil::GetDocumentTypeName(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Tavrin Toolbox Part");
    case 2: return QStringLiteral("Standard Library Document");
    case 3: return QStringLiteral("Tavrin Internal Part");
    default: return QStringLiteral("Tavrin Part Document");
    }
}

bool IsInTempFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString temp = qEnvironmentVariable("TEMP");
    if (temp.isEmpty())
        temp = qEnvironmentVariable("TMP");
    if (temp.isEmpty())
        return false;
    // A plain case-insensitive substring test: the temporary folder may appear anywhere in the
    // path, and TEMP is preferred over TMP.
    return path.toLower().contains(temp.toLower());
}

void DeleteFolderTree(const QString& folder)
{
    const QFileInfo info(folder);
    // The same test meets every subfolder on recursion, so a hidden subfolder survives and its
    // parent's rmdir then fails because it is not empty.
    if (!info.isDir() || info.isSymLink() || info.isHidden())
        return;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link is removed as a file: what it points to stays.
        if (entry.isDir() && !entry.isSymLink())
            DeleteFolderTree(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    dir.rmdir(folder);
}

bool IsFolderWritable(const QString& folder)
{
    if (!FolderExists(folder))
        return false;
    QString probe = folder;
    if (!isSeparator(probe.back()))
        probe.append(QLatin1Char('/'));
    probe.append(QLatin1String("@#$.$#@"));
    QFile file(probe);
    // NewOnly refuses an existing file, so a leftover probe of this name also gives false; the
    // probe is removed after closing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    file.remove();
    return true;
}

bool CanCreateFileInFolder(const QString& folder)
{
    QString path = folder;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(path);
    if (!info.exists() || !info.isWritable())
        return false;
    // QTemporaryFile removes its file when destroyed, so the probe leaves nothing behind.
    QTemporaryFile probe(path + QStringLiteral("/tempXXXXXX"));
    return probe.open();
}

QString ExtensionAfterLastDot(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot + 1);
}

QString TextBeforeLastDot(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 gives empty text, so ".cfg" has no base while "a.b.c" gives "a.b".
    return dot <= 0 ? QString() : text.left(dot);
}

bool GetClientModulePath(QString& path)
{
    path = QCoreApplication::applicationFilePath();
    return !path.isEmpty();
}

bool ToNarrowText(const QString& text, QByteArray& narrow)
{
    if (text.isEmpty())
        return false;
    narrow = AnsiCodePage::fromUnicode(text);
    // The terminator is part of the array, so its size counts it and constData() is a C string.
    narrow.append('\0');
    return true;
}

bool SetLayeredStyle(QWidget* window, bool layered)
{
    if (!window)
        return false;
    // Turning the style on changes nothing; only turning it off restores full opacity.
    if (!layered)
        window->setWindowOpacity(1.0);
    return true;
}

void SetWindowAlpha(QWidget* window, int alpha)
{
    if (window)
        window->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

void SetWindowTransparency(QWidget* window, int alpha)
{
    if (alpha >= 255)
        SetLayeredStyle(window, false);
    else
        SetWindowAlpha(window, std::max(alpha, 0));
}

bool MakePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // An existing path is accepted here and judged by lstat below; the umask can only narrow the
    // 0700 mode.
    if (path.isEmpty() || (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST))
        return false;
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    // lstat does not follow a link, so a link to a folder fails S_ISDIR; the owner must be the
    // effective user and no group or other write bit may be set.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
