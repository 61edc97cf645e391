#pragma once
// Files and folders named by raw bytes, as the system takes them: names that
// are no UTF-8 text, which no path in text can reach. A temporary folder
// cannot remove such entries itself (it lists them in text), so a test
// removes its raw tree before the folder goes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes an empty file, or a folder, named `name` in `folder`.
inline void MakeRawEntry(const QString& folder, const QByteArray& name, bool isFolder)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    if (isFolder) {
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0) << path.toStdString();
        return;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.toStdString();
    ::close(fd);
}

// Removes everything below `folder` by the names the system keeps.
inline void RemoveRawTree(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat status = {};
        if (::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
            RemoveRawTree(path);
            ::rmdir(path.constData());
        } else {
            ::unlink(path.constData());
        }
    }
    ::closedir(dir);
}
