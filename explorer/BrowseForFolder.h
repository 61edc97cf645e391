#pragma once
// The folder picker of the pages: the administrator chooses a folder in the
// folder browser (kestFolderBrowserDlg) and the caller gets its file-system
// path. Every look at the disk it makes, the start folder's included, is
// made off the window's thread, which waits with its Cancel. The picker
// itself can be replaced, so tests script what the user chooses.

#include "platform/HResult.h"
#include "platform/ItemIdList.h"
#include "protocol/kestServerPathMap.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class kestFolderBrowserDlg;

// What the user did in the picker: cancelled, or chose a folder, which may
// have no file-system path (a remote location).
struct kestFolderChoice
{
    bool Chosen = false;
    QString Path;
};

using kestFolderPicker =
    std::function<kestFolderChoice(QWidget* owner, const QString& startFolder, const QString& title, bool newFolder)>;

// Replaces the picker; an empty function restores the folder browser.
void SetFolderPicker(kestFolderPicker picker);

// Opens the picker at `startFolder` (when given, at most 259 characters and
// a folder, as a look at it finds; otherwise at the picker's default place).
// S_OK: a folder was chosen and `result` holds its path (emptied first).
// E_ABORT: the user cancelled; `result` is unchanged.
// E_FAIL: the chosen folder has no file-system path, or one whose name the
// program cannot hold (the user is told why), or no `result` was given.
HRESULT BrowseForFolder(QWidget* owner, const QString* startFolder, QString* result, const QString* title,
                        bool newFolder);

// The absolute item list of `path`, parsed from the desktop down once a look
// found it a folder. S_OK with the list in `pidl`; E_FAIL, and a null list,
// when the path names no folder, did not answer or the user gave it up.
HRESULT ParseFolderPath(QWidget* owner, const QString& path, Pidl* pidl);

// What a look at a folder found.
enum class kestFolderLook
{
    Folder,
    NoFolder,
    // Silent past the look's bound.
    NotAnswering,
    // The user gave the wait up first.
    GivenUp,
};
// Looks at `path` (a folder, or a link to one) in a look of its own while
// the window waits, painting, with the status window's Cancel over `over`.
kestFolderLook LookAtFolder(QWidget* over, const QString& path);

// What a look at one whole path of the disk found.
enum class kestPathFound
{
    Nothing,
    Folder,
    // Anything else there: a file, a link that leads to no folder (or
    // nowhere).
    Other,
    // Silent past the look's bound.
    NotAnswering,
    // The thread's wait gave it up first.
    GivenUp,
};
// Looks at `path` (whole and clean) in a look of this thread's own: on the
// window's thread, inside a kestShellLookWait; elsewhere, within
// WaitOffThread's work.
kestPathFound LookAtPath(const QString& path);

// Runs `work` on a thread of its own while the window waits for it as for a
// look, its status window saying `text`: false when the user gave the wait
// up first (the work's looks are then given up too, what else it does ends
// on its own, and what it answers is left), or when no thread could be made
// for it, which `notStarted` (when given) then says why.
bool WaitOffThread(const QString& text, QWidget* over, std::function<void()> work,
                   QString* notStarted = nullptr);

// The local folder a server's folder text stands for (see
// kestServerPathMap::ToLocalPath), found off the window's thread, where the
// mapping's links are followed: empty where no mapping covers it, or where
// the user gave the wait up.
QString LocalFolderOfServerText(QWidget* over, const QString& serverText);

// The server's form of a folder chosen on this disk (see
// kestServerPathMap::ToServerPath), found off the window's thread, where
// its links are followed.
struct kestServerFolderForm
{
    // The user gave the wait up first: nothing else is known.
    bool givenUp = false;
    std::optional<QString> form;
    kestServerFormRefusal refusal = kestServerFormRefusal::None;
    // For a name holding a backslash, the folder to name (the chosen one's
    // own where its links lead to none).
    QString backslashFolder;
};
kestServerFolderForm ServerFormOfFolder(QWidget* over, const QString& chosen);

// The message the folder browser sends once it is built, before it shows.
constexpr unsigned int kBrowseInitialized = 1;

// The folder browser's set-up hook: once the dialog is built it selects the
// start folder, opening the levels that lead to it through their looks.
// Every other message is left alone; the answer is always 0. The title line
// shows only where a title is given.
int InitialFolderCallback(kestFolderBrowserDlg* dialog, unsigned int message, const QString& start);
