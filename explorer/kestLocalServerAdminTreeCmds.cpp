/*
 * Adapts the shared local tree commands to the administration tool. Many hooks answer 0, false or
 * nothing. Root labels come from a fixed table, and the default folder is looked at off the
 * window's thread, with the result kept in m_strDefaultFolder. The context menu loads menu 110 and
 * renumbers two verbs, then adds the shell's menu for an item that answered a look.
 * CompareWithVault and RefreshVaultStates ask the connection for a document summary by file name
 * and treat code 41 as a lost connection. Most methods reach the application through KestApp(),
 * and do nothing or answer empty when it is null.
 */
#include "explorer/kestLocalServerAdminTreeCmds.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestBulkSelectionTarget.h"
#include "app/kestWaitCursor.h"
#include "explorer/kestShellLookWait.h"
#include "model/kestDocumentSummary.h"
#include "platform/MessageBox.h"
#include "platform/ui/CMenu.h"
#include "readers/kestStorageFile.h"

#include <QTreeWidget>

#include <memory>

namespace {

// Resource id of the menu that ShowContextMenu loads.
constexpr unsigned int kLocalTreeMenu = 110;

// String resource ids of the messages and the progress text used below.
enum : unsigned int
{
    kNoPathString = 366,
    kSummaryFailedString = 367,
    kNotInVaultString = 368,
    kNoAccessString = 369,
    kNoFileTimeString = 370,
    kLocalNewerString = 371,
    kSameTimeString = 372,
    kRefreshingStatesString = 376,
};

struct KindLabel
{
    int kind;
    unsigned int stringId;
};
// Root kinds and their label strings; GetKindLabel answers an empty string for any kind not listed
// here.
constexpr KindLabel kKindLabels[] = {
    {kKindDesktop, 578},     {kKindVaultFolder, 355}, {kKindMyComputer, 575},
    {kKindMyDocuments, 577}, {kKindNetwork, 579},     {kKindDefaultFolder, 580},
    {kKindRecent, 620},      {kKindFavorites, 621},   {kKindSamples, 664},
};

} // namespace

kestLocalServerAdminTreeCmds::kestLocalServerAdminTreeCmds(QTreeWidget* tree) : kestLocalTreeCmds(tree)
{
    // During construction, virtual calls resolve to this class's getters, so a subclass's
    // overrides do not change the lists built here.
    m_icons.BuildLists(GetFilesBitmapId(), GetMainBitmapId(), -1);
}

// The CAD program's own menu verbs have no effect here.
int kestLocalServerAdminTreeCmds::OnTavrinRename(int, const QString&)
{
    return 0;
}

int kestLocalServerAdminTreeCmds::OnTavrinReplace(int, const QString&)
{
    return 0;
}

int kestLocalServerAdminTreeCmds::OnTavrinMove(int, const QString&)
{
    return 0;
}

int kestLocalServerAdminTreeCmds::OnTavrinCopyDesign(int, int, const QString&)
{
    return 0;
}

bool kestLocalServerAdminTreeCmds::UseShortCadExtensions()
{
    return false;
}

// No vault folder root is added, and IsKindShown never shows kKindVaultFolder either.
bool kestLocalServerAdminTreeCmds::AddVaultFolderRoot(QTreeWidgetItem*)
{
    return false;
}

void kestLocalServerAdminTreeCmds::OnCommand40020(int) {}

void kestLocalServerAdminTreeCmds::OnCommand40010(int) {}

void kestLocalServerAdminTreeCmds::OnCommand40021(int) {}

void kestLocalServerAdminTreeCmds::OnCommand40059(int) {}

// With this false, GetStateImage answers false, GetStateFromFileTime reports state 0, and
// UpdateStateFromFileTime returns at once.
bool kestLocalServerAdminTreeCmds::AreStateImagesShown()
{
    return false;
}

QString kestLocalServerAdminTreeCmds::GetComputerLabel()
{
    const CKestServerAdminApp* app = KestApp();
    return app ? app->m_strComputerName : QString();
}

QString kestLocalServerAdminTreeCmds::GetKindFolderPath(int kind)
{
    // Every other kind uses the special path; only the default folder consults the application.
    if (kind != kKindDefaultFolder)
        return GetKindSpecialPath(kind);
    const CKestServerAdminApp* app = KestApp();
    if (!app)
        return QString();
    // A folder that has to be looked at is known as its last look found it:
    // the window's thread does not look again.
    const CKestServerAdminApp::DefaultFolder found = app->GetDefaultFolder();
    // The cached value is empty until LookForKindFolder succeeds once.
    return found.toCheck ? m_strDefaultFolder : found.folder;
}

bool kestLocalServerAdminTreeCmds::LookForKindFolder(int kind)
{
    const CKestServerAdminApp* app = KestApp();
    // True means nothing has to be waited for: another kind, no application, or a folder that
    // needs no check.
    if (kind != kKindDefaultFolder || !app)
        return true;
    const CKestServerAdminApp::DefaultFolder found = app->GetDefaultFolder();
    if (!found.toCheck)
        return true;
    // The working folder may lie on a volume that does not answer.
    const auto checked = std::make_shared<QString>();
    // Checked after the wait, so a tree destroyed during it is never written to.
    const std::weak_ptr<const void> alive = Life();
    QTreeWidget* tree = GetTree();
    // A look that was abandoned, or a tree that is gone, leaves m_strDefaultFolder unchanged and
    // answers false.
    if (!kestShellLookWait::RunOffThread(
            qvFileExplorerShellTreeUtils_c::LookingAtText(found.folder), tree ? tree->window() : nullptr,
            nullptr, [checked, found] { *checked = CKestServerAdminApp::CheckedDefaultFolder(found); }) ||
        alive.expired())
        return false;
    m_strDefaultFolder = *checked;
    return true;
}

QString kestLocalServerAdminTreeCmds::GetKindLabel(int kind)
{
    for (const KindLabel& label : kKindLabels)
        if (label.kind == kind)
            return CKestServerAdminApp::LoadString(label.stringId);
    return QString();
}

bool kestLocalServerAdminTreeCmds::IsKindShown(int kind)
{
    // Desktop, My Computer, My Documents and Network always show; in folders-only mode the default
    // folder is hidden too.
    return kind == kKindDesktop || kind == kKindMyComputer || kind == kKindMyDocuments ||
           kind == kKindNetwork || (kind == kKindDefaultFolder && !m_foldersOnly);
}

void kestLocalServerAdminTreeCmds::SetFoldersOnly(bool foldersOnly)
{
    // Files are hidden whenever only folders are wanted.
    m_foldersOnly = foldersOnly;
    SetShowFiles(!foldersOnly);
}

int kestLocalServerAdminTreeCmds::EnsureGlobalSettings()
{
    CKestServerAdminApp* app = KestApp();
    // Settings are refreshed only when m_nUpdateMode is 0; the result is always 0.
    if (app && app->m_nUpdateMode == 0)
        app->RefreshGlobalSettings();
    return 0;
}

bool kestLocalServerAdminTreeCmds::HandleOpenPath(const QString&, int)
{
    return false;
}

void kestLocalServerAdminTreeCmds::FillVaultFolder(QTreeWidgetItem*, int, int, int) {}

// Answers 1 without adding anything.
int kestLocalServerAdminTreeCmds::AddVaultFolder(QTreeWidgetItem*)
{
    return 1;
}

int kestLocalServerAdminTreeCmds::QueryItemFlags(const QString&, int*, int*, int*)
{
    return 0;
}

void kestLocalServerAdminTreeCmds::ApplyItemValue1(QTreeWidgetItem*, int) {}

bool kestLocalServerAdminTreeCmds::IsCommandLocked()
{
    return false;
}

bool kestLocalServerAdminTreeCmds::IsLoggedIn()
{
    const CKestServerAdminApp* app = KestApp();
    return app && app->m_bLoggedIn;
}

int kestLocalServerAdminTreeCmds::CompareLocalFileTime(const QString& path, qint64 time, bool flag)
{
    return CKestServerAdminApp::CompareLocalFileTime(path, time, flag);
}

kestConnection* kestLocalServerAdminTreeCmds::GetConnection()
{
    CKestServerAdminApp* app = KestApp();
    // Points into the application's own connection member; null without an application.
    return app ? &app->m_connection : nullptr;
}

bool kestLocalServerAdminTreeCmds::ReplaceFromVault(const QString&, const QString&, bool, bool)
{
    return false;
}

void kestLocalServerAdminTreeCmds::AddSelectionToBulkLoad()
{
    CKestServerAdminApp* app = KestApp();
    // Nothing happens unless the bulk load dialog is open.
    if (app && app->m_pBulkLoadDlg)
        app->m_pBulkLoadDlg->AddBulkSelection();
}

// --- the menu

int kestLocalServerAdminTreeCmds::ShowContextMenu(int, int x, int y, bool locked)
{
    QTreeWidget* tree = GetTree();
    CMenu menu;
    // Without a tree, or when the menu fails to load, no command is returned.
    if (!tree || !menu.LoadMenu(kLocalTreeMenu))
        return 0;
    // These items are removed so that their ids can be reused: "compare with vault" and "refresh
    // vault states" keep their text but return kCommandCompare (40050) and kCommandRefreshStates
    // (40058).
    for (int command : {kCommandGetLatest, kCommandCompare, kCommandRefreshStates})
        menu.DeleteMenu(unsigned(command), MF_BYCOMMAND);
    menu.ModifyMenu(kCommandCompareWithVault, MF_BYCOMMAND, kCommandCompare,
                    menu.GetMenuString(kCommandCompareWithVault, MF_BYCOMMAND));
    menu.ModifyMenu(kCommandRefreshVaultStates, MF_BYCOMMAND, kCommandRefreshStates,
                    menu.GetMenuString(kCommandRefreshVaultStates, MF_BYCOMMAND));
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return 0;

    bool onItem = false;
    // The current item changes only when the click lands on the item itself.
    QTreeWidgetItem* item = HitTest(tree, QPoint(x, y), &onItem);
    if (item && onItem)
        tree->setCurrentItem(item);
    // Add to vault is grayed when the caller passes locked; Open is always grayed.
    popup->EnableMenuItem(kCommandAddToVault, locked || IsCommandLocked() ? MF_GRAYED : MF_ENABLED);
    popup->EnableMenuItem(kCommandOpen, MF_GRAYED);
    // Menus take screen coordinates, and x and y are viewport coordinates.
    const QPoint screen = tree->viewport()->mapToGlobal(QPoint(x, y));

    // Items that are missing, label-locked or the vault folder get the tree's menu without a shell
    // look.
    if (!item || IsLabelLocked(item) || GetItemKind(item) == kKindVaultFolder)
        return popup->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, screen, nullptr);
    // What the item allows is what one look at it finds, behind the
    // window's wait: given up, no menu comes; an item that did not answer
    // has the tree's own menu alone.
    quint32 attributes = 0;
    const ShellLook::Answer looked = LookAtItem(item, &attributes);
    if (looked == ShellLook::Answer::GivenUp)
        return 0;
    if (looked != ShellLook::Answer::Answered)
        return popup->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, screen, nullptr);
    const int chosen = TrackShellContextMenu(popup, GetItemPidl(item), screen.x(), screen.y(),
                                             popup->GetMenuItemCount(), true, CanRename(item));
    if (chosen == -1)
        Refresh(false);
    return chosen;
}

// --- the vault

void kestLocalServerAdminTreeCmds::CompareWithVault()
{
    // The wait cursor lasts until the function returns, including on every early return.
    kestWaitCursor wait;
    QTreeWidget* tree = GetTree();
    CKestServerAdminApp* app = KestApp();
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    const int kind = GetItemKind(item);
    // Only file items are compared; any other kind returns without a message.
    if (!app || (kind != kKindFile && kind != kKindFileByPath))
        return;
    const QString path = GetItemPath(item, false);
    if (path.isEmpty()) {
        app->MsgError(tree, CKestServerAdminApp::LoadString(kNoPathString));
        return;
    }
    // The vault knows the file by its name alone.
    const QString fileName = GetNameFromPath(path);
    kestDocumentSummary summary;
    int code = 0;
    const bool ok = GetConnection()->GetDocumentSummary(fileName, QString(), &summary, code);
    // The connection is shown as lost only for code 41; any other answer counts as connected.
    app->UpdateConnectionState(app->m_pPreviewTree.data(), code != 41);
    if (!ok) {
        if (code == 41)
            app->MsgConnectionLost(tree);
        else
            app->MsgServerError(tree, code, CKestServerAdminApp::LoadString(kSummaryFailedString));
        return;
    }
    // An empty project means the vault does not hold the file.
    if (summary.m_Project.isEmpty()) {
        app->MsgError(tree, CKestServerAdminApp::LoadString(kNotInVaultString));
        return;
    }
    // Only access values 1 and 2 allow the comparison.
    if (summary.m_Access != 1 && summary.m_Access != 2) {
        app->MsgError(tree, CKestServerAdminApp::LoadString(kNoAccessString).arg(fileName));
        return;
    }
    qint64 localTime = 0;
    if (!kestStorageFile::GetFileModifiedTime(path, localTime)) {
        app->MsgError(tree, CKestServerAdminApp::LoadString(kNoFileTimeString).arg(fileName));
        return;
    }
    // The user is asked only when the local copy is not older. Local 1000 against saved 900 asks
    // the "local newer" question, and equal times ask the "same time" one. Any answer but Yes
    // stops, while an older local copy goes on without asking.
    if (localTime >= summary.m_SavedTime) {
        const unsigned int question = localTime == summary.m_SavedTime ? kSameTimeString : kLocalNewerString;
        if (app->MsgYesNoCancelOnPreview(tree, CKestServerAdminApp::LoadString(question).arg(fileName)) !=
            IDYES)
            return;
    }
    if (ReplaceFromVault(path, fileName, true, true))
        Refresh(false);
}

void kestLocalServerAdminTreeCmds::RefreshVaultStates(int)
{
    CKestServerAdminApp* app = KestApp();
    kestWaitCursor wait;
    // The tree is refreshed before the walk and again after it.
    Refresh(false);
    if (!app)
        return;
    app->ShowProgress(CKestServerAdminApp::LoadString(kRefreshingStatesString), 25, false);
    // The cached vault folder item is used when set; otherwise the tree is searched for one.
    QTreeWidgetItem* folder = m_vaultFolderItem
                                  ? m_vaultFolderItem
                                  : FindItemByKind(GetTree(), nullptr, kKindVaultFolder, false, false);
    if (!folder) {
        app->HideProgress(nullptr);
        return;
    }
    // Only direct children are visited. Items that are not files, or have no path, are skipped
    // without asking the server.
    for (int i = 0; i < folder->childCount(); ++i) {
        QTreeWidgetItem* child = folder->child(i);
        const int kind = GetItemKind(child);
        const QString path = GetItemPath(child, false);
        if ((kind != kKindFile && kind != kKindFileByPath) || path.isEmpty())
            continue;
        kestDocumentSummary summary;
        int code = 0;
        const bool ok = GetConnection()->GetDocumentSummary(GetItemName(child), QString(), &summary, code);
        // The connection state is updated after every child's query, so a lost connection shows at
        // once.
        app->UpdateConnectionState(app->m_pPreviewTree.data(), code != 41);
        qint64 localTime = 0;
        if (ok && !summary.m_Project.isEmpty() && (summary.m_Access == 1 || summary.m_Access == 2))
            kestStorageFile::GetFileModifiedTime(path, localTime);
    }
    app->StepProgress(QString(), true);
    app->HideProgress(nullptr);
    Refresh(false);
}
