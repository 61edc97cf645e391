#pragma once
// A process launcher that starts nothing: it records each call and answers
// as the test sets it up. Installed for the life of the object. Only
// RunWatched starts what it is given, for real: a test that follows a
// program to its end gives it a script of its own.

#include "app/kestProcessLauncher.h"

#include <QHash>
#include <QList>

class RecordingLauncher : public kestProcessLauncher
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
    };

    RecordingLauncher() { m_before = SetProcessLauncher(this); }
    ~RecordingLauncher() override { SetProcessLauncher(m_before); }

    QString FindProgram(const QString& name) override { return programs.value(name); }
    qint64 StartDetached(const QString& program, const QStringList& arguments) override
    {
        started.append({program, arguments});
        return startedPid;
    }
    int Run(const QString& program, const QStringList& arguments, int) override
    {
        ran.append({program, arguments});
        return runResult;
    }
    void RunWatched(const QString& program, const QStringList& arguments, std::function<void(int)> done) override
    {
        ran.append({program, arguments});
        kestProcessLauncher::RunWatched(program, arguments, std::move(done));
    }
    bool OpenUrl(const QUrl& url) override
    {
        opened.append(url);
        return urlOpens;
    }
    bool IsRunning(qint64 processId) override { return running.contains(processId); }
    QString ProcessProgramName(qint64 processId) override { return running.value(processId); }

    QHash<QString, QString> programs;  // name -> path found
    QHash<qint64, QString> running;    // process id -> its program's file name
    qint64 startedPid = 0;
    int runResult = 0;
    bool urlOpens = true;
    QList<Call> started;
    QList<Call> ran;
    QList<QUrl> opened;

private:
    kestProcessLauncher* m_before = nullptr;
};
