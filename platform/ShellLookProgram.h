#pragma once
// Where the looks at the disk (ShellLook.h) find their looking program. It
// is run only from beside the program's own file, never from a path this
// build knew: a copy of the program run elsewhere must not run whatever
// lies there. It is found once, and run only where it is a regular file
// this user may run, owned by root or by this user, in a folder owned
// likewise, and neither writable by anyone else; otherwise every look
// fails, and the reason stays to be told.

#include <QByteArray>
#include <QString>

namespace ShellLook {

// Where the looking program was looked for: beside the program, or where
// UseLooker named it.
QString LookerPath();

// Why the looking program cannot be run (it is not there, or others may
// change it), naming where it was looked for, as plain text; empty where it
// can be run.
QString LookerRefusal();

// The file a look runs, in the file system's own bytes; empty where the
// looking program was refused.
const QByteArray& LookerToRun();

// For the test and benchmark programs, which lie apart from the looking
// program, before their first look: it is the one at `path`, checked as the
// one beside the program would be.
void UseLooker(const QByteArray& path);

} // namespace ShellLook
