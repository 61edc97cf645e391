/*
 * Decides what a drop on the local tree does and then does it. Until Register is called, the
 * drag-over handler returns no effect and the drop handler returns kDropDone. OnDragOver, run on
 * each move, keeps the hovered row in file-wide state so that a row hovered long enough expands.
 * It highlights folder rows only during a vault drag and scrolls near the edges with a pause.
 * OnDropEx checks that the drag comes from the vault and carries a file list, then makes the hit
 * row current and the preview's item. fileDrop then copies or moves an unfetched file, or, for a
 * fetched one, looks for the name, asks before overwriting and reports through the progress
 * window.
 */
#include "explorer/kestLocalCTreeCtrlDropTarget.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestWaitCursor.h"
#include "explorer/kestLocalCTreeCtrl.h"
#include "explorer/kestLocalDragData.h"
#include "explorer/BrowseForFolder.h"
#include "explorer/kestHeldTreeItem.h"
#include "explorer/kestLocalServerAdminTreeCmds.h"
#include "explorer/kestShellLookWait.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QScrollBar>
#include <QThread>

namespace {

// String ids passed to LoadString.
enum : unsigned int
{
    kOverwriteQuestion = 326,
    kFetchingString = 357,
    kFetchedDropString = 373,
    kNoVaultDragString = 381,
    kNoFileListString = 382,
    kEmptyFileListString = 383,
    kDestinationSilentString = 10120,
};

// Shared by every drop target: the item last under the cursor and how many
// moves in a row it has been there.
QPersistentModelIndex g_lastHovered;
// Reset to 0 by any move that leaves the row or misses its label, and by an expansion.
int g_hoverCount = 0;

CKestServerAdminApp* app()
{
    return KestApp();
}

bool vaultDrag()
{
    return app() && app()->m_bVaultDrag;
}

void showError(QWidget* parent, const QString& text)
{
    if (app())
        app()->MsgError(parent, text);
}

} // namespace

int kestLocalCTreeCtrlDropTarget::HoverCount()
{
    return g_hoverCount;
}

void kestLocalCTreeCtrlDropTarget::Register(kestLocalCTreeCtrl* tree, kestLocalServerAdminTreeCmds* commands)
{
    m_pTree = tree;
    m_pCommands = commands;
}

int kestLocalCTreeCtrlDropTarget::OnDragEnter(const QMimeData*, int keyState, const QPoint&)
{
    // Only vault drags get an effect; Ctrl chooses copy, anything else move.
    if (!vaultDrag())
        return DROPEFFECT_NONE;
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

int kestLocalCTreeCtrlDropTarget::OnDragOver(int keyState, const QPoint& point)
{
    if (!m_pTree || !m_pCommands)
        return DROPEFFECT_NONE;
    bool onItem = false;
    QTreeWidgetItem* item = uiFileExplorerKestCommonTreeCmds_c::HitTest(m_pTree, point, &onItem);
    const QPersistentModelIndex index(item ? m_pTree->indexFromItem(item) : QModelIndex());
    // The count grows on each consecutive move over the same item's label. Reaching
    // kHoverExpandCount expands the item and starts the count again.
    if (item && onItem && index == g_lastHovered) {
        if (++g_hoverCount >= kHoverExpandCount) {
            // Through the tree's own expansion, whose look (and the wait
            // that runs the window's events) comes after this drag event.
            m_pTree->expandItem(item);
            g_hoverCount = 0;
        }
    } else {
        g_hoverCount = 0;
    }
    g_lastHovered = index;

    int effect = DROPEFFECT_NONE;
    if (vaultDrag()) {
        // Only folder rows take the highlight and an effect; any other row, or empty space, clears
        // the highlight.
        if (item && onItem && m_pCommands->GetItemKind(item) == kKindFolder) {
            m_pTree->SetDropHighlight(item);
            effect = (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        } else {
            m_pTree->SetDropHighlight(nullptr);
        }
    }

    const QSize client = m_pTree->viewport()->size();
    QScrollBar* vertical = m_pTree->verticalScrollBar();
    QScrollBar* horizontal = m_pTree->horizontalScrollBar();
    // Each move within kScrollMargin of an edge scrolls one step toward that edge, and both axes
    // can scroll on the same move.
    if (point.y() < kScrollMargin)
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (point.x() < kScrollMargin)
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (point.y() > client.height() - kScrollMargin)
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (point.x() > client.width() - kScrollMargin)
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The pause sets the pace of scrolling up and down.
    if (point.y() < kScrollMargin || point.y() > client.height() - kScrollMargin) {
        // Only the top and bottom edges pause. m_pause replaces the sleep when it is set.
        if (m_pause)
            m_pause(kScrollPauseMs);
        else
            QThread::msleep(kScrollPauseMs);
    }
    return effect;
}

void kestLocalCTreeCtrlDropTarget::OnDragLeave()
{
    if (m_pTree)
        m_pTree->SetDropHighlight(nullptr);
}

int kestLocalCTreeCtrlDropTarget::OnDropEx(const QMimeData* data, int defaultEffect, int, const QPoint& point)
{
    // Unregistered, the drop is accepted and nothing is done.
    if (!m_pTree || !m_pCommands)
        return kDropDone;
    if (!vaultDrag()) {
        showError(m_pTree, CKestServerAdminApp::LoadString(kNoVaultDragString));
        return kDropReported;
    }
    bool onItem = false;
    QTreeWidgetItem* item = uiFileExplorerKestCommonTreeCmds_c::HitTest(m_pTree, point, &onItem);
    // Cleared before any early return, so no highlight outlives the drop.
    m_pTree->SetDropHighlight(nullptr);
    if (!item || !onItem)
        return kDropDone;
    // fileDrop takes the current item as its target, so it must be set here first.
    m_pTree->setCurrentItem(item);
    if (CKestServerAdminApp* application = app()) {
        application->m_pPreviewTree = m_pTree;
        application->m_pPreviewLocalTree = m_pTree;
        application->m_hPreviewItem = item;
    }
    const quint32 fetched = kestLocalDragData::FetchedFlag(data);
    if (!kestLocalDragData::HasFileList(data)) {
        showError(m_pTree, CKestServerAdminApp::LoadString(kNoFileListString));
        return kDropReported;
    }
    return fileDrop(kestLocalDragData::DroppedFiles(data), defaultEffect, fetched);
}

int kestLocalCTreeCtrlDropTarget::fileDrop(const QStringList& files, int defaultEffect, quint32 fetched)
{
    // An empty list is reported but still returns kDropDone, whereas a missing list returns
    // kDropReported.
    if (files.isEmpty()) {
        showError(m_pTree, CKestServerAdminApp::LoadString(kEmptyFileListString));
        return kDropDone;
    }
    // The whole path: a path cut short may name another file.
    const QString source = files.first();
    QTreeWidgetItem* target = m_pTree->currentItem();
    if (!target)
        return kDropDone;
    const QString fileName = qvFileExplorerShellTreeUtils_c::GetNameFromPath(source);
    // A name equal to the whole source means the path had no folder part, and nothing is done.
    if (fileName.isEmpty() || fileName == source)
        return kDropDone;
    const QString folder = m_pCommands->GetItemPath(target, false);
    const QString destination = QDir(folder).filePath(fileName);

    // An unfetched file is copied or moved by the commands, copy winning when both effects are
    // set, and the tree is refreshed.
    if (fetched == 0 && (defaultEffect & DROPEFFECT_COPY)) {
        m_pCommands->CopyFileTo(source, target);
        m_pCommands->RefreshTree(false);
        return kDropDone;
    }
    if (fetched == 0 && (defaultEffect & DROPEFFECT_MOVE)) {
        m_pCommands->MoveFileTo(source, target);
        m_pCommands->RefreshTree(false);
        return kDropDone;
    }

    // Whether an entry of the name is there already (a link counts,
    // wherever it leads) is asked of a look while the window waits with its
    // Cancel. Its wait runs the window's events, which may take the folder
    // or the whole tree (and this target with it) away: the drop then ends
    // with nothing done, as it does at Cancel.
    const kestHeldTreeItem held(target, m_pTree);
    // GivenUp by default, so a look that never assigns ends the drop.
    kestPathFound found = kestPathFound::GivenUp;
    {
        // The wait's scope closes before `held` is read.
        const kestShellLookWait wait(qvFileExplorerShellTreeUtils_c::LookingAtText(folder), m_pTree->window());
        found = LookAtPath(QDir::cleanPath(QDir(folder).absoluteFilePath(fileName)));
    }
    if (held.IsGone() || found == kestPathFound::GivenUp)
        return kDropDone;
    if (found == kestPathFound::NotAnswering) {
        showError(m_pTree, CKestServerAdminApp::LoadString(kDestinationSilentString).arg(folder, fileName));
        return kDropDone;
    }
    // Without an app the question is skipped and the drop goes on.
    if (found != kestPathFound::Nothing && app()) {
        // Cancel stops the drop as No does: nothing was agreed to.
        const int answer = app()->MsgYesNoCancel(
            m_pTree, CKestServerAdminApp::LoadString(kOverwriteQuestion).arg(destination));
        if (answer != IDYES)
            return kDropDone;
    }
    // Compared without case, so "C:/A/x.txt" and "c:/a/X.TXT" count as the same file. The check
    // comes after the overwrite question.
    if (source.compare(destination, Qt::CaseInsensitive) == 0)
        return kDropOnItself;

    // The working directory moves to the target folder for the step below and is restored
    // afterwards.
    const QString saved = QDir::currentPath();
    QString targetFolder = folder;
    if (targetFolder.isEmpty()) {
        targetFolder = saved;
    } else {
        QDir::setCurrent(targetFolder);
    }
    // Ends with "/" for the progress text.
    if (!targetFolder.endsWith(QLatin1Char('/')))
        targetFolder += QLatin1Char('/');
    {
        kestWaitCursor wait;
        if (CKestServerAdminApp* application = app()) {
            application->ShowProgress(CKestServerAdminApp::LoadString(kFetchingString), 0, false);
            application->StepProgress(fileName + QStringLiteral("   -->   ") + targetFolder, false);
            // The progress window stays up for 200 ms before it is hidden and the destination
            // message is shown.
            if (m_pause)
                m_pause(200);
            else
                QThread::msleep(200);
            application->HideProgress(m_pTree);
            showError(m_pTree, CKestServerAdminApp::LoadString(kFetchedDropString).arg(destination));
        }
    }
    QDir::setCurrent(saved);
    // The whole tree is refreshed once the drop has finished.
    m_pCommands->Refresh(false);
    return kDropDone;
}
