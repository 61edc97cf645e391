#pragma once
// The desktop's file associations of a test's own: the user's and the
// system's association lists and application folders all lie in a folder
// of the test, so which types have a program is what the test says, not
// what the machine has installed. The environment is restored at the end.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class DesktopAssociations
{
public:
    DesktopAssociations()
    {
        for (const char* variable : kVariables) {
            m_set << qEnvironmentVariableIsSet(variable);
            m_saved << qgetenv(variable);
        }
        // The system's MIME database stays in reach: only the programs change.
        const QStringList dataDirs = QString::fromLocal8Bit(m_set.at(2) ? m_saved.at(2) : "/usr/local/share:/usr/share")
                                         .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        for (const QString& data : dataDirs) {
            if (QFileInfo(data + QStringLiteral("/mime/packages")).isDir()) {
                QFile::link(data + QStringLiteral("/mime"), m_dir.filePath(QStringLiteral("data/mime")));
                break;
            }
        }
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("etc")).toUtf8());
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("data")).toUtf8());
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("data/applications"));
    }
    ~DesktopAssociations()
    {
        for (int i = 0; i < kCount; ++i)
            m_set.at(i) ? qputenv(kVariables[i], m_saved.at(i)) : qunsetenv(kVariables[i]);
    }
    DesktopAssociations(const DesktopAssociations&) = delete;
    DesktopAssociations& operator=(const DesktopAssociations&) = delete;

    // A viewer installed and set as the program of these MIME types.
    void SetViewer(const QStringList& types)
    {
        QFile entry(m_dir.filePath(QStringLiteral("data/applications/viewer.desktop")));
        if (entry.open(QIODevice::WriteOnly))
            entry.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n");
        QByteArray list = "[Default Applications]\n";
        for (const QString& type : types)
            list += type.toUtf8() + "=viewer.desktop;\n";
        QFile associations(m_dir.filePath(QStringLiteral("config/mimeapps.list")));
        if (associations.open(QIODevice::WriteOnly))
            associations.write(list);
    }

private:
    static constexpr int kCount = 3;
    static constexpr const char* kVariables[kCount] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"};
    QTemporaryDir m_dir;
    QList<bool> m_set;
    QList<QByteArray> m_saved;
};
