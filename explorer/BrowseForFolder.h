#pragma once
// The folder picker of the pages: the administrator chooses a folder and the
// caller gets its file-system path. The picker itself can be replaced, so
// tests script what the user chooses.

#include "platform/HResult.h"

#include <QString>

#include <functional>

class QWidget;

// What the user did in the picker: cancelled, or chose a folder, which may
// have no file-system path (a remote location).
struct kestFolderChoice
{
    bool Chosen = false;
    QString Path;
};

using kestFolderPicker =
    std::function<kestFolderChoice(QWidget* owner, const QString& startFolder, const QString& title, bool newFolder)>;

// Replaces the picker; an empty function restores the toolkit's folder dialog.
void SetFolderPicker(kestFolderPicker picker);

// Opens the picker at `startFolder` (when given, at most 259 characters and
// existing; otherwise at the picker's default place).
// S_OK: a folder was chosen and `result` holds its path (emptied first).
// E_ABORT: the user cancelled; `result` is unchanged.
// E_FAIL: the chosen folder has no file-system path, or no `result` was given.
HRESULT BrowseForFolder(QWidget* owner, const QString* startFolder, QString* result, const QString* title,
                        bool newFolder);
