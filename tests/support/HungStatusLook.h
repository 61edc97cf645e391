#pragma once
// A volume that does not answer, as the start-up's look at the kept copies
// sees it: while the object lives, a look at the path given or at anything
// under it never returns (the looking process waits for ever, as one stuck
// in a file system whose server is down), and every other look is the
// system's.
// Nothing lets the look go: the start leaves it behind, killed.

#include "platform/KeptCopyRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class HungStatusLook
{
public:
    explicit HungStatusLook(const QString& path)
    {
        KeptCopyRecord::SetStatusLook([hung = QFile::encodeName(path)](const QByteArray& named,
                                                                       struct stat& status,
                                                                       KeptCopyRecord::VolumeSeen& volume,
                                                                       bool follow) {
            if (named == hung || named.startsWith(hung + '/')) {
                for (;;)
                    ::pause();
            }
            return KeptCopyRecord::SystemStatus(named, status, volume, follow);
        });
        // Any bound is enough: the start is only to return.
        KeptCopyRecord::SetLookBound(1);
    }
    ~HungStatusLook()
    {
        AwaitLooksLeftBehind();
        KeptCopyRecord::SetStatusLook({});
        KeptCopyRecord::SetLookBound(KeptCopyRecord::kLookBoundMs);
    }
    HungStatusLook(const HungStatusLook&) = delete;
    HungStatusLook& operator=(const HungStatusLook&) = delete;

    // Waits until the looks left behind have ended. A looking process is
    // a fork of the program: until the system ends it, killed, it holds
    // what the program held as it began, the locks on the notes with them,
    // and a start meanwhile takes the notes for writes going on.
    static void AwaitLooksLeftBehind()
    {
        const QString folder = KeptCopyRecord::StateFolder();
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            const int fd = ::open(QFile::encodeName(folder + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            ::close(fd);
        }
    }
};
