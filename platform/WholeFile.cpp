#include "platform/WholeFile.h"

#include "platform/UserFileReplacement.h"

#include <QFileDevice>

#include <cerrno>

#include <unistd.h>

bool WriteWhole(QFileDevice& device, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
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
