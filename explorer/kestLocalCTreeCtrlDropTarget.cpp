#include "explorer/kestLocalCTreeCtrlDropTarget.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestWaitCursor.h"
#include "explorer/kestLocalCTreeCtrl.h"
#include "explorer/kestLocalDragData.h"
#include "explorer/kestLocalServerAdminTreeCmds.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QThread>

namespace {

enum : unsigned int
{
    kOverwriteQuestion = 326,
    kFetchingString = 357,
    kFetchedDropString = 373,
    kNoVaultDragString = 381,
    kNoFileListString = 382,
    kEmptyFileListString = 383,
};

// Shared by every drop target: the item last under the cursor and how many
// moves in a row it has been there.
QPersistentModelIndex g_lastHovered;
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
    if (item && onItem && index == g_lastHovered) {
        if (++g_hoverCount >= kHoverExpandCount) {
            m_pCommands->ExpandOrCollapse(item, TVE_EXPAND, false);
            g_hoverCount = 0;
            // The expansion waits for its look, and what the wait dispatched
            // may have taken the item away.
            item = index.isValid() ? m_pTree->itemFromIndex(index) : nullptr;
            onItem = item != nullptr;
        }
    } else {
        g_hoverCount = 0;
    }
    g_lastHovered = index;

    int effect = DROPEFFECT_NONE;
    if (vaultDrag()) {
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
    if (!m_pTree || !m_pCommands)
        return kDropDone;
    if (!vaultDrag()) {
        showError(m_pTree, CKestServerAdminApp::LoadString(kNoVaultDragString));
        return kDropReported;
    }
    bool onItem = false;
    QTreeWidgetItem* item = uiFileExplorerKestCommonTreeCmds_c::HitTest(m_pTree, point, &onItem);
    m_pTree->SetDropHighlight(nullptr);
    if (!item || !onItem)
        return kDropDone;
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
    if (fileName.isEmpty() || fileName == source)
        return kDropDone;
    const QString folder = m_pCommands->GetItemPath(target, false);
    const QString destination = QDir(folder).filePath(fileName);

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

    if (QFileInfo::exists(destination) && app()) {
        // Cancel stops the drop as No does: nothing was agreed to.
        const int answer = app()->MsgYesNoCancel(
            m_pTree, CKestServerAdminApp::LoadString(kOverwriteQuestion).arg(destination));
        if (answer != IDYES)
            return kDropDone;
    }
    if (source.compare(destination, Qt::CaseInsensitive) == 0)
        return kDropOnItself;

    const QString saved = QDir::currentPath();
    QString targetFolder = folder;
    if (targetFolder.isEmpty()) {
        targetFolder = saved;
    } else {
        QDir::setCurrent(targetFolder);
    }
    if (!targetFolder.endsWith(QLatin1Char('/')))
        targetFolder += QLatin1Char('/');
    {
        kestWaitCursor wait;
        if (CKestServerAdminApp* application = app()) {
            application->ShowProgress(CKestServerAdminApp::LoadString(kFetchingString), 0, false);
            application->StepProgress(fileName + QStringLiteral("   -->   ") + targetFolder, false);
            if (m_pause)
                m_pause(200);
            else
                QThread::msleep(200);
            application->HideProgress(m_pTree);
            showError(m_pTree, CKestServerAdminApp::LoadString(kFetchedDropString).arg(destination));
        }
    }
    QDir::setCurrent(saved);
    m_pCommands->Refresh(false);
    return kDropDone;
}
