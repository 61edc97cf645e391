#include "explorer/BrowseForFolder.h"

#include "explorer/kestFolderBrowserDlg.h"
#include "explorer/kestShellLookWait.h"
#include "explorer/qvFileExplorerShellTreeUtils_c.h"
#include "platform/ShellLook.h"
#include "platform/ShellNamespace.h"
#include "platform/SystemFileName.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <memory>
#include <sys/stat.h>

namespace {

// The start folders the picker accepts; longer texts are left out, as the
// picker of the original system did.
constexpr int kMaxStartFolder = 259;

kestFolderChoice runFolderDialog(QWidget* owner, const QString& startFolder, const QString& title, bool newFolder)
{
    kestFolderBrowserDlg dialog(owner, startFolder, title, newFolder);
    if (dialog.DoModal() != IDOK)
        return {};
    return {true, dialog.GetChosenPath()};
}

kestFolderPicker& picker()
{
    static kestFolderPicker current;
    return current;
}

kestFolderLook lookAtOnThread(const QString& path)
{
    switch (LookAtPath(path)) {
    case kestPathFound::Folder:
        return kestFolderLook::Folder;
    case kestPathFound::Nothing:
    case kestPathFound::Other:
        return kestFolderLook::NoFolder;
    case kestPathFound::NotAnswering:
    case kestPathFound::GivenUp:
        break;
    }
    return kestFolderLook::NotAnswering;
}

// Looks at a folder off the window's thread, and where `pidl` is given
// and it is a folder, parses it there as well.
kestFolderLook lookAtFolderOffThread(QWidget* over, const QString& path, Pidl* pidl)
{
    // Only a whole path of the disk is looked at, never a resource's.
    if (!path.startsWith(QLatin1Char('/')))
        return kestFolderLook::NoFolder;
    const QString clean = QDir::cleanPath(path);
    // The first look at the volumes, which parsing asks for, is the
    // window's own, behind its wait: the thread finds them known.
    kestShellLookWait::WaitForVolumes();
    ShellNamespace::Layout();
    struct Found
    {
        kestFolderLook look = kestFolderLook::NotAnswering;
        Pidl pidl;
    };
    const auto found = std::make_shared<Found>();
    const bool parse = pidl != nullptr;
    if (!WaitOffThread(qvFileExplorerShellTreeUtils_c::LookingAtText(clean), over, [found, clean, parse] {
            found->look = lookAtOnThread(clean);
            if (parse && found->look == kestFolderLook::Folder)
                found->pidl = ShellNamespace::ParseDisplayName(clean);
        }))
        return kestFolderLook::GivenUp;
    if (pidl)
        *pidl = found->pidl;
    return found->look;
}

} // namespace

kestPathFound LookAtPath(const QString& path)
{
    const auto unanswered = [](ShellLook::Answer answer) {
        return answer == ShellLook::Answer::GivenUp ? kestPathFound::GivenUp : kestPathFound::NotAnswering;
    };
    if (path == QLatin1String("/")) {
        const ShellLook::Listing root = ShellLook::ListFolder(path, 0);
        if (root.answer != ShellLook::Answer::Answered)
            return unanswered(root.answer);
        return root.opened ? kestPathFound::Folder : kestPathFound::Other;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    // An entry of any kind is looked at: a file is told from a folder.
    const ShellLook::Listing listing =
        ShellLook::LookAtEntry(folder, QFile::encodeName(path.mid(slash + 1)),
                               ShellLook::ListFolders | ShellLook::ListNonFolders | ShellLook::ListHidden);
    if (listing.answer != ShellLook::Answer::Answered)
        return unanswered(listing.answer);
    if (!listing.opened || listing.entries.size() != 1)
        return kestPathFound::Nothing;
    const ShellLook::Entry& entry = listing.entries.front();
    if (entry.answer != ShellLook::EntryAnswer::Answered)
        return kestPathFound::NotAnswering;
    if (!entry.looked)
        return kestPathFound::Nothing;
    const bool folderFound = S_ISDIR(entry.mode) || (S_ISLNK(entry.mode) && entry.reached && S_ISDIR(entry.targetMode));
    return folderFound ? kestPathFound::Folder : kestPathFound::Other;
}

void SetFolderPicker(kestFolderPicker replacement)
{
    picker() = std::move(replacement);
}

bool WaitOffThread(const QString& text, QWidget* over, std::function<void()> work, QString* notStarted)
{
    return kestShellLookWait::RunOffThread(text, over, nullptr, std::move(work), notStarted);
}

kestFolderLook LookAtFolder(QWidget* over, const QString& path)
{
    return lookAtFolderOffThread(over, path, nullptr);
}

HRESULT ParseFolderPath(QWidget* owner, const QString& path, Pidl* pidl)
{
    if (!pidl)
        return E_FAIL;
    *pidl = Pidl();
    if (lookAtFolderOffThread(owner, path, pidl) != kestFolderLook::Folder)
        *pidl = Pidl();
    return pidl->isNull() ? E_FAIL : S_OK;
}

QString LocalFolderOfServerText(QWidget* over, const QString& serverText)
{
    if (serverText.trimmed().isEmpty())
        return QString();
    const auto local = std::make_shared<QString>();
    if (!WaitOffThread(qvFileExplorerShellTreeUtils_c::LookingAtText(serverText), over,
                       [local, serverText] { *local = kestServerPathMap::ToLocalPath(serverText).value_or(QString()); }))
        return QString();
    return *local;
}

kestServerFolderForm ServerFormOfFolder(QWidget* over, const QString& chosen)
{
    const auto found = std::make_shared<kestServerFolderForm>();
    if (!WaitOffThread(qvFileExplorerShellTreeUtils_c::LookingAtText(chosen), over, [found, chosen] {
            found->form = kestServerPathMap::ToServerPath(chosen, &found->refusal);
            if (found->refusal == kestServerFormRefusal::BackslashInName)
                found->backslashFolder = kestServerPathMap::BackslashNamedFolderOf(chosen);
            if (found->backslashFolder.isEmpty())
                found->backslashFolder = chosen;
        })) {
        kestServerFolderForm given;
        given.givenUp = true;
        return given;
    }
    return *found;
}

int InitialFolderCallback(kestFolderBrowserDlg* dialog, unsigned int message, const QString& start)
{
    if (!dialog || message != kBrowseInitialized || start.isEmpty())
        return 0;
    dialog->SelectPath(start);
    return 0;
}

HRESULT BrowseForFolder(QWidget* owner, const QString* startFolder, QString* result, const QString* title,
                        bool newFolder)
{
    // The start folder is one only where its look finds a folder; one that
    // does not parse leaves the dialog at its own default place.
    QString start;
    Pidl parsed;
    const QPointer<QWidget> heldOwner(owner);
    if (startFolder && !startFolder->isEmpty() && startFolder->size() <= kMaxStartFolder &&
        ParseFolderPath(owner, *startFolder, &parsed) == S_OK)
        start = QDir::cleanPath(*startFolder);
    // The look's wait ran the window's events, which may have closed the
    // owner: nothing is chosen for a window that is gone.
    if (owner && !heldOwner)
        return E_ABORT;
    const QString caption = title ? *title : QString();
    const kestFolderChoice choice =
        picker() ? picker()(owner, start, caption, newFolder) : runFolderDialog(owner, start, caption, newFolder);
    if (!choice.Chosen)
        return E_ABORT;
    if (choice.Path.isEmpty() || !result)
        return E_FAIL;
    // A folder whose name the program cannot hold would be worked on under
    // another name: the user hears why it is refused.
    if (!SystemFileName::PathIsHeld(choice.Path)) {
        SystemFileName::TellRefused(owner, {choice.Path});
        return E_FAIL;
    }
    result->clear();
    result->append(choice.Path);
    return S_OK;
}
