#pragma once
// A temporary folder, removed with the object, that another user can enter:
// for the tests that act as another user (only a privileged test can) and
// make that user's files or folders in it. The run's temporary folder may
// be its owner's alone (a TMPDIR of mode 0700, where another user cannot
// even pass through); then the folder is made in the system's shared
// temporary folder instead. Every other test keeps to the run's own.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

class ReachableTempDir : public QTemporaryDir
{
public:
    ReachableTempDir() : QTemporaryDir(Base() + QStringLiteral("/kest-reachable-XXXXXX"))
    {
        if (isValid())
            ::chmod(QFile::encodeName(path()).constData(), 0755);
    }

    // Where such folders are made: the run's temporary folder where others
    // may pass through it (or where nobody acts as another user), else the
    // test script's shared folder or the first shared one they may.
    static QString Base()
    {
        const QString own = QDir::tempPath();
        if (::geteuid() != 0 || OthersMayEnter(own))
            return own;
        // The test script's own shared folder, removed with its run, so a
        // test stopped half-way leaves nothing behind.
        const QString run = qEnvironmentVariable("KEST_TEST_SHARED_TMPDIR");
        if (!run.isEmpty() && OthersMayEnter(run))
            return run;
        for (const QString& shared : {QStringLiteral("/tmp"), QStringLiteral("/var/tmp")})
            if (OthersMayEnter(shared) && ::access(QFile::encodeName(shared).constData(), W_OK | X_OK) == 0)
                return shared;
        return own;
    }

private:
    // Whether a user who is neither its owner nor of its group may pass
    // through the folder and every folder above it.
    static bool OthersMayEnter(const QString& folder)
    {
        QString path = QDir(folder).canonicalPath();
        if (path.isEmpty())
            return false;
        for (;;) {
            struct stat st = {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
                return false;
            if (path == QLatin1String("/"))
                return true;
            path = QDir::cleanPath(path + QStringLiteral("/.."));
        }
    }
};
