#pragma once
// Gives the process configuration, data, state and cache homes of its own,
// a runtime folder of its own (and a state folder of its own for the notes
// of kept copies), in a temporary folder removed with the object, so a test
// program or a benchmark neither reads nor leaves anything in the user's:
// the toolkit's dialog settings, the program's report folders, its state
// folder, the sockets of the copy-data listeners (which, with no runtime
// folder set, the toolkit would put in a folder of the temporary folder's
// that outlives the run). Made first thing in main, before the application
// or anything of the standard paths reads the environment.

// Beside it: the benchmarks take it by the path from the top.
#include "TempStateFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <utility>

class PrivateHomes
{
public:
    PrivateHomes()
    {
        for (const auto& [variable, folder] : kHomes) {
            const QString path = m_dir.filePath(QLatin1String(folder));
            // The toolkit takes a runtime folder only when it is its user's
            // alone.
            QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_previous.append({variable, qEnvironmentVariableIsSet(variable), qgetenv(variable)});
            qputenv(variable, QFile::encodeName(path));
        }
    }
    ~PrivateHomes()
    {
        for (const Previous& previous : m_previous) {
            if (previous.set)
                qputenv(previous.variable, previous.value);
            else
                qunsetenv(previous.variable);
        }
    }
    PrivateHomes(const PrivateHomes&) = delete;
    PrivateHomes& operator=(const PrivateHomes&) = delete;

    QString Path() const { return m_dir.path(); }

private:
    static constexpr std::pair<const char*, const char*> kHomes[] = {
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    struct Previous
    {
        const char* variable;
        bool set;
        QByteArray value;
    };

    QTemporaryDir m_dir;
    QList<Previous> m_previous;
    // After the homes, so it ends first.
    TempStateFolder m_state;
};

// The places the program and the toolkit write the user's configuration,
// data, state and cache into that lie in the user's home: none while a
// PrivateHomes stands.
inline QStringList PlacesInTheUsersHome()
{
    QStringList places;
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
          QStandardPaths::AppLocalDataLocation, QStandardPaths::GenericCacheLocation})
        places << QStandardPaths::writableLocation(location);
    // Unset, these two mean folders in the home.
    for (const char* variable : {"XDG_STATE_HOME", TempStateFolder::kVariable}) {
        const QString value = qEnvironmentVariable(variable);
        places << (value.isEmpty() ? QLatin1String(variable) + QStringLiteral(" unset") : value);
    }
    const QString home = QDir::homePath() + QLatin1Char('/');
    places.removeIf([&home](const QString& place) {
        return place.startsWith(QLatin1Char('/')) && !place.startsWith(home);
    });
    return places;
}

// The runtime folder the toolkit gives (the copy-data listeners' sockets go
// there) when it is not the one a PrivateHomes made: the toolkit's fallback
// in the temporary folder, which outlives the run, or the user's own. Empty
// while a PrivateHomes stands.
inline QString RuntimeFolderOutsideTheHomes()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString homes = QFileInfo(qEnvironmentVariable("XDG_CONFIG_HOME")).path();
    return runtime == homes + QStringLiteral("/runtime") ? QString() : runtime;
}
