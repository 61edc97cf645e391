// Opening the local tree's files and finding items by their shell lists.
#include "explorer/uiFileExplorerKestCommonTreeCmds_c.h"

#include "app/CKestServerAdminApp.h"
#include "app/UserFileMessage.h"
#include "explorer/kestHeldTreeItem.h"
#include "explorer/qvFileExplorerShellTreeItem_c.h"
#include "platform/ShellNamespace.h"
#include "platform/ui/DesktopOpener.h"

#include <QFileInfo>
#include <QTreeWidget>

using namespace Shell;

namespace {

enum : unsigned int
{
    // A program, script or launcher is not started from the tree.
    kProgramRefusedString = 374,
    // No program is set for the file's type and no chooser could be offered.
    kNoProgramString = 9404,
    // The program set for the file's type could not be started.
    kProgramFailedString = 9601,
    // The file was changed or replaced between its check and its hand-off.
    kChangedWhileCheckedString = 9610,
};

} // namespace

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::HitTest(QTreeWidget* tree, const QPoint& point,
                                                             bool* onItem)
{
    if (onItem)
        *onItem = false;
    QTreeWidgetItem* item = tree ? tree->itemAt(point) : nullptr;
    if (!item)
        return nullptr;
    const QRect rect = tree->visualItemRect(item);
    // Icon, a gap and the label's text: the rest of the row is empty space.
    const int labelEnd =
        rect.left() + tree->iconSize().width() + 8 + tree->fontMetrics().horizontalAdvance(item->text(0)) + 4;
    if (onItem)
        *onItem = point.x() >= rect.left() && point.x() <= labelEnd;
    return item;
}

bool uiFileExplorerKestCommonTreeCmds_c::OpenItem(QTreeWidgetItem* item, int flag)
{
    if (!item)
        return false;
    FetchVirtualItem(item);
    if (openablePath(item).isEmpty())
        return false;
    // The file is looked at behind the window's wait before it is handed
    // on: one that does not answer, or whose look was given up, is not
    // opened (the wait may have taken the item away).
    const auto* shellItem = qvFileExplorerShellTreeItem_c::From(item);
    if (shellItem && shellItem->Data() && shellItem->Data()->m_kindUnknown) {
        // Listed as a file, it may be a folder: it is built as what the look
        // finds, and a folder opens in the tree, as its button opens it.
        const kestHeldTreeItem held(item, GetTree());
        const std::weak_ptr<const void> alive = Life();
        if (LookAtItemOfUnknownKind(item)) {
            if (alive.expired() || held.IsGone())
                return false;
            ExpandOrCollapse(item, TVE_EXPAND, false);
            return true;
        }
        if (alive.expired() || held.IsGone() || shellItem->Data()->m_kindUnknown)
            return false;
    } else {
        quint32 attributes = 0;
        if (LookAtItem(item, &attributes) != ShellLook::Answer::Answered)
            return false;
    }
    const QString path = openablePath(item);
    if (HandleOpenPath(path, flag))
        return true;
    return OpenFile(path, flag);
}

bool uiFileExplorerKestCommonTreeCmds_c::OpenFile(const QString& path, int)
{
    if (path.isEmpty())
        return false;
    const QString extension = QFileInfo(path).suffix().toUpper();
    if ((extension == QLatin1String("DWG") || extension == QLatin1String("DXF")) &&
        StartCADProgramForFile(path))
        return true;
    // Opening a document must never start a program: the administrator
    // double-clicks files of any origin here.
    QString typeName;
    const DesktopOpener::Outcome outcome = DesktopOpener::Open(path, &typeName);
    CKestServerAdminApp* app = KestApp();
    switch (outcome) {
    case DesktopOpener::Outcome::Opened:
    case DesktopOpener::Outcome::ChooserShown:
        return true;
    case DesktopOpener::Outcome::Runnable:
        if (app)
            app->MsgError(GetTree(), CKestServerAdminApp::LoadString(kProgramRefusedString).arg(path));
        return false;
    case DesktopOpener::Outcome::NoProgram:
        if (app)
            app->MsgError(GetTree(), CKestServerAdminApp::LoadString(kNoProgramString).arg(path, typeName));
        return false;
    case DesktopOpener::Outcome::Failed:
        if (app)
            app->MsgError(GetTree(),
                          CKestServerAdminApp::LoadString(kProgramFailedString).arg(path, typeName));
        return false;
    case DesktopOpener::Outcome::Changed:
        if (app)
            app->MsgError(GetTree(), CKestServerAdminApp::LoadString(kChangedWhileCheckedString).arg(path));
        return false;
    // The tree may show a file that has gone since, or a pipe or device
    // that is listed as a file: the user learns why nothing opened.
    case DesktopOpener::Outcome::Missing:
        if (app)
            app->MsgError(GetTree(), UserFileMessage(path, UserFileState::Missing));
        return false;
    case DesktopOpener::Outcome::NotRegular:
        if (app)
            app->MsgError(GetTree(), UserFileMessage(path, UserFileState::NotRegular));
        return false;
    case DesktopOpener::Outcome::Unreadable:
        if (app)
            app->MsgError(GetTree(), UserFileMessage(path, UserFileState::Unreadable));
        return false;
    }
    return false;
}

bool uiFileExplorerKestCommonTreeCmds_c::OpenDocument(const QString& path)
{
    return OpenFile(path, 0);
}

void uiFileExplorerKestCommonTreeCmds_c::OpenSelectedItems()
{
    for (QTreeWidgetItem* item : SelectedVisibleItems())
        OpenItem(item, 0);
}

long uiFileExplorerKestCommonTreeCmds_c::OnDoubleClick(int, int x, int y)
{
    bool onItem = false;
    QTreeWidgetItem* item = HitTest(GetTree(), QPoint(x, y), &onItem);
    if (item && onItem)
        return OpenItem(item, 0) ? 1 : 0;
    return item ? 1 : 0;
}

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::FindItemByPidl(const Pidl& pidl)
{
    QTreeWidgetItem* current = FindItemByKind(GetTree(), nullptr, kKindDesktop, false, false);
    if (!current || pidl.isNull())
        return nullptr;
    // Each expansion waits for its look, and what the wait dispatches may
    // take the items on the way away: the search then ends.
    const auto expanded = [this](QTreeWidgetItem* item) {
        const kestHeldTreeItem held(item, GetTree());
        ExpandOrCollapse(item, TVE_EXPAND, false);
        return held.Get();
    };
    if (!current->isExpanded())
        current = expanded(current);
    if (!current)
        return nullptr;
    Pidl copy = PidlCopy(pidl);
    QStringList names;
    GetPathNames(copy, &names);
    for (int i = names.size() - 1; i >= 0; --i) {
        if (names[i].isEmpty())
            return nullptr;
        QTreeWidgetItem* found = FindItemByLabel(GetTree(), current, names[i], true, false);
        if (!found)
            return nullptr;
        if (i > 0 && !found->isExpanded())
            found = expanded(found);
        if (!found)
            return nullptr;
        current = found;
    }
    return names.isEmpty() ? nullptr : current;
}

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::FindItemByPath(const QString& path)
{
    // The whole path: a cut one might name another file.
    bool givenUp = false;
    const Pidl pidl = ParsePathWaiting(path, &givenUp);
    return givenUp ? nullptr : FindItemByPidl(pidl);
}

int uiFileExplorerKestCommonTreeCmds_c::SelectItemTarget()
{
    QTreeWidget* tree = GetTree();
    QTreeWidgetItem* caret = tree ? tree->currentItem() : nullptr;
    const int kind = GetItemKind(caret);
    if (kind != kKindFile && kind != kKindFileByPath)
        return 0;
    const QString path = GetItemPath(caret, false);
    if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\")))
        return 0;
    if (QTreeWidgetItem* found = FindItemByPidl(GetItemPidl(caret)))
        tree->setCurrentItem(found);
    return 0;
}
