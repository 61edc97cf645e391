#pragma once
// A folder of the test's own shown on another through a FUSE file system
// (bindfs, a pass-through): a program opening a file through the mount
// reaches it by way of a FUSE daemon, as on an ntfs-3g disk or an sshfs
// volume, while one opening the folder shown reaches it directly. The daemon
// runs as the test's child and ends with this object or, at the latest,
// with the test program, taking the mount with it.

#include "PrivateBus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

class FuseBindMount
{
public:
    // How long the daemon may take to unmount and end on a busy machine;
    // a quick one returns at once.
    static constexpr int kEndMs = 30000;

    // Empty when the folder is mounted, else why not.
    QString Start()
    {
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (bindfs.isEmpty())
            return QStringLiteral("bindfs is not installed");
        if (::access("/dev/fuse", F_OK) != 0)
            return QStringLiteral("this machine has no /dev/fuse");
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("shown")) ||
            !QDir(m_dir.path()).mkpath(QStringLiteral("mount")))
            return QStringLiteral("no temporary folder");
        // Every change of the mounts wakes a poll of the table opened before
        // it: the mount is waited for, not looked for again and again.
        const int table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (table < 0)
            return QStringLiteral("the mount table cannot be read");
        const auto closeTable = qScopeGuard([table] { ::close(table); });
        PrivateBus::EndWithThisProgram(&m_daemon);
        m_daemon.start(bindfs, {QStringLiteral("-f"), Shown(), Path()});
        m_started = true;
        if (!m_daemon.waitForStarted(-1))
            return QStringLiteral("bindfs did not start: ") + m_daemon.errorString();
        // By the system call: the C library's own is not declared for C++ in
        // every version.
        const int ended = int(::syscall(SYS_pidfd_open, pid_t(m_daemon.processId()), 0u));
        if (ended < 0 && errno != ESRCH)
            return QStringLiteral("the daemon cannot be watched");
        const auto closeEnded = qScopeGuard([ended] {
            if (ended >= 0)
                ::close(ended);
        });
        for (;;) {
            if (IsMounted())
                return QString();
            pollfd waits[] = {{table, POLLPRI, 0}, {ended, POLLIN, 0}};
            if (ended >= 0 && ::poll(waits, 2, -1) < 0 && errno != EINTR)
                return QStringLiteral("the mount cannot be waited for");
            if (ended < 0 || waits[1].revents != 0) {
                m_daemon.waitForFinished(-1);
                return QStringLiteral("bindfs could not mount a folder: ") +
                       QString::fromLocal8Bit(m_daemon.readAllStandardError()).trimmed();
            }
        }
    }

    // The folder the mount shows, reached directly.
    QString Shown() const { return m_dir.filePath(QStringLiteral("shown")); }
    // The mount.
    QString Path() const { return m_dir.filePath(QStringLiteral("mount")); }

    ~FuseBindMount()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(kEndMs))
                m_daemon.kill();
            m_daemon.waitForFinished(-1);
        }
        // A daemon killed leaves its mount behind, cut off.
        if (m_started)
            ::umount2(QFile::encodeName(Path()).constData(), MNT_DETACH);
    }

private:
    bool IsMounted() const
    {
        struct statfs status = {};
        return ::statfs(QFile::encodeName(Path()).constData(), &status) == 0 &&
               status.f_type == FUSE_SUPER_MAGIC;
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    bool m_started = false;
};
