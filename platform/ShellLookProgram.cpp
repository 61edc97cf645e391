/*
 * Finds, once per process, the helper program that looks at the disk, and decides whether it may
 * be run. findLooker takes the path UseLooker set, or else the fixed file name beside the running
 * executable. It resolves that path's links with realpath and checks the resolved file with
 * whyNotRun. looker keeps the result in a function-local static and logs any refusal once, so
 * UseLooker only counts if it is called before the first LookerPath, LookerRefusal or LookerToRun.
 */
#include "platform/ShellLookProgram.h"

#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ShellLook {

namespace {

constexpr const char* kLookerFileName = "kestBrenlowLook";

// Read only by the first findLooker call; a later UseLooker changes nothing.
QByteArray g_namedLooker;

// After findLooker, exactly one of toRun and refusal is non-empty; lookedAt is the path before
// links are resolved.
struct FoundLooker
{
    QByteArray lookedAt;
    QByteArray toRun;
    QString refusal;
};

// Anyone but root and this user could put another program in its place.
bool othersMayChange(const struct stat& status)
{
    return (status.st_uid != 0 && status.st_uid != ::geteuid()) ||
           (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why the file at `real` (a path without links) may not be run; empty
// where it may.
QString whyNotRun(const QByteArray& real)
{
    struct stat file = {};
    if (::stat(real.constData(), &file) != 0)
        return QStringLiteral("cannot be looked at (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(file.st_mode))
        return QStringLiteral("is not a regular file");
    if (file.st_uid != 0 && file.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    if (othersMayChange(file))
        return QStringLiteral("may be changed by other users");
    struct stat folder = {};
    // The containing folder: "/opt/app/look" gives "/opt/app", and "/look", whose slash is at 0,
    // gives "/" through the max with 1.
    const QByteArray folderPath = real.left(std::max<qsizetype>(real.lastIndexOf('/'), 1));
    if (::stat(folderPath.constData(), &folder) != 0 || othersMayChange(folder))
        return QStringLiteral("lies in a folder other users may change");
    if (::access(real.constData(), X_OK) != 0)
        return QStringLiteral("may not be run by this user");
    return QString();
}

FoundLooker findLooker()
{
    FoundLooker found;
    const auto refuse = [&found](const QString& why) {
        found.refusal = QStringLiteral("The program that looks at the disk, %1, %2.")
                            .arg(QFile::decodeName(found.lookedAt), why);
    };
    if (!g_namedLooker.isEmpty()) {
        found.lookedAt = g_namedLooker;
    } else {
        char self[PATH_MAX + 1];
        // readlink writes no terminating NUL, so the returned size bounds the copy; a size of zero
        // or less means the folder is unknown.
        const ssize_t size = ::readlink("/proc/self/exe", self, PATH_MAX);
        if (size <= 0) {
            found.lookedAt = kLookerFileName;
            refuse(QStringLiteral("cannot be found: this program cannot tell its own folder"));
            return found;
        }
        found.lookedAt = QByteArray(self, size);
        // Keeps the trailing slash, so "/opt/app/bin" becomes "/opt/app/" before the file name is
        // appended.
        found.lookedAt.truncate(found.lookedAt.lastIndexOf('/') + 1);
        found.lookedAt += kLookerFileName;
    }
    // What is run is the file the checks saw: a link beside the program is
    // followed here, once.
    char real[PATH_MAX + 1];
    if (!::realpath(found.lookedAt.constData(), real)) {
        const int error = errno;
        refuse(
            error == ENOENT
                ? QStringLiteral("is not there")
                : QStringLiteral("cannot be reached (%1)").arg(QString::fromLocal8Bit(std::strerror(error))));
        return found;
    }
    const QByteArray resolved(real);
    QString why = whyNotRun(resolved);
    if (!why.isEmpty()) {
        // A differing resolved path means a link was followed, and the message names its target.
        if (resolved != found.lookedAt)
            why = QStringLiteral("a link to %1, which %2").arg(QFile::decodeName(resolved), why);
        refuse(why);
        return found;
    }
    found.toRun = resolved;
    return found;
}

const FoundLooker& looker()
{
    // A function-local static is initialised once, even with several threads calling in.
    static const FoundLooker found = [] {
        FoundLooker first = findLooker();
        if (!first.refusal.isEmpty())
            qCritical().noquote() << first.refusal
                                  << QStringLiteral("The local file tree cannot list folders or volumes.");
        return first;
    }();
    return found;
}

} // namespace

QString LookerPath()
{
    return QFile::decodeName(looker().lookedAt);
}

QString LookerRefusal()
{
    return looker().refusal;
}

const QByteArray& LookerToRun()
{
    return looker().toRun;
}

void UseLooker(const QByteArray& path)
{
    g_namedLooker = path;
}

} // namespace ShellLook
