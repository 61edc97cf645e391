#pragma once
// Every program the shell starts on the user's behalf (the mail client's
// hand-over, the help viewer, the browser) is started through this one
// object, always with an argument list and never through a shell, so no text
// of the server, a setting or a file name can become a command. Tests put a
// recording launcher in its place and no real program starts.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class kestProcessLauncher
{
public:
    virtual ~kestProcessLauncher() = default;

    // What Run answers besides an exit code.
    static constexpr int kNotStarted = -1;
    static constexpr int kStillRunning = -2;

    // The full path of a program found on the search path, or empty.
    virtual QString FindProgram(const QString& name);
    // Starts a program that outlives the call; its process id, 0 when it did not start.
    virtual qint64 StartDetached(const QString& program, const QStringList& arguments);
    // Runs a program and waits up to waitMs for its end: its exit code,
    // kNotStarted, or kStillRunning (it is left to run and not killed).
    virtual int Run(const QString& program, const QStringList& arguments, int waitMs);
    // Starts a program and goes on at once; done comes later through the
    // event loop of the calling thread, once the program has ended: its exit
    // code, or kNotStarted when it did not start or did not end by itself.
    // However long the program takes, done comes, and the caller never waits.
    virtual void RunWatched(const QString& program, const QStringList& arguments, std::function<void(int)> done);
    virtual bool OpenUrl(const QUrl& url);
    virtual bool IsRunning(qint64 processId);
    // The file name of the program a process runs; empty when there is no such process.
    virtual QString ProcessProgramName(qint64 processId);
};

// The launcher in use: the system's, unless one was installed.
kestProcessLauncher& GetProcessLauncher();
// Installs a launcher (null: the system's again) and returns the one before.
kestProcessLauncher* SetProcessLauncher(kestProcessLauncher* launcher);
