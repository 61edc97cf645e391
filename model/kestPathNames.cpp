/*
 * Splits a path into its name, title, folder and extension at the last "\" or "/", and finds local
 * path names that hold a backslash; every helper works on the string alone.
 */
#include "model/kestPathNames.h"

#include <algorithm>

namespace {

qsizetype lastSeparator(const QString& path)
{
    // The later separator wins, and -1 means neither occurs, so callers' +1 takes the whole
    // string: in "a/b\c.x" the "\" at 3 beats the "/" at 1 and the name is "c.x".
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

} // namespace

QString FileNameFromPath(const QString& path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString FileTitleFromPath(const QString& path)
{
    const QString name = FileNameFromPath(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts, so "x.tar.gz" has the title "x.tar"; a name without a dot is its
    // own title.
    return dot < 0 ? name : name.left(dot);
}

QString FolderFromPath(const QString& path)
{
    const qsizetype cut = lastSeparator(path);
    return cut < 0 ? QString() : path.left(cut);
}

QString ExtensionFromPath(const QString& path)
{
    const QString name = FileNameFromPath(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool HasBackslashName(const QString& localPath)
{
    return localPath.contains(QLatin1Char('\\'));
}

QString BackslashNamedFolder(const QString& localPath)
{
    const qsizetype backslash = localPath.indexOf(QLatin1Char('\\'));
    if (backslash < 0)
        return QString();
    // Searching from the backslash finds the "/" that ends the name holding it: "dir/a\b/c.x"
    // gives "dir/a\b", and with no "/" after it the whole path is returned.
    const qsizetype end = localPath.indexOf(QLatin1Char('/'), backslash);
    return end < 0 ? localPath : localPath.left(end);
}
