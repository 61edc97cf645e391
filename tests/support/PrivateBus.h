#pragma once
// A D-Bus daemon of a test's own, listening in a folder of its own. It ends
// with this object or, at the latest, with the test program.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

class PrivateBus
{
public:
    // How long a start may take on a busy machine; a quick one returns at once.
    static constexpr int kStartMs = 30000;

    // Starts the process in a session of its own, ended when this program ends.
    static void EndWithThisProgram(QProcess* process)
    {
        process->setChildProcessModifier([] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
    }

    // Empty when it runs, else why not. The environment is the daemon's.
    QString Start(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (bus.isEmpty())
            return QStringLiteral("dbus-daemon is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        EndWithThisProgram(&m_bus);
        m_bus.setProcessEnvironment(environment);
        m_bus.start(bus, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1"),
                          QStringLiteral("--address=unix:dir=") + m_dir.path()});
        if (!m_bus.waitForStarted(kStartMs) || !m_bus.waitForReadyRead(kStartMs))
            return QStringLiteral("the bus did not start");
        m_address = m_bus.readLine().trimmed();
        if (m_address.isEmpty())
            return QStringLiteral("the bus gave no address");
        return QString();
    }
    const QByteArray& Address() const { return m_address; }
    // The folder the bus listens in.
    QString Folder() const { return m_dir.path(); }

    ~PrivateBus()
    {
        if (m_bus.state() == QProcess::NotRunning)
            return;
        m_bus.terminate();
        if (!m_bus.waitForFinished(kStartMs))
            m_bus.kill();
        m_bus.waitForFinished();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QByteArray m_address;
};
