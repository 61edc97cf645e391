#include "explorer/BrowseForFolder.h"

#include "explorer/kestShellLookWait.h"
#include "platform/ShellNamespace.h"
#include "platform/SystemFileName.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

// The start folders the picker accepts; longer texts are left out, as the
// picker of the original system did.
constexpr int kMaxStartFolder = 259;

kestFolderChoice runFolderDialog(QWidget* owner, const QString& startFolder, const QString& title, bool newFolder)
{
    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Without the new-folder permission the dialog may not create folders.
    dialog.setOption(QFileDialog::ReadOnly, !newFolder);
    Pidl start;
    if (!startFolder.isEmpty() && ParseFolderPath(owner, startFolder, &start) == S_OK)
        InitialFolderCallback(&dialog, kBrowseInitialized, start);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.isEmpty())
        return {true, QString()};
    const QUrl& url = urls.front();
    return {true, url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString()};
}

kestFolderPicker& picker()
{
    static kestFolderPicker current;
    return current;
}

} // namespace

void SetFolderPicker(kestFolderPicker replacement)
{
    picker() = std::move(replacement);
}

HRESULT ParseFolderPath(QWidget* /*owner*/, const QString& path, Pidl* pidl)
{
    if (!pidl)
        return E_FAIL;
    *pidl = ShellNamespace::ParseDisplayName(path);
    return pidl->isNull() ? E_FAIL : S_OK;
}

int InitialFolderCallback(QFileDialog* dialog, unsigned int message, const Pidl& start)
{
    if (!dialog || message != kBrowseInitialized)
        return 0;
    const QString folder = ShellNamespace::PathFromIDList(start);
    if (!folder.isEmpty())
        dialog->setDirectory(folder);
    return 0;
}

HRESULT BrowseForFolder(QWidget* owner, const QString* startFolder, QString* result, const QString* title,
                        bool newFolder)
{
    // Parsing the start folder may be the window's first look at the volumes.
    kestShellLookWait::WaitForVolumes();
    // A start folder that does not parse leaves the dialog at its own default place.
    QString start;
    Pidl parsed;
    if (startFolder && !startFolder->isEmpty() && startFolder->size() <= kMaxStartFolder &&
        ParseFolderPath(owner, *startFolder, &parsed) == S_OK && QFileInfo(*startFolder).isDir())
        start = *startFolder;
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
