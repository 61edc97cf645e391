/*
 * The system launcher, on which tests can substitute their own: GetProcessLauncher returns the one
 * SetProcessLauncher last installed, or else a function-local instance of this class. Run and
 * RunWatched build a QProcess with the user-program environment and an empty standard input, then
 * report through the shared codes kNotStarted and kStillRunning. IsRunning and ProcessProgramName
 * ask the operating system about a process id, such as one StartDetached returned.
 */
#include "app/kestProcessLauncher.h"

#include "platform/UserPrograms.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include <signal.h>

#include <memory>

#include <cerrno>

namespace {

kestProcessLauncher* g_installedLauncher = nullptr;

} // namespace

kestProcessLauncher& GetProcessLauncher()
{
    static kestProcessLauncher system;
    return g_installedLauncher ? *g_installedLauncher : system;
}

kestProcessLauncher* SetProcessLauncher(kestProcessLauncher* launcher)
{
    kestProcessLauncher* before = g_installedLauncher;
    g_installedLauncher = launcher;
    return before;
}

QString kestProcessLauncher::FindProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

qint64 kestProcessLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    return StartUserProgram(program, arguments);
}

int kestProcessLauncher::Run(const QString& program, const QStringList& arguments, int waitMs)
{
    // Allocated on the heap because the object must outlive this call when the program is still
    // running after waitMs.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(UserProgramEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return kNotStarted;
    }
    if (!process->waitForFinished(waitMs)) {
        // Still busy (a mail client showing its window): it goes on, and the
        // process object goes once it ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return kStillRunning;
    }
    // A crashed program gives kNotStarted rather than its exit code: exit(3) gives 3, while a kill
    // by signal gives -1.
    const int code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : kNotStarted;
    delete process;
    return code;
}

void kestProcessLauncher::RunWatched(const QString& program, const QStringList& arguments,
                                     std::function<void(int)> done)
{
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(UserProgramEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    // One answer, whichever of the two signals comes first; the process
    // object goes with it.
    auto answer = std::make_shared<std::function<void(int)>>(std::move(done));
    // Both signal handlers share this one callback; moving it out and clearing it before the call
    // makes a later second signal find it empty and do nothing. deleteLater is used because this
    // runs inside the process's own signal.
    const auto finish = [process, answer](int code) {
        if (!*answer)
            return;
        const std::function<void(int)> call = std::move(*answer);
        *answer = nullptr;
        process->deleteLater();
        call(code);
    };
    QObject::connect(process, &QProcess::finished, process, [process, finish](int exitCode) {
        finish(process->exitStatus() == QProcess::NormalExit ? exitCode : kNotStarted);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // Only a failed start ends the wait here; a crash also emits finished, where the exit
        // status turns it into kNotStarted.
        if (error == QProcess::FailedToStart)
            finish(kNotStarted);
    });
    process->start();
}

bool kestProcessLauncher::OpenUrl(const QUrl& url)
{
    // The toolkit hands the address to the desktop's opener with this
    // process's configuration; a run that keeps its own hands it over here,
    // with the user's.
    const QString opener = RunKeepsOwnConfiguration() ? FindProgram(QStringLiteral("xdg-open")) : QString();
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // StartUserProgram returns 0 when the opener did not start.
    return StartUserProgram(opener,
                            {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)}) != 0;
}

bool kestProcessLauncher::IsRunning(qint64 processId)
{
    if (processId <= 0)
        return false;
    // Signal 0 only probes for the process; EPERM means it exists but belongs to another user, so
    // it still counts as running.
    return ::kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

QString kestProcessLauncher::ProcessProgramName(qint64 processId)
{
    if (processId <= 0)
        return QString();
    // On Linux this link names the running binary: /usr/bin/prog gives "prog". A vanished or
    // unreadable process gives an empty target, and so an empty name.
    const QFileInfo exe(QStringLiteral("/proc/%1/exe").arg(processId));
    const QString target = exe.symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}
