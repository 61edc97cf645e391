#include "platform/WholeFile.h"

#include "platform/UserFile.h"

#include <QSaveFile>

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
    const QString target = UserFileWriteTarget(path);
    if (target.isEmpty()) {
        if (error)
            *error = errno == ELOOP ? QStringLiteral("The links of \"%1\" lead round in a loop.").arg(path)
                                    : QStringLiteral("The file that the link \"%1\" names is gone.").arg(path);
        return false;
    }
    QSaveFile file(target);
    if (file.open(QIODevice::WriteOnly) && WriteWhole(file, bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}
