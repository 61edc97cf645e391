#pragma once
// The full-text search page: search on or off, the two folders the search
// needs (kept in the server's own form, as the vault's global settings hold
// them), the catalog state the server reports, and the two long catalog
// operations. Those run on a worker thread, with the rebuild's vault lock
// and its release, while the page waits for it, disabled, with the progress
// window showing and taking the input: its Cancel gives the wait up at
// once. The server answers an operation only once it is done, so the worker
// waits for as long as the connection lives; after a Cancel the application
// waits for a rebuild out of sight, which still rebuilds once it has reset
// and releases the lock the page took once the server has answered.

#include "app/kestAdminPageBase.h"
#include "model/kestCatalogStatus.h"
#include "pages/projects/kestCatalogRun.h"

#include <QString>

#include <memory>

class kestSearchPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 173;
    static constexpr int kDefaultWaitStepMs = 5000;
    // The subfolder the search data lies in below the chosen folder.
    static QString SearchSubfolder() { return QStringLiteral("MSSearch"); }
    // The folder with the search subfolder, in the server's form ("%s\%s"),
    // unless it is empty or already names the subfolder.
    static QString WithSearchSubfolder(const QString& folder);

    kestSearchPP();
    ~kestSearchPP() override;

    bool OnInitDialog() override;
    bool OnCmdMsg(unsigned int id) override;

    // Asks where the server runs, once for the page (see OnCmdMsg).
    void DecideServerIsLocal();
    // Reads the page whole; a failed read leaves it offline.
    void LoadSettings() { LoadPage(); }
    void ShowStatus();
    void EnableControls();
    bool SaveSettings();
    void OnBrowsePdmiFolder();
    void OnBrowseCatalogFolder();
    void OnRebuild();
    void OnReset();

    // Page state the tests read, and the wait's step they shorten.
    bool IsServerLocal() const { return m_bServerIsLocal; }
    bool IndexNeedsRebuild() const { return m_bIndexNeedsRebuild; }
    bool IsBusy() const { return m_bBusy; }
    bool HasWorker() const { return m_run != nullptr; }
    const kestCatalogStatus& GetCatalogStatus() const { return m_catalogStatus; }
    void SetWaitStepMs(int milliseconds) { m_nWaitStepMs = milliseconds; }
    // Steps the last wait took, the first included.
    int LastWaitSteps() const { return m_nWaitSteps; }

protected:
    bool SavePage() override { return SaveSettings(); }
    void ReadPage() override;

private:
    // Control ids of the template.
    enum : int
    {
        kEnabled = 1573,
        kPdmiFolder = 1578,
        kBrowsePdmi = 1579,
        kCatalogFolder = 1314,
        kBrowseCatalog = 1315,
        kSave = 1575,
        kStatus = 1581,
        kRebuild = 1582,
        kReset = 1583,
        kServerName = 1580,
        kServiceText = 1437,
        kNoCatalogText = 1438,
        kCatalogText = 1439,
        kIndexed = 1440,
        kWaiting = 1442,
    };
    // How the worker ended: given up by the user (the run's end unknown),
    // or the run's end.
    struct WorkerEnd
    {
        bool cancelled = false;
        // Given up before the reset left: the catalog is as it was.
        bool catalogUntouched = false;
        kestCatalogRun::End run;
    };
    // Settles the vault lock for a rebuild: whether the worker takes it, or
    // holds on the lock an earlier rebuild took, or the lock is not the
    // page's (held before). False, told, when it could not be settled.
    bool lockForRebuild(kestCatalogRun::Lock& lock);
    // The words for a rebuild given up before it locked or sent anything:
    // advice the page lets the user follow as it stands now.
    unsigned int rebuildNotStartedStringId();
    // The lock an earlier rebuild, waited for out of sight, holds and hands
    // on; Unsettled when the wait for its answer was given up.
    kestCatalogRun::Handing takeEarlierLock();
    // Runs the catalog requests on the worker and waits for it; after a
    // Cancel the application keeps a rebuild's run until it has ended.
    WorkerEnd runCatalogWorker(bool rebuild, kestCatalogRun::Lock lock);
    // False when the progress window's Cancel ended the wait first.
    bool waitForWorker();
    // Tells how an operation that did not end done ended; true when it was done.
    bool reportWorkerEnd(const WorkerEnd& end, unsigned int leftRunningId, unsigned int answerLostId);
    void reportUnlockFailure(const kestCatalogRun::End& end);
    void browse(int editId, bool searchSubfolder);
    void enable(int id, bool on);
    void showControl(int id, bool on);

    bool m_bServerIsLocal = false;
    bool m_bServerPlaceKnown = false;
    // The server refused its description: not asked again until Read again.
    bool m_bServerPlaceRefused = false;
    bool m_bIndexNeedsRebuild = false;
    kestCatalogStatus m_catalogStatus;
    QString m_strServerName;
    // The text the template gives the service static 1437.
    QString m_strServiceText;

    // The run the page waits for; the application's once the wait is given up.
    std::shared_ptr<kestCatalogRun> m_run;
    bool m_bBusy = false;
    int m_nWaitStepMs = kDefaultWaitStepMs;
    int m_nWaitSteps = 0;
};
