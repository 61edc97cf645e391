#pragma once
// The parts of a path: file name, title, folder and extension. "\" and "/"
// both separate, so names kept in the vault's own form split like local ones.

#include <QString>

QString FileNameFromPath(const QString& path);
QString FileTitleFromPath(const QString& path);
QString FolderFromPath(const QString& path);
QString ExtensionFromPath(const QString& path);
