#pragma once
// A fuzz input put in a file, for readers that only open paths: a file of
// the temporary folder named after the target and the process, so runs side
// by side never share one.

#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

inline QString FuzzInputPath(const char* target, const char* suffix)
{
    return QDir::temp().filePath(
        QStringLiteral("%1_%2.%3").arg(QLatin1String(target)).arg(getpid()).arg(QLatin1String(suffix)));
}

inline bool WriteFuzzInput(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}
