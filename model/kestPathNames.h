#pragma once
// The parts of a path: file name, title, folder and extension. "\" and "/"
// both separate, so names kept in the vault's own form split like local ones.

#include <QString>

QString FileNameFromPath(const QString& path);
QString FileTitleFromPath(const QString& path);
QString FolderFromPath(const QString& path);
QString ExtensionFromPath(const QString& path);

// Whether a local path ("/" alone separates its names) has a name holding a
// backslash. The vault's forms separate names by backslashes, so such a name
// would reach them as other names than the file has here
// ("Screws\M6\twin.tvrprt" as two folders and a file, "a\..\..\x" as a climb
// out of its folder): a path with one has no server form.
bool HasBackslashName(const QString& localPath);
// The folder of a local path whose name holds a backslash: the path up to
// and including the first such name; empty when no name holds one.
QString BackslashNamedFolder(const QString& localPath);
