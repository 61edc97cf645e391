/*
 * Writes a byte array whole, either to a Qt device or to a raw descriptor, and builds two saves on
 * the descriptor loop. SaveWholeFile writes into the temporary descriptor that UserFileReplacement
 * opens and commits it only after every byte is in. SaveOwnFile makes its own hidden temporary
 * beside the target, gives it the old file's mode, syncs it, renames it over the target and then
 * syncs the folder. Both turn an errno into text through qt_error_string.
 */
#include "platform/WholeFile.h"

#include "platform/UserFileReplacement.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteWhole(QFileDevice& device, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        // A write that takes nothing would otherwise loop forever, so zero ends the loop as a
        // failure, the same as -1 does.
        if (written <= 0)
            return false;
        done += written;
    }
    // A buffered tail is written only now, and may fall short here too.
    return device.flush();
}

bool WriteWhole(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        // A signal that arrives before any byte is written leaves nothing done, so the same write
        // is simply retried.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    UserFileReplacement file(path);
    const int fd = file.OpenTemporary();
    bool saved = false;
    int writeError = 0;
    if (fd >= 0) {
        // Cleared so that a short write which sets no errno can be told apart; it is then reported
        // as ENOSPC.
        errno = 0;
        if (WriteWhole(fd, bytes.constData(), bytes.size()))
            saved = file.Commit();
        else
            writeError = errno != 0 ? errno : ENOSPC;
    }
    if (!saved && error)
        *error = writeError != 0 ? qt_error_string(writeError) : file.ErrorString();
    return saved;
}

bool SaveOwnFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto failed = [error](int reason) {
        if (error)
            *error = qt_error_string(reason);
        return false;
    };
    // Through a link, the file it names is written and the link stays.
    const QFileInfo named(path);
    // For a dangling link the canonical path is empty, so the link's own absolute path is used.
    const QString real = named.isSymLink() && !named.canonicalFilePath().isEmpty() ? named.canonicalFilePath()
                                                                                   : named.absoluteFilePath();
    const QFileInfo target(real);
    const QByteArray folderName = QFile::encodeName(target.absolutePath());
    const QByteArray targetName = QFile::encodeName(real);
    struct stat existing = {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    QByteArray temporary;
    int fd = -1;
    // Each try adds a random hex suffix, as in "/dir/.name.3fa9c1". Only EEXIST leads to another
    // try, and 16 taken names in a row end the save with EEXIST.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folderName + "/." + QFile::encodeName(target.fileName()) + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(errno);
    }
    if (fd < 0)
        return failed(EEXIST);
    // The new file keeps the old one's rights.
    errno = 0;
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    const bool written = (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0) &&
                         WriteWhole(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    const int writeError = errno != 0 ? errno : EIO;
    // A close that fails after good writes may have lost data, so the temporary file is removed.
    if (::close(fd) != 0 && written) {
        const int closeError = errno;
        ::unlink(temporary.constData());
        return failed(closeError);
    }
    if (!written) {
        ::unlink(temporary.constData());
        return failed(writeError);
    }
    // The rename stays inside one folder, so it replaces the target in one step.
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        return failed(renameError);
    }
    // The rename is on the disk once the folder is: a power cut after this
    // answer leaves the new file.
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or synced, the save still returns true.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
