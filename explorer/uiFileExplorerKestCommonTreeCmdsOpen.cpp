// Opening the local tree's files and finding items by their shell lists.
#include "explorer/uiFileExplorerKestCommonTreeCmds_c.h"

#include "app/CKestServerAdminApp.h"
#include "explorer/qvFileExplorerShellTreeItem_c.h"
#include "platform/ShellNamespace.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTreeWidget>
#include <QUrl>

using namespace Shell;

namespace {

// Resource string: a program, script or launcher is not started from the tree.
constexpr unsigned int kProgramRefusedString = 374;

uiFileExplorerKestCommonTreeCmds_c::DocumentOpener& installedOpener()
{
    static uiFileExplorerKestCommonTreeCmds_c::DocumentOpener opener;
    return opener;
}

// Types the desktop's opener would run rather than show.
bool isRunnable(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    for (const char* runnable :
         {"application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
          "application/x-shellscript", "application/x-desktop", "application/x-ms-dos-executable",
          "application/x-msdownload", "application/x-executable-script", "application/x-perl",
          "text/x-python", "text/x-python3", "application/x-ruby", "application/x-java-archive",
          "application/x-appimage", "application/vnd.flatpak.ref", "application/x-csh"})
        if (type.inherits(QLatin1String(runnable)))
            return true;
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("desktop") || suffix == QLatin1String("sh") ||
           suffix == QLatin1String("exe") || suffix == QLatin1String("bat") || suffix == QLatin1String("com");
}

} // namespace

void uiFileExplorerKestCommonTreeCmds_c::SetDocumentOpener(DocumentOpener opener)
{
    installedOpener() = std::move(opener);
}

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
    const QString path = openablePath(item);
    if (path.isEmpty())
        return false;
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
    if (isRunnable(path)) {
        if (CKestServerAdminApp* app = KestApp())
            app->MsgError(GetTree(), CKestServerAdminApp::LoadString(kProgramRefusedString).arg(path));
        return false;
    }
    if (!QFileInfo(path).isFile())
        return false;
    const DocumentOpener& opener = installedOpener();
    if (opener)
        return opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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
    if (!current->isExpanded())
        ExpandOrCollapse(current, TVE_EXPAND, false);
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
            ExpandOrCollapse(found, TVE_EXPAND, false);
        current = found;
    }
    return names.isEmpty() ? nullptr : current;
}

QTreeWidgetItem* uiFileExplorerKestCommonTreeCmds_c::FindItemByPath(const QString& path)
{
    // The whole path: a cut one might name another file.
    return FindItemByPidl(ShellNamespace::ParseDisplayName(path));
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
