#pragma once
// Points this user's state folder (where the writers note every copy they
// keep for the user, and keep the old content of a file whose folder they
// may not write) at a folder of the test's for the life of the object, so a
// test never reads or leaves notes in the real one. The folder is this
// user's alone, as the writers demand; a test acting as another user takes
// that user's own folders beside it (ForUser, OwnFoldersOf), as that user's
// program would.
// Every test program makes one for its whole run (TestMain), and a test may
// make its own within it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "ReachableTempDir.h"

#include <sys/stat.h>
#include <unistd.h>

class TempStateFolder
{
public:
    TempStateFolder()
        : m_set(qEnvironmentVariableIsSet(kVariable)), m_previous(qgetenv(kVariable)),
          m_path(m_dir.path() + QStringLiteral("/state"))
    {
        ::mkdir(QFile::encodeName(m_path).constData(), 0700);
        qputenv(kVariable, QFile::encodeName(m_path));
    }
    ~TempStateFolder()
    {
        if (m_set)
            qputenv(kVariable, m_previous);
        else
            qunsetenv(kVariable);
    }
    TempStateFolder(const TempStateFolder&) = delete;
    TempStateFolder& operator=(const TempStateFolder&) = delete;

    const QString& Path() const { return m_path; }
    // The state folder of the user of this id, made (that user's alone)
    // where missing.
    QString ForUser(uid_t user) const;
    // What lies there now, sorted.
    QStringList Entries() const { return EntriesOf(m_path); }
    static QStringList EntriesOf(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    static constexpr const char* kVariable = "KEST_STATE_FOLDER";

private:
    // Other users pass through to their own folders.
    ReachableTempDir m_dir;
    bool m_set;
    QByteArray m_previous;
    QString m_path;
};

// The folder kind-<id> of the user of this id beside the state folder set
// now, made (that user's alone) where missing; empty with no state folder
// set.
inline QString FolderOfUserBesideState(const char* kind, uid_t user)
{
    const QString current = qEnvironmentVariable(TempStateFolder::kVariable);
    if (current.isEmpty())
        return current;
    const QString path =
        QDir::cleanPath(current + QStringLiteral("/../%1-%2").arg(QLatin1String(kind)).arg(user));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0 && ::chown(native.constData(), user, user) != 0)
        ::rmdir(native.constData());
    return path;
}

// The state folder of the user of this id beside the one set now, made
// (that user's alone) where missing; the one set now for this user.
inline QString StateFolderForUser(uid_t user)
{
    if (user == ::geteuid())
        return qEnvironmentVariable(TempStateFolder::kVariable);
    return FolderOfUserBesideState("state", user);
}

inline QString TempStateFolder::ForUser(uid_t user) const
{
    const QByteArray previous = qgetenv(kVariable);
    qputenv(kVariable, QFile::encodeName(m_path));
    const QString path = StateFolderForUser(user);
    qputenv(kVariable, previous);
    return path;
}

// While it lives, the state folder and the temporary folder are the given
// user's own, beside the state folder set now: a test acting as that user
// writes and reads there, as that user's program would. The run's
// temporary folder may well be its owner's alone (a TMPDIR others may
// only pass through), where that user could make nothing.
class OwnFoldersOf
{
public:
    explicit OwnFoldersOf(uid_t user)
        : m_state(qgetenv(TempStateFolder::kVariable)), m_tempSet(qEnvironmentVariableIsSet(kTemp)),
          m_temp(qgetenv(kTemp))
    {
        if (m_state.isEmpty() || user == ::geteuid())
            return;
        const QString temp = FolderOfUserBesideState("temp", user);
        m_changed = true;
        qputenv(TempStateFolder::kVariable, QFile::encodeName(StateFolderForUser(user)));
        if (QFileInfo(temp).isDir())
            qputenv(kTemp, QFile::encodeName(temp));
    }
    ~OwnFoldersOf()
    {
        if (!m_changed)
            return;
        qputenv(TempStateFolder::kVariable, m_state);
        if (m_tempSet)
            qputenv(kTemp, m_temp);
        else
            qunsetenv(kTemp);
    }
    OwnFoldersOf(const OwnFoldersOf&) = delete;
    OwnFoldersOf& operator=(const OwnFoldersOf&) = delete;

private:
    static constexpr const char* kTemp = "TMPDIR";

    QByteArray m_state;
    bool m_tempSet;
    QByteArray m_temp;
    bool m_changed = false;
};

// State folders the writers of users' files refuse: a file, a folder others
// may write, and one that cannot be made. A test points the state folder at
// each (StateFolderAt) to show what must not depend on it.
class RefusedStateFolders
{
public:
    struct Refused
    {
        const char* name;
        QString path;
    };

    RefusedStateFolders()
    {
        QFile file(m_dir.filePath(QStringLiteral("a file")));
        file.open(QIODevice::WriteOnly);
        QDir().mkpath(Shared());
        ::chmod(QFile::encodeName(Shared()).constData(), 0777);
    }

    QList<Refused> All() const
    {
        const QString file = m_dir.filePath(QStringLiteral("a file"));
        return {{"a file", file},
                {"a folder others may write", Shared()},
                {"a folder that cannot be made", file + "/state"}};
    }
    // The folder others may write, which must stay empty.
    QString Shared() const { return m_dir.filePath(QStringLiteral("shared")); }

private:
    QTemporaryDir m_dir;
};

// While it lives, the state folder is the one at path.
class StateFolderAt
{
public:
    explicit StateFolderAt(const QString& path) : m_previous(qgetenv(TempStateFolder::kVariable))
    {
        qputenv(TempStateFolder::kVariable, QFile::encodeName(path));
    }
    ~StateFolderAt() { qputenv(TempStateFolder::kVariable, m_previous); }
    StateFolderAt(const StateFolderAt&) = delete;
    StateFolderAt& operator=(const StateFolderAt&) = delete;

private:
    QByteArray m_previous;
};
