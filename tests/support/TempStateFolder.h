#pragma once
// Points this user's state folder (where the writers note each write in
// place, and keep the old content of a file whose folder they may not
// write) at a folder of the test's for the life of the object, so a test
// never reads or leaves notes in the real one. Any user may write it, as
// the temporary folder: a suite acting as another user writes there too.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

class TempStateFolder
{
public:
    TempStateFolder()
        : m_set(qEnvironmentVariableIsSet(kVariable)), m_previous(qgetenv(kVariable)),
          m_path(m_dir.path() + QStringLiteral("/state"))
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        ::mkdir(QFile::encodeName(m_path).constData(), 0700);
        ::chmod(QFile::encodeName(m_path).constData(), 01777);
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
    // What lies there now, sorted.
    QStringList Entries() const
    {
        QStringList names = QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

private:
    static constexpr const char* kVariable = "KEST_STATE_FOLDER";

    QTemporaryDir m_dir;
    bool m_set;
    QByteArray m_previous;
    QString m_path;
};
