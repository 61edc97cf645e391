/*
 * Lets the administrator delete unused, non-revision-managed documents from the vault.
 * OnInitDialog sets up the grid and shows the progress window, then calls FetchUnusedDocuments,
 * which runs FetchThreadProc on a worker thread and pumps events until the worker clears
 * m_bRunning or the user cancels. The worker writes m_docs and m_error directly, and the UI thread
 * reads them only after closeFetchThread has joined it. A cancel, a fetch error or an empty table
 * ends the dialog; otherwise the rows fill the grid. Deletion later goes through the application's
 * main connection, not the admin connection the fetch used, and the grid reports its counts back
 * through OnUpdateButtonsMessage.
 */
#include "operations/kestCleanupTBDocListDialog.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestStatusDialog.h"
#include "model/kestFileData.h"
#include "operations/kestCleanupTBDocListGrid.h"
#include "platform/MessageBox.h"
#include "platform/ResourceSet.h"
#include "platform/Socket.h"
#include "platform/ui/CWaitCursor.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestReplyCodes.h"

#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>

#include <new>

namespace {

// The icon file is looked up by this number as its name, e.g. "128.png" in the icons set.
constexpr unsigned int kCleanupIconId = 128;

// String table ids, loaded through cleanupText.
enum : unsigned int
{
    kCleanupWorkingText = 738,
    kCleanupNoGridText = 742,
    kCleanupNothingCheckedText = 743,
    kCleanupFetchFailedText = 744,
    kCleanupNothingUnusedText = 745,
    kCleanupDocumentsLockedText = 746,
    kCleanupDeleteFailedText = 747,
    kCleanupConfirmDeleteText = 748,
};

// Replies to the deletion: the document is gone already, or it is locked.
constexpr int kCleanupUnknownDocument = 22;
constexpr int kCleanupDocumentLocked = 108;
// A deletion ending with this code shows the connection-lost message instead of the generic server
// error box.
constexpr int kCleanupConnectionLost = 41;

QString cleanupText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// Every row must have all six texts: the server sends the table as six
// lists, and lists that are missing or of other lengths are a broken answer.
bool isWholeTable(const kestUnusedNonRevManagedDocsInfo& table)
{
    // An empty table counts as whole even if its lists were never set up. For three rows, a column
    // list holding two entries makes the table broken.
    const int rows = table.GetRowCount();
    if (rows == 0)
        return true;
    if (!table.IsInitialized())
        return false;
    for (int column = 0; column < kestUnusedNonRevManagedDocsInfo::kColumns; ++column) {
        const QStringList* list = table.GetList(column);
        if (!list || list->size() != rows)
            return false;
    }
    return true;
}

} // namespace

kestCleanupTBDocListDialog::kestCleanupTBDocListDialog(QWidget* parent) : CResizingDialog(IDD, parent)
{
    kestCleanupTBDocListGrid::RegisterTemplateClass();
    // The grid grows with the dialog in both directions, OK, Delete and Help follow the
    // bottom-right corner, and the check buttons and note move only vertically.
    SetControlAnchor(kGrid, ANCHOR_SIZE_X | ANCHOR_SIZE_Y);
    for (int id : {int(IDOK), int(kDelete), int(kHelp)})
        SetControlAnchor(id, ANCHOR_MOVE_X | ANCHOR_MOVE_Y);
    for (int id : {int(kCheckAll), int(kClearAll), int(kNote)})
        SetControlAnchor(id, ANCHOR_MOVE_Y);

    OnCommand(kDelete, [this] { DeleteCheckedDocuments(); });
    OnCommand(kCheckAll, [this] {
        if (m_pGrid)
            m_pGrid->CheckAll();
    });
    OnCommand(kClearAll, [this] {
        if (m_pGrid)
            m_pGrid->UncheckAll();
    });
    OnCommand(kHelp, [this] { OnHelpInfo(); });
}

kestCleanupTBDocListDialog::~kestCleanupTBDocListDialog()
{
    // Joins a worker that may still be running before the members it writes are destroyed.
    CancelFetch();
}

bool kestCleanupTBDocListDialog::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    const QString iconPath =
        ResourceSet::Find(QStringLiteral("icons"), QStringLiteral("%1.png").arg(kCleanupIconId));
    if (!iconPath.isEmpty())
        setWindowIcon(QIcon(iconPath));
    CKestServerAdminApp* app = KestApp();
    m_pGrid = GetDlgItemAs<kestCleanupTBDocListGrid>(kGrid);
    // Without the grid nothing can be shown, so the dialog reports an error and closes.
    if (!m_pGrid) {
        app->MsgError(this, cleanupText(kCleanupNoGridText));
        EndDialog(IDCANCEL);
        return true;
    }
    m_pGrid->SetParentDialog(this);
    m_pGrid->SetupGrid();

    // While the list is fetched the progress window takes the input, so
    // nothing starts another request on the connection the worker uses.
    kestStatusDialog* status = app->GetStatusDialog();
    // The progress window's modality is raised only while it is hidden, and the same condition
    // restores the remembered value afterwards.
    const Qt::WindowModality modality = status ? status->windowModality() : Qt::NonModal;
    if (status && !status->isVisible())
        status->setWindowModality(Qt::ApplicationModal);
    app->ShowProgress(cleanupText(kCleanupWorkingText), -1, true);
    FetchUnusedDocuments();
    app->HideProgress(m_bCancelled ? nullptr : this);
    if (status && !status->isVisible())
        status->setWindowModality(modality);

    // The outcomes are checked in order: a cancel closes silently, then an error is reported, then
    // an empty table gets an information box.
    if (m_bCancelled) {
        EndDialog(IDCANCEL);
        return true;
    }
    if (m_error.GetErrorCode() != 0) {
        app->MsgServerError(this, m_error.GetErrorCode(), cleanupText(kCleanupFetchFailedText));
        EndDialog(IDCANCEL);
        return true;
    }
    if (!m_docs.HasRows()) {
        app->MsgInfo(this, cleanupText(kCleanupNothingUnusedText));
        EndDialog(IDCANCEL);
        return true;
    }
    const int rows = m_docs.GetRowCount();
    // LockUpdate returns the earlier lock state; the grid is unlocked and redrawn only if it was
    // not locked already, so an outer lock stays in force.
    const bool wasLocked = m_pGrid->LockUpdate(true);
    for (int i = 0; i < rows; ++i) {
        QString c0, c1, c2, c3, c4, c5;
        m_docs.GetRow(i, c0, c1, c2, c3, c4, c5);
        // The server's columns go to the grid in the order 0, 2, 3, 4, 1, 5.
        m_pGrid->AddRow(c0, c2, c3, c4, c1, c5);
    }
    if (!wasLocked) {
        m_pGrid->LockUpdate(false);
        m_pGrid->Redraw();
    }
    // Zero checked disables Delete and Clear All, and enables Check All whenever there are rows.
    UpdateButtons(int(m_pGrid->GetRowCount()), 0);
    UpdateData(false);
    return true;
}

void kestCleanupTBDocListDialog::FetchUnusedDocuments()
{
    // This joins any earlier worker, but it also sets m_bCancelled, which is why the flag is reset
    // just after.
    CancelFetch();
    // m_bRunning is set before the thread starts, so the loop cannot see it false before the
    // worker has even begun.
    m_bRunning = true;
    m_bCancelled = false;
    CKestServerAdminApp* app = KestApp();
    m_fetchThread = std::thread(&kestCleanupTBDocListDialog::FetchThreadProc, this, &app->m_adminConnection);
    while (m_bRunning.load()) {
        if (app->IsProgressCancelled()) {
            CancelFetch();
            break;
        }
        // The worker posts an event when it ends, so this wait always wakes.
        if (m_bRunning.load())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Joins the worker whether it ended on its own or was cancelled.
    closeFetchThread();
}

unsigned int kestCleanupTBDocListDialog::FetchThreadProc(kestCleanupTBDocListDialog* dialog,
                                                         kestAdminConnection* connection)
{
    {
        // A cancel abandons the request's socket waits at once.
        Socket::WaiterScope cancel([dialog] { return dialog->m_bCancelled.load(); });
        try {
            dialog->m_error = connection->GetUnusedNonRevManagedDocsInfo(dialog->m_docs);
            // A reply that reports success but has lists of the wrong lengths becomes a
            // communication error.
            if (dialog->m_error.IsOK() && !isWholeTable(dialog->m_docs))
                dialog->m_error = kestError(kestReplyCodes::kCommunication);
        } catch (const std::bad_alloc&) {
            dialog->m_error = kestError(kestReplyCodes::kMemory);
        } catch (...) {
            // A fetch that broke off must not read as a vault without
            // unused documents.
            dialog->m_error = kestError(kestReplyCodes::kCommunication);
        }
    }
    // The flag is cleared before the empty queued call is posted; in the other order the UI thread
    // could wake, still see the worker running, and wait again for an event that never comes.
    dialog->m_bRunning = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    return 0;
}

void kestCleanupTBDocListDialog::CancelFetch()
{
    // Setting the flag before joining makes the worker's socket waits return, so the join does not
    // wait out a slow reply.
    m_bCancelled = true;
    closeFetchThread();
}

void kestCleanupTBDocListDialog::closeFetchThread()
{
    if (m_fetchThread.joinable())
        m_fetchThread.join();
}

void kestCleanupTBDocListDialog::UpdateButtons(int rows, int checked)
{
    const auto enable = [this](int id, bool on) {
        // A button's state is touched only when it differs from the wanted one.
        if (QWidget* button = GetDlgItem(id); button && button->isEnabled() != on)
            button->setEnabled(on);
    };
    // With 5 rows and 5 checked: Delete is on, Check All is off and Clear All is on.
    enable(kDelete, checked > 0);
    enable(kCheckAll, checked < rows);
    enable(kClearAll, checked > 0);
}

void kestCleanupTBDocListDialog::OnUpdateButtonsMessage(int rows, int checked)
{
    UpdateButtons(rows, checked);
}

void kestCleanupTBDocListDialog::DeleteCheckedDocuments()
{
    if (!m_pGrid)
        return;
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    // The count is refreshed from the grid before it is read.
    m_pGrid->RecountChecked();
    const int checked = m_pGrid->GetCheckedCount();
    if (checked == 0) {
        app->MsgWarning(this, cleanupText(kCleanupNothingCheckedText));
        return;
    }
    if (app->MsgOkCancel(this, cleanupText(kCleanupConfirmDeleteText)) != IDOK)
        return;

    const bool wasLocked = m_pGrid->LockUpdate(true);
    app->ShowProgress(cleanupText(kCleanupWorkingText), checked, false);
    kestFileData answers;
    // The box names the last request that failed: a later success must not
    // turn a failure into "error 0".
    int failedCode = 0;
    // Going from the last row up means RemoveRow never shifts a row still to be visited: with rows
    // 2 and 4 checked, removing 4 first leaves row 2 where it was.
    for (ROWCOL row = m_pGrid->GetRowCount(); row >= 1; --row) {
        QString name;
        if (!m_pGrid->IsRowChecked(row) || !m_pGrid->GetDocumentName(row, name))
            continue;
        app->StepProgress(name, true);
        int code = 0;
        app->m_connection.DeleteDocument(name, QString(), answers, code);
        // A document the server no longer knows is treated as deleted, and its row is removed.
        if (code == 0 || code == kCleanupUnknownDocument)
            m_pGrid->RemoveRow(row);
        else
            failedCode = code;
    }
    app->HideProgress(this);
    if (!wasLocked) {
        m_pGrid->LockUpdate(false);
        m_pGrid->Redraw();
    }
    UpdateButtons(int(m_pGrid->GetRowCount()), m_pGrid->GetCheckedCount());

    // Only the last failure is reported, with one message after the whole run.
    switch (failedCode) {
    case 0:
        break;
    case kCleanupConnectionLost:
        app->MsgConnectionLost(this);
        break;
    case kCleanupDocumentLocked:
        app->MsgWarning(this, cleanupText(kCleanupDocumentsLockedText));
        break;
    default:
        app->MsgServerError(this, failedCode, cleanupText(kCleanupDeleteFailedText));
        break;
    }
}

bool kestCleanupTBDocListDialog::OnHelpInfo()
{
    KestApp()->ShowHelp(int(IDD));
    return true;
}

void kestCleanupTBDocListDialog::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+A checks every row, and the base class still handles the key afterwards.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier) && m_pGrid)
        m_pGrid->CheckAll();
    CResizingDialog::keyPressEvent(event);
}
