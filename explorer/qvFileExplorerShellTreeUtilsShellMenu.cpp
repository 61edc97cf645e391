// The shell's context menu of a tree item and the file operations of the
// tree: rename, delete, move, copy and the clipboard. Every change on disk
// goes through the shell's file operation, which asks and reports itself.

#include "explorer/qvFileExplorerShellTreeUtils_c.h"

#include "explorer/kestHeldTreeItem.h"
#include "explorer/kestShellLookWait.h"
#include "platform/ShellClipboardFiles.h"
#include "platform/ShellFileOperation.h"
#include "platform/SystemFileName.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/ShellContextMenu.h"

#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

#include <functional>

using namespace Shell;

namespace {

constexpr char kWindowProperty[] = "FileExplorerShellContextMenu";

// Stands for the tree window's replaced procedure: every event of the tree
// meets the shell menu first while it is up. It watches the window, so a
// window destroyed meanwhile is never touched when the hook comes off.
class TreeWindowHook : public QObject
{
public:
    explicit TreeWindowHook(QObject* window) : m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return qvFileExplorerShellTreeUtils_c::ContextMenuWindowProc(watched, event);
    }
    QObject* Window() const { return m_window.data(); }

private:
    QPointer<QObject> m_window;
};

qvFileExplorerShellTreeUtils_c* HookedObject(QObject* window)
{
    return window ? static_cast<qvFileExplorerShellTreeUtils_c*>(
                        window->property(kWindowProperty).value<void*>())
                  : nullptr;
}

bool PathIsThere(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The paths, of those another program handed over, that name an item whose
// name is no UTF-8 text: in text they lead nowhere, or to another item.
QStringList UnheldPaths(const QStringList& paths)
{
    QStringList unheld;
    for (const QString& path : paths)
        if (!path.isEmpty() && !SystemFileName::PathIsHeld(path))
            unheld << path;
    return unheld;
}

// The shell's file operation, owned by the tree window, with undo allowed
// (a delete goes to the trash); true when every item was done.
bool RunFileOperation(QWidget* owner, unsigned int operation, const QStringList& from,
                      const QStringList& to = QStringList())
{
    SHFILEOPSTRUCT op;
    op.hwnd = owner;
    op.wFunc = operation;
    op.pFrom = from;
    op.pTo = to;
    op.fFlags = FOF_ALLOWUNDO;
    return SHFileOperation(&op) == 0;
}

} // namespace

// --- the context menu

int qvFileExplorerShellTreeUtils_c::RunShellContextMenu(CMenu* menu, const Pidl& pidl, int x, int y,
                                                        int insertPosition, bool addSeparator, bool canRename,
                                                        int command, bool show, bool mergeOnly)
{
    if (pidl.isNull())
        return -1;
    m_activeContextMenu.reset();
    const bool haveDesktop = EnsureDesktopFolder();
    // Items outside the file system (Computer, Network) have no menu of the shell.
    const QString path = ShellNamespace::PathFromIDList(pidl);
    // What the item allows is what a look at it found, behind the window's
    // wait. Given up, nothing is shown; an item that did not answer has
    // the tree's own menu alone.
    quint32 attributes = 0;
    ShellLook::Answer looked = ShellLook::Answer::Answered;
    if (haveDesktop && menu && !path.isEmpty())
        looked = LookAtPidl(pidl, &attributes);
    if (looked == ShellLook::Answer::GivenUp)
        return 0;
    if (haveDesktop && menu && !path.isEmpty() && looked == ShellLook::Answer::Answered) {
        if (addSeparator && menu->GetMenuItemCount() > 0) {
            menu->AppendMenu(MF_SEPARATOR);
            ++insertPosition;
        }
        m_activeContextMenu = std::make_unique<ShellContextMenu>(
            path,
            attributes & (SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_FOLDER));
        m_activeContextMenu->QueryContextMenu(menu, unsigned(qMax(insertPosition, 0)), m_firstShellCommandId,
                                              m_lastShellCommandId,
                                              CMF_EXPLORE | (canRename ? CMF_CANRENAME : CMF_NORMAL));
    }
    if (mergeOnly)
        return -1;

    if (m_tree && !m_savedWindowProc) {
        m_savedWindowProc = std::make_unique<TreeWindowHook>(m_tree);
        m_tree->setProperty(kWindowProperty, QVariant::fromValue<void*>(this));
        m_tree->installEventFilter(m_savedWindowProc.get());
    }
    int chosen = command;
    if (show)
        chosen = menu ? menu->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, QPoint(x, y), nullptr) : 0;
    int answer = chosen;
    if (m_activeContextMenu && haveDesktop && chosen >= m_firstShellCommandId &&
        chosen <= m_lastShellCommandId) {
        InvokeShellCommand(m_activeContextMenu.get(), chosen - m_firstShellCommandId, QString());
        answer = -1;
    }
    RestoreTreeWindowProc();
    m_activeContextMenu.reset();
    return answer;
}

int qvFileExplorerShellTreeUtils_c::TrackShellContextMenu(CMenu* menu, const Pidl& pidl, int x, int y,
                                                          int insertPosition, bool addSeparator,
                                                          bool canRename)
{
    return RunShellContextMenu(menu, pidl, x, y, insertPosition, addSeparator, canRename, 0, true, false);
}

int qvFileExplorerShellTreeUtils_c::ExecuteShellContextMenuCommand(CMenu* menu, const Pidl& pidl, int x,
                                                                   int y, int insertPosition,
                                                                   bool addSeparator, bool canRename,
                                                                   int command)
{
    return RunShellContextMenu(menu, pidl, x, y, insertPosition, addSeparator, canRename, command, false,
                               false);
}

int qvFileExplorerShellTreeUtils_c::AddShellContextMenu(CMenu* menu, const Pidl& pidl, int x, int y,
                                                        int insertPosition, bool addSeparator, bool canRename)
{
    RunShellContextMenu(menu, pidl, x, y, insertPosition, addSeparator, canRename, 0, false, true);
    return -1;
}

bool qvFileExplorerShellTreeUtils_c::ContextMenuWindowProc(QObject* window, QEvent* event)
{
    qvFileExplorerShellTreeUtils_c* self = HookedObject(window);
    if (!self || !self->m_activeContextMenu)
        return false;
    long result = 0;
    return self->HandleContextMenuMessage(event, &result);
}

bool qvFileExplorerShellTreeUtils_c::HandleContextMenuMessage(QEvent* event, long* result)
{
    if (!event || !m_activeContextMenu)
        return false;
    // Menus draw and measure themselves here, so the shell menu is asked
    // only for what it may claim.
    if (SUCCEEDED(m_activeContextMenu->HandleMenuMsg(int(event->type())))) {
        if (result)
            *result = 0;
        return true;
    }
    return false;
}

void qvFileExplorerShellTreeUtils_c::RestoreTreeWindowProc()
{
    if (!m_savedWindowProc)
        return;
    if (QObject* window = static_cast<TreeWindowHook*>(m_savedWindowProc.get())->Window()) {
        window->removeEventFilter(m_savedWindowProc.get());
        window->setProperty(kWindowProperty, QVariant());
    }
    m_savedWindowProc.reset();
}

void qvFileExplorerShellTreeUtils_c::InvokeShellCommand(ShellContextMenu* contextMenu, int offset,
                                                        const QString& path)
{
    if (!contextMenu)
        return;
    const QString verb = contextMenu->GetCommandString(offset);
    QTreeWidgetItem* selected = m_tree ? m_tree->currentItem() : nullptr;
    const auto is = [&verb](const char* name) {
        return verb.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };

    if (is("rename")) {
        if (selected)
            EditItemLabel(selected);
        return;
    }
    if (is("TavrinCopyDesign") || is("TavrinRename") || is("TavrinReplace") || is("TavrinMove")) {
        QString target = path;
        if (target.isEmpty()) {
            if (!selected)
                return;
            target = GetShellItemPath(selected, true);
        }
        if (is("TavrinCopyDesign"))
            OnTavrinCopyDesign(0, 0, target);
        else if (is("TavrinRename"))
            OnTavrinRename(0, target);
        else if (is("TavrinReplace"))
            OnTavrinReplace(0, target);
        else
            OnTavrinMove(0, target);
        return;
    }
    if (is("open")) {
        QString target = path;
        if (!target.isEmpty()) {
            if (OpenPathHook(target))
                return;
        } else {
            if (!selected || OpenItemHook(selected))
                return;
            // A folder opens where it is shown: its level unfolds in the tree,
            // as Enter unfolds it. What it is, its look tells; one that does
            // not answer is not opened.
            quint32 attributes = 0;
            if (LookAtItem(selected, &attributes) != ShellLook::Answer::Answered)
                return;
            if (attributes & SFGAO_FOLDER) {
                selected->setExpanded(true);
                return;
            }
            target = GetShellItemPath(selected, true);
        }
        const qsizetype dot = target.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : target.mid(dot + 1).toUpper();
        if ((extension == QStringLiteral("DWG") || extension == QStringLiteral("DXF")) &&
            StartCADProgramForFile(target)) {
            OnCADProgramStarted();
            return;
        }
        OpenDocument(target);
        return;
    }
    if (path.isEmpty()) {
        if (!selected)
            return;
        if (is("delete") && DeleteItemHook(selected))
            return;
    }
    const bool changed = SUCCEEDED(contextMenu->InvokeCommand(m_tree, offset));
    // What the shell changed on disk shows at once: a delete in the item's
    // level, a paste in the folder pasted into.
    if (changed && path.isEmpty() && selected) {
        if (is("delete") && selected->parent())
            RefreshLevel(selected->parent(), false);
        else if (is("paste"))
            RefreshLevel(selected, false);
    }
    if (m_tree)
        m_tree->setFocus();
}

bool qvFileExplorerShellTreeUtils_c::OpenDocument(const QString& path)
{
    constexpr int kOpenOffset = 0;
    ShellContextMenu menu(path, 0);
    return menu.GetCommandString(kOpenOffset) == QLatin1String("open") &&
           SUCCEEDED(menu.InvokeCommand(m_tree, kOpenOffset));
}

bool qvFileExplorerShellTreeUtils_c::StartCADProgramForFile(const QString&)
{
    // The shell always opens drawings here (UseShellForDrawings), like every
    // other file, so no CAD program is started for them.
    return false;
}

// --- renaming

QString qvFileExplorerShellTreeUtils_c::RenamedName(const QString& oldPath, const QString& newName,
                                                    bool folder)
{
    QString extension;
    GetExtension(newName, &extension);
    QString oldExtension;
    GetExtension(oldPath, &oldExtension);
    if (extension.isEmpty() && !oldExtension.isEmpty() && !folder)
        return QStringLiteral("%1.%2").arg(newName, oldExtension);
    return newName;
}

bool qvFileExplorerShellTreeUtils_c::RenameItem(QTreeWidgetItem* item, const QString& newName)
{
    if (!item || !CanRename(item) || !ShellNamespace::IsPlainName(newName))
        return false;
    if (IsShortcutItem(item))
        return RenameShortcut(item, newName) != 0;
    const QString oldPath = GetShellItemPath(item, true);
    if (oldPath.isEmpty())
        return false;
    const QString newPath = QDir(QFileInfo(oldPath).absolutePath())
                                .filePath(RenamedName(oldPath, newName, QFileInfo(oldPath).isDir()));
    // The name the item has already: nothing to do, and nothing to say.
    if (newPath == oldPath)
        return true;

    const bool renamed = RunFileOperation(m_tree, FO_RENAME, {oldPath}, {newPath}) && PathIsThere(newPath);
    if (QTreeWidgetItem* parent = item->parent()) {
        // The level is rebuilt, and with it the item: the one under its new
        // name stays the user's current item rather than its neighbour. The
        // rebuild waits for its look, and what the wait dispatches may take
        // the level away.
        const kestHeldTreeItem held(parent, m_tree);
        RefreshLevel(parent, false);
        if (renamed && !held.IsGone())
            for (int i = 0; i < parent->childCount(); ++i)
                if (QTreeWidgetItem* child = parent->child(i);
                    m_tree && GetShellItemPath(child, true) == newPath) {
                    m_tree->setCurrentItem(child);
                    break;
                }
    }
    return renamed;
}

int qvFileExplorerShellTreeUtils_c::RenameShortcut(QTreeWidgetItem* item, const QString& newName)
{
    const QString linkPath = GetShellItemPath(item, false);
    if (linkPath.isEmpty() || !ShellNamespace::IsPlainName(newName))
        return 0;
    const QString newPath =
        QDir(QFileInfo(linkPath).absolutePath()).filePath(RenamedName(linkPath, newName, false));
    if (newPath == linkPath)
        return 1;
    if (!RunFileOperation(m_tree, FO_RENAME, {linkPath}, {newPath}))
        return 0;
    if (QTreeWidgetItem* parent = item->parent())
        RefreshLevel(parent, false);
    return 1;
}

void qvFileExplorerShellTreeUtils_c::NormalizeBackslashes(QString& path)
{
    const QString doubled = QStringLiteral("\\\\");
    const bool network = path.startsWith(doubled);
    QString rest = network ? path.mid(2) : path;
    while (rest.contains(doubled))
        rest.replace(doubled, QStringLiteral("\\"));
    path = network ? doubled + rest : rest;
}

bool qvFileExplorerShellTreeUtils_c::IsSingleCharacter(const QString& text, QChar character)
{
    return text.size() == 1 && text.at(0) == character;
}

bool qvFileExplorerShellTreeUtils_c::IsPointInEditChild(QWidget* window, QWidget* ancestor,
                                                        const QPoint& screenPoint)
{
    if (!window || !ancestor || !ancestor->isAncestorOf(window) || !qobject_cast<QLineEdit*>(window))
        return false;
    const QRect rect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // The window's rectangle with its right and bottom edges.
    return rect.adjusted(0, 0, 1, 1).contains(screenPoint);
}

// --- deleting, moving, copying

bool qvFileExplorerShellTreeUtils_c::ForEachSelectedAllowed(
    bool (qvFileExplorerShellTreeUtils_c::*allows)(QTreeWidgetItem*),
    const std::function<void(QTreeWidgetItem*)>& take)
{
    // Each item is looked at behind the window's wait, and what the wait
    // dispatches may take the others away: each is held, and used only
    // right after its own look, which its check then takes as it is.
    QList<kestHeldTreeItem> held;
    for (QTreeWidgetItem* selected : SelectedVisibleItems())
        held.append(kestHeldTreeItem(selected, m_tree));
    for (const kestHeldTreeItem& hold : std::as_const(held)) {
        QTreeWidgetItem* selected = hold.Get();
        if (!selected)
            continue;
        quint32 attributes = 0;
        const ShellLook::Answer answer = LookAtItem(selected, &attributes);
        if (answer == ShellLook::Answer::GivenUp)
            return false;
        if (answer == ShellLook::Answer::Answered && (this->*allows)(selected))
            take(selected);
    }
    return true;
}

ShellLook::Answer qvFileExplorerShellTreeUtils_c::LookAtPidl(const Pidl& pidl, quint32* attributes)
{
    // The item the menu is for was mostly looked at a moment ago.
    if (const KeptLook* kept = KeptLookOf(nullptr, pidl)) {
        *attributes = kept->attributes;
        return ShellLook::Answer::Answered;
    }
    QTreeWidgetItem* current = m_tree ? m_tree->currentItem() : nullptr;
    if (current && GetItemPidl(current) == pidl)
        return LookAtItem(current, attributes);
    ShellChild looked;
    ShellLook::Answer answer = ShellLook::Answer::Answered;
    const kestHeldTreeItem tree(nullptr, m_tree);
    {
        const kestShellLookWait wait(LookingAtText(ShellNamespace::PathFromIDList(pidl)),
                                     m_tree ? m_tree->window() : nullptr, &tree);
        *attributes =
            ShellNamespace::LookAt(pidl, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_LINK, &looked, &answer);
    }
    return tree.IsGone() ? ShellLook::Answer::GivenUp : answer;
}

QList<QTreeWidgetItem*> qvFileExplorerShellTreeUtils_c::SelectedVisibleItems() const
{
    QList<QTreeWidgetItem*> found;
    if (!m_tree)
        return found;
    const std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
        if (item->isHidden())
            return;
        if (item->isSelected())
            found << item;
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                visit(item->child(i));
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        visit(m_tree->topLevelItem(i));
    return found;
}

bool qvFileExplorerShellTreeUtils_c::DeleteSelectedItems(QTreeWidgetItem* item)
{
    QStringList paths;
    const bool looked =
        ForEachSelectedAllowed(&qvFileExplorerShellTreeUtils_c::CanDelete, [&](QTreeWidgetItem* selected) {
            const QString path = GetShellItemPath(selected, false);
            if (!path.isEmpty() && !DeleteItemHook(selected))
                paths << path;
        });
    if (!looked)
        return false;
    if (paths.isEmpty())
        return false;
    const kestHeldTreeItem heldItem(item, m_tree);
    const bool deleted = RunFileOperation(m_tree, FO_DELETE, paths);
    if (deleted && heldItem.Get() && item->parent())
        RefreshLevel(item->parent(), false);
    return deleted;
}

bool qvFileExplorerShellTreeUtils_c::MoveItemTo(QTreeWidgetItem* item, QTreeWidgetItem* target)
{
    return item && CanMove(item) && TransferItemTo(item, target, &qvFileExplorerShellTreeUtils_c::MoveFileTo);
}

bool qvFileExplorerShellTreeUtils_c::CopyItemTo(QTreeWidgetItem* item, QTreeWidgetItem* target)
{
    return item && CanCopy(item) && TransferItemTo(item, target, &qvFileExplorerShellTreeUtils_c::CopyFileTo);
}

bool qvFileExplorerShellTreeUtils_c::TransferItemTo(QTreeWidgetItem* item, QTreeWidgetItem* target,
                                                    FileTransfer transfer)
{
    if (!target)
        return false;
    // The item may go with the refresh of its level.
    QTreeWidgetItem* parent = item->parent();
    if (!(this->*transfer)(GetShellItemPath(item, false), target))
        return false;
    if (parent)
        RefreshLevel(parent, false);
    return true;
}

bool qvFileExplorerShellTreeUtils_c::CopyFileTo(const QString& source, QTreeWidgetItem* target)
{
    return TransferFileTo(FO_COPY, source, target);
}

bool qvFileExplorerShellTreeUtils_c::MoveFileTo(const QString& source, QTreeWidgetItem* target)
{
    return TransferFileTo(FO_MOVE, source, target);
}

bool qvFileExplorerShellTreeUtils_c::TransferFileTo(unsigned int operation, const QString& source,
                                                    QTreeWidgetItem* target)
{
    const QString folder = GetShellItemPath(target, true);
    if (source.isEmpty() || folder.isEmpty())
        return false;
    // A dropped name the listing would refuse is refused with its reason.
    if (const QStringList unheld = UnheldPaths({source}); !unheld.isEmpty()) {
        SystemFileName::TellRefused(m_tree, unheld);
        return false;
    }
    return PathIsThere(source) && RunFileOperation(m_tree, operation, {source}, {folder});
}

// --- the clipboard

bool qvFileExplorerShellTreeUtils_c::CopySelectedToClipboard()
{
    if (!m_tree)
        return false;
    QStringList paths;
    const bool looked =
        ForEachSelectedAllowed(&qvFileExplorerShellTreeUtils_c::CanCopy, [&](QTreeWidgetItem* selected) {
            const QString path = GetShellItemPath(selected, false);
            if (!path.isEmpty())
                paths << path;
        });
    if (!looked)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    if (paths.isEmpty())
        return false;
    clipboard->setMimeData(ShellMimeDataFromFiles(paths));
    return true;
}

bool qvFileExplorerShellTreeUtils_c::GetClipboardFiles(QStringList* paths)
{
    if (!paths)
        return false;
    if (const QClipboard* clipboard = QGuiApplication::clipboard())
        *paths << ShellFilesFromMimeData(clipboard->mimeData());
    return !paths->isEmpty();
}

bool qvFileExplorerShellTreeUtils_c::PasteClipboardFiles(QTreeWidgetItem* target)
{
    if (!target)
        return false;
    QStringList files;
    if (!GetClipboardFiles(&files))
        return false;
    const QString folder = GetShellItemPath(target, true);
    if (folder.isEmpty())
        return false;
    // Pasted names the listing would refuse are told with its reason, and
    // nothing is copied: the paste is carried whole or not at all.
    if (const QStringList unheld = UnheldPaths(files); !unheld.isEmpty()) {
        SystemFileName::TellRefused(m_tree, unheld);
        return false;
    }
    QStringList sources;
    for (const QString& file : files)
        if (!file.isEmpty() && PathIsThere(file))
            sources << file;
    // Pasting always copies: a cut elsewhere is not told apart.
    if (sources.isEmpty())
        return false;
    const bool copied = RunFileOperation(m_tree, FO_COPY, sources, {folder});
    if (copied)
        RefreshTree(0);
    return copied;
}

bool qvFileExplorerShellTreeUtils_c::DeleteItemHook(QTreeWidgetItem*)
{
    return false;
}
