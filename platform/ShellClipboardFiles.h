#pragma once
// The file list that the clipboard and drag and drop carry between programs:
// a text/uri-list of file: URLs. Another program may put anything there; only
// whole local paths are taken, other entries are skipped.

#include <QStringList>

class QMimeData;

// The local paths of the list, in its order; empty when there are none.
QStringList ShellFilesFromMimeData(const QMimeData* data);
// A new list of the paths, for the clipboard or a drag; the caller owns it.
QMimeData* ShellMimeDataFromFiles(const QStringList& paths);
