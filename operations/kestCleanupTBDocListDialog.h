#pragma once
// The clean-up of unused toolbox documents: lists the vault's unused
// documents that are not revision-managed, as the server reports them, and
// deletes the ones the administrator checks.
//
// The list is fetched on a worker thread while the UI thread keeps pumping
// behind the application's progress window, whose Cancel abandons the fetch
// and closes the dialog. A cancelled fetch stops the worker's socket waits,
// so the worker is always joined before the dialog goes on: its result never
// reaches a dialog that has moved on.

#include "app/controls/CResizingDialog.h"
#include "model/kestArrayOfCStringArrays.h"
#include "protocol/kestError.h"

#include <atomic>
#include <thread>

class kestAdminConnection;
class kestCleanupTBDocListGrid;

class kestCleanupTBDocListDialog : public CResizingDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 253;
    enum : int
    {
        kGrid = 1587,
        kDelete = 1583,
        kCheckAll = 1584,
        kClearAll = 1585,
        kNote = 1586,
        kHelp = 1477,
    };

    explicit kestCleanupTBDocListDialog(QWidget* parent = nullptr);
    ~kestCleanupTBDocListDialog() override;

    bool OnInitDialog() override;

    // Starts the worker and pumps messages until it has ended or the
    // progress window's Cancel was pressed.
    void FetchUnusedDocuments();
    static unsigned int FetchThreadProc(kestCleanupTBDocListDialog* dialog, kestAdminConnection* connection);
    // Abandons the fetch under way and waits for its worker to end.
    void CancelFetch();

    void UpdateButtons(int rows, int checked);
    // Deletes the checked documents one by one, from the last row up.
    void DeleteCheckedDocuments();
    // The grid's message 1146: its row and checked counts.
    Q_INVOKABLE void OnUpdateButtonsMessage(int rows, int checked);

    kestCleanupTBDocListGrid* Grid() const { return m_pGrid; }
    bool WasFetchCancelled() const { return m_bCancelled.load(); }
    const kestError& GetFetchError() const { return m_error; }

protected:
    bool OnHelpInfo() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Waits for the worker, if there is one.
    void closeFetchThread();

    kestCleanupTBDocListGrid* m_pGrid = nullptr;
    kestUnusedNonRevManagedDocsInfo m_docs;
    kestError m_error;
    std::thread m_fetchThread;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bCancelled{false};
};
