/*
 * Builds a short context menu for one path from the shell attribute flags it was made with, and
 * carries out the verb picked from it. QueryContextMenu gives each verb the id idFirst plus its
 * fixed offset, so GetCommandString and InvokeCommand take that same offset back with no table of
 * what was inserted. Open goes through DesktopOpener, delete and paste through SHFileOperation,
 * and copy and paste through the clipboard's file list.
 */
#include "platform/ui/ShellContextMenu.h"

#include "platform/ShellClipboardFiles.h"
#include "platform/ShellFileOperation.h"
#include "platform/ShellNamespace.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/DesktopOpener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace {

// The verbs by their command offset; the offsets never change, so an id
// names the same verb whichever items a menu got.
struct Verb
{
    // verb is the name GetCommandString gives back; text is the menu label, with & before its
    // access key.
    const char* verb;
    const char* text;
};
constexpr Verb kVerbs[] = {
    {"open", "&Open"}, {"rename", "Rena&me"}, {"delete", "&Delete"}, {"copy", "&Copy"}, {"paste", "&Paste"},
};
// Each is an index into kVerbs and into wanted below, so these must keep kVerbs' order.
constexpr int kOpen = 0;
constexpr int kRename = 1;
constexpr int kDelete = 2;
constexpr int kCopy = 3;
constexpr int kPaste = 4;
constexpr int kVerbCount = int(std::size(kVerbs));
// What "open" answers for a program, script or launcher: access denied.
constexpr HRESULT kOpenRefused = HRESULT(0x80070005u);

// Empty when there is no clipboard.
QStringList ClipboardFiles()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? ShellFilesFromMimeData(clipboard->mimeData()) : QStringList();
}

} // namespace

ShellContextMenu::ShellContextMenu(const QString& path, quint32 attributes)
    : m_path(path), m_attributes(attributes)
{
}

int ShellContextMenu::QueryContextMenu(CMenu* menu, unsigned int position, int idFirst, int idLast,
                                       unsigned int flags)
{
    // With no menu or no path, nothing is inserted and 0 is returned.
    if (!menu || m_path.isEmpty())
        return 0;
    // Its kind is what the look at it found: no look of the menu's own.
    const bool folder = m_attributes & Shell::SFGAO_FOLDER;
    // Open always shows. Rename needs both the caller's CMF_CANRENAME and the item's flag. Paste
    // shows only on a folder, its target.
    const bool wanted[kVerbCount] = {
        true,
        (flags & CMF_CANRENAME) && (m_attributes & Shell::SFGAO_CANRENAME),
        bool(m_attributes & Shell::SFGAO_CANDELETE),
        bool(m_attributes & Shell::SFGAO_CANCOPY),
        folder,
    };
    int added = 0;
    for (int offset = 0; offset < kVerbCount; ++offset) {
        // A verb whose id would pass idLast is skipped, not renumbered. For example, with idFirst
        // 100 and idLast 102, copy (103) and paste (104) are left out.
        if (!wanted[offset] || idFirst + offset > idLast)
            continue;
        unsigned int itemFlags = MF_STRING;
        // The clipboard is read at query time, so paste shows greyed when it holds no files then.
        if (offset == kPaste && ClipboardFiles().isEmpty())
            itemFlags |= MF_GRAYED;
        // Items go in one after another from position, counted by what was added, so skipped verbs
        // leave no gaps.
        menu->InsertMenu(position + unsigned(added), itemFlags, unsigned(idFirst + offset),
                         QString::fromLatin1(kVerbs[offset].text));
        ++added;
    }
    return added;
}

QString ShellContextMenu::GetCommandString(int offset) const
{
    return offset >= 0 && offset < kVerbCount ? QString::fromLatin1(kVerbs[offset].verb) : QString();
}

HRESULT ShellContextMenu::InvokeCommand(void* owner, int offset)
{
    SHFILEOPSTRUCT op;
    op.hwnd = owner;
    op.fFlags = FOF_ALLOWUNDO;
    switch (offset) {
    // A shown chooser counts as success; every outcome other than Opened, ChooserShown and
    // Runnable gives E_FAIL.
    case kOpen:
        // The tree's own opening: programs and launchers are refused here too.
        switch (DesktopOpener::Open(m_path)) {
        case DesktopOpener::Outcome::Opened:
        case DesktopOpener::Outcome::ChooserShown:
            return S_OK;
        case DesktopOpener::Outcome::Runnable:
            return kOpenRefused;
        default:
            return E_FAIL;
        }
    // Nothing happens here; success only lets the caller start its edit.
    case kRename:
        // Renaming is the caller's in-place edit.
        return S_OK;
    case kDelete:
        op.wFunc = FO_DELETE;
        op.pFrom = {m_path};
        return SHFileOperation(&op) == 0 ? S_OK : E_FAIL;
    case kCopy:
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setMimeData(ShellMimeDataFromFiles({m_path}));
            return S_OK;
        }
        return E_FAIL;
    case kPaste:
        // The clipboard's files are copied into the folder m_path; with none, it fails before any
        // operation starts.
        op.wFunc = FO_COPY;
        op.pFrom = ClipboardFiles();
        op.pTo = {m_path};
        if (op.pFrom.isEmpty())
            return E_FAIL;
        return SHFileOperation(&op) == 0 ? S_OK : E_FAIL;
    default:
        // Any offset outside the five verbs.
        return E_INVALIDARG;
    }
}

HRESULT ShellContextMenu::HandleMenuMsg(int) const
{
    return E_NOTIMPL;
}
