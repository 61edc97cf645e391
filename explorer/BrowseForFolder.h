#pragma once
// The folder picker of the pages: the administrator chooses a folder and the
// caller gets its file-system path. The picker itself can be replaced, so
// tests script what the user chooses.

#include "platform/HResult.h"
#include "platform/ItemIdList.h"

#include <QString>

#include <functional>

class QFileDialog;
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
// E_FAIL: the chosen folder has no file-system path, or one whose name the
// program cannot hold (the user is told why), or no `result` was given.
HRESULT BrowseForFolder(QWidget* owner, const QString* startFolder, QString* result, const QString* title,
                        bool newFolder);

// The absolute item list of `path`, parsed from the desktop down. S_OK with
// the list in `pidl`; E_FAIL, and a null list, when the path names nothing.
HRESULT ParseFolderPath(QWidget* owner, const QString& path, Pidl* pidl);

// The message the folder dialog sends once it is built, before it shows.
constexpr unsigned int kBrowseInitialized = 1;

// The folder dialog's set-up hook: once the dialog is built it selects the
// start folder `start` names. Every other message is left alone; the answer
// is always 0. The toolkit's dialog has no title line to take away when no
// title is given: its caption is the window's own.
int InitialFolderCallback(QFileDialog* dialog, unsigned int message, const Pidl& start);
