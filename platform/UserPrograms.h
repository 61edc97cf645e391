#pragma once
// The programs started for the user (the desktop's program for a file, the
// browser, the mail client, the help viewer) run with the user's own
// configuration and settings. A run of the tool that keeps its own apart
// (scripts/run points the configuration home, the settings files and the
// run folder at folders of the run) names the user's own in
// KEST_USER_XDG_CONFIG_HOME, KEST_USER_XDG_CONFIG_DIRS,
// KEST_USER_KEST_REGISTRY_USER, KEST_USER_KEST_REGISTRY_MACHINE and
// KEST_USER_KEST_RUN_FOLDER, an empty value for none; those are put back for
// every program started, so what such a program saves goes with the user,
// not with the run.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Whether this run keeps a configuration or settings of its own apart from
// the user's.
bool RunKeepsOwnConfiguration();
// This process's environment, with the user's own configuration put back.
QProcessEnvironment UserProgramEnvironment();
// Starts a program that outlives the call, in that environment: its
// process id, or 0 when it did not start.
qint64 StartUserProgram(const QString& program, const QStringList& arguments);
