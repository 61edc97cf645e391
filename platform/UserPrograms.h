#pragma once
// The programs started for the user (the desktop's program for a file, the
// browser, the mail client, the help viewer) run with the user's own
// configuration. A run of the tool that keeps its own settings apart
// (scripts/run points the configuration home at a folder of the run) names
// the user's own in KEST_USER_XDG_CONFIG_HOME and KEST_USER_XDG_CONFIG_DIRS,
// an empty value for none; those are put back for every program started,
// so what such a program saves goes with the user, not with the run.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Whether this run keeps a configuration of its own apart from the user's.
bool RunKeepsOwnConfiguration();
// This process's environment, with the user's own configuration put back.
QProcessEnvironment UserProgramEnvironment();
// Starts a program that outlives the call, in that environment: its
// process id, or 0 when it did not start.
qint64 StartUserProgram(const QString& program, const QStringList& arguments);
