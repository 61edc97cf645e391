#pragma once
// The work of the bulk load that needs no window: its set-up requests, the
// Add that turns local files into rows of the files grid (with the
// references of CAD documents and DWG drawings), the admission checks, the
// document properties, the revision, status and target-project rules, and
// the check-in run with its report.
//
// The bulk load dialog derives from this and shows what it computes; a test
// drives it headless through the same seams: the two connections, the
// message boxes of the application, the report's clock, a step hook that
// runs before every folder, file and row (where the dialog keeps its window
// alive and a test cancels), and the document-manager component's maker.
//
// Local paths are the system's ("/"); target projects are vault texts and
// keep "\" between their segments.

#include "model/kestGlobalSettings.h"
#include "operations/kestBulkAddProgressDialog.h"
#include "operations/kestBulkCheckInReport.h"
#include "operations/kestBulkLoadProgressDialog.h"
#include "operations/kestCheckInReferences.h"
#include "operations/kestOriginalFile.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DmApplication;
class QFileInfo;
class QWidget;
class kestAdminConnection;
class kestAutoCADPropertyUtils;
class kestBulkAddWalk;
class kestBulkLoadFileData;
class kestBulkLoadFilesGrid;
class kestConfigInfo;
class kestConnection;
class kestDocRevInfo2;
class kestDocumentSummary;
class kestOlePropertyUtils;
class kestPropertyUtils;
class kestRefInfo;
class kestTavrinPropertyUtils;
class kestToolboxUtils;

class kestBulkLoad : public kestBulkAddOwner, public kestBulkLoadRunOwner
{
public:
    // The revision rule is named by its radio button.
    enum RevisionRule : int
    {
        RevisionFromVault = 1314,
        RevisionFromDocument = 1364,
        RevisionChosen = 1316,
        RevisionTyped = 1366,
    };
    enum StatusRule : int
    {
        StatusFromVault = 1517,
        StatusFromDocument = 1518,
        StatusChosen = 1519,
    };
    // Row kinds of the grid's kind column.
    enum RowKind : int
    {
        OtherRow = 1,
        VaultDocumentRow = 2,
        NewDocumentRow = 3,
    };
    static constexpr int kCustomFilter = 10;
    // The Add's search mode for CAD references; 2 gives the external ones.
    static constexpr int kAddSearchMode = 3;
    static constexpr int kExternalSearchMode = 2;
    // A name no document has: its summary holds the revisions the vault's
    // scheme gives a new document.
    static const QString& DummyDocumentName();
    // The CAD program's parts, assemblies and drawings: written, checked in
    // with their references and read by its own reader.
    static bool IsCadType(int type) { return type == 2 || type == 3 || type == 4; }
    // Drawings of the other CAD format, read for their title block only.
    static bool IsDwgType(int type) { return type == 10 || type == 15; }

    kestBulkLoad(kestConnection& connection, kestAdminConnection& adminConnection, QWidget* boxOwner = nullptr);
    ~kestBulkLoad() override;
    kestBulkLoad(const kestBulkLoad&) = delete;
    kestBulkLoad& operator=(const kestBulkLoad&) = delete;

    // --- seams
    void SetGrid(kestBulkLoadFilesGrid* grid);
    kestBulkLoadFilesGrid* GetGrid() const { return m_pGrid; }
    // The log of the Add; none for a silent Add.
    void SetAddLog(kestBulkAddProgressDialog* log) { m_pAddLog = log; }
    void SetClock(kestClock clock);
    // Runs before every folder, file and row.
    std::function<void()> m_beforeStep;
    // Runs while a request of the run waits or a file is uploaded, so the
    // window can repaint and its Cancel be pressed.
    std::function<void()> m_duringTransfer;
    // Runs while the Add counts its files or one of its requests waits, so
    // the log can repaint and its Cancel be pressed.
    std::function<void()> m_duringAdd;
    // Runs right before each write of the vault's values into a file, its
    // original kept, with the path as listed.
    std::function<void(const QString& path)> m_beforeWrite;
    // Runs right before the file is opened for its upload, after the run's
    // last write into it, with the path as listed.
    std::function<void(const QString& path)> m_beforeUpload;
    // Makes the document-manager component; null when it cannot be had.
    std::function<std::unique_ptr<DmApplication>()> m_docManagerFactory;

    // --- set-up
    // TRUE when the component was made.
    bool CreateDocManagerApp();
    DmApplication* GetDocManagerApp() const { return m_pDocManager.get(); }
    // Reads the project list: the entries (indented by level, without the
    // toolbox project) and the one to select; the selected project's data
    // follow (LoadProjectInfo). False, after a box, when the list could not
    // be read: the caller keeps its list.
    bool FillProjectList(QStringList& entries, int& selected);
    // The current project's description, parent and revision management,
    // with the warnings of an empty vault and a project not revision managed.
    void LoadProjectInfo();
    QString GetProjectParentText() const { return m_strProjectParent; }
    // The workflow's statuses when status changes on check-in are offered;
    // empty, with the options off, otherwise.
    QStringList FillStatusList();
    // The vault's property names and settings, then the three readers.
    // False, after box 185, when either cannot be read: the dialog cannot
    // go on.
    bool CreatePropertyReaders();
    // The first half of that: false, after box 185, without the property
    // names or the settings.
    bool ReadPropertyNamesAndSettings();
    bool CreateCadReader();
    bool CreateOleReader();
    bool CreateDwgReader();
    void DeletePropertyReaders();
    // The revisions of a new document; the list of revision choices.
    void LoadNewDocumentDefaults();
    // Warning 467 when the vault is locked.
    void CheckVaultLock();

    // --- the Add
    // Adds a file or a whole folder; false when the path was refused (after
    // its box) or nothing was added (after box 442).
    bool AddBulkPath(const QString& path);
    // The walk's folder `index` and all below it, as the walk found them.
    void ScanBulkFolder(const kestBulkAddWalk& walk, int index);
    // `real` is where the file really is, as the Add's look found it.
    void AddBulkFile(const QString& path, const QString& real);
    bool PassesFileFilter(int typeCode, const QString& path) const;
    bool FillBulkRefInfo(const QString& path, const QString& name, kestRefInfo* info,
                         const kestDocumentSummary* summary);
    void MergeRevisionChoices(const kestDocumentSummary& summary);
    static QString StripExtension(const QString& name);
    // The file filter's custom pattern: wildcard patterns separated by ";",
    // "," or blanks, matched against the file name without regard to case.
    static bool MatchesCustomFilter(const QString& pattern, const QString& fileName);
    bool IsAddRunning() const { return m_bAddLogActive; }

    // --- references
    bool GatherCadReferences(const QString& path, int mode, kestBulkLoadFileData* record);
    bool GatherDwgReferences(const QString& path, kestBulkLoadFileData* record);
    bool FillReferenceRefInfo(const QString& referencingPath, const QString& referencePath, const QString& name,
                              kestRefInfo* info, const kestDocumentSummary* summary);

    // --- admission
    bool AdmitBulkFile(kestRefInfo* info, int& kind, qint64 vaultTime, const kestDocumentSummary* summary,
                       int& reason);
    int CompareCreationTimeWithVault(const QString& path, qint64 vaultTime) const;
    int CompareModifiedTimeWithVault(const QString& path, qint64 vaultTime) const;
    bool GetFileCreationTime(const QString& path, qint64& time) const;
    bool MayGatherReferences(const QString& path, const kestRefInfo* info) const;
    bool IsNameInGrid(const QString& name, int& row) const;
    bool IsRevisionAccepted(const QString& document, const QString& revision, int& error);
    // Another program holds the file: it cannot be opened, or another open
    // file holds a lock that keeps us from reading it (a write lock), or,
    // for writing, any lock. The Add asks before it lists a file and the run
    // again right before it writes one.
    static bool IsFileBusy(const QString& path, bool forWriting = false);
    // What stands for a read-only attribute: we may not write it, or its
    // mode takes writing from its owner (which the root user would ignore).
    static bool IsReadOnly(const QFileInfo& info);

    // --- properties
    QString ReadRevisionProperty(const QString& path);
    QString ReadStatusProperty(const QString& path);
    bool ReadFileProperties(const QString& path, QString& number, QString& description, QString& status,
                            QStringList& values);
    bool WriteFileProperties(const QString& path, const QString& name, const QString& number,
                             const QString& description, const QString& revision, const QString& status,
                             const QString& project, const QStringList& values);
    bool FillRevisionProperties(const QString& path, const QString& name, const QString& number,
                                const QString& description, const QString& revision, const QString& status,
                                const QString& project, const QString& projectEntry, const QStringList& values,
                                kestDocRevInfo2* revisionInfo);

    // --- rules
    // The summary the caller has just read for the name, when it has one,
    // stands for the lookup the vault rules would make again.
    bool ComputeBulkRevision(const QString& name, const QString& path, QString& revision,
                             const kestDocumentSummary* known = nullptr);
    bool ComputeBulkStatus(const QString& name, const QString& path, QString& status);
    bool IsValidBulkStatus(const QString& name, const QString& status, int& code);
    QString BulkTargetProject(const QString& name, const QString& path, int addMode, const QString& addRoot) const;
    void ApplyRevisionRule();
    void ApplyStatusRule();
    void RefreshBulkRow(int row);
    void RefreshAllBulkRows();

    // --- the run
    // True once the report's header was written: the run then always ends
    // with its summary, and the dialog closes with the vault changed.
    bool RunBulkCheckIn();
    bool CheckInBulkDocument(const QString& name, const QString& revision, const QString& status,
                             const QString& number, const QString& description, const QString& project,
                             const QString& path, int row);
    bool SendBulkCheckIn(const QString& name, const QString& path, const QString& number,
                         const QString& description, const QString& revision, const QString& status,
                         const QString& project, int libraryKind, int row);
    bool EnsureSubProjects(const QString& name, const QString& target, QString& project);
    bool BuildReferenceList(const QString& path, kestDocRevInfo2* revisionInfo);
    void AddConfigReferences(const QString& path, kestConfigInfo* configInfo, kestBulkLoadFileData* record);
    bool IsRunning() const { return m_bRunning; }
    // The replies that say the server is gone: 40, 41, 44 and 45.
    static bool IsConnectionLostCode(int code);

    // --- the cancel buttons of the two windows
    void CancelAdd() override { m_bAddCancelled = true; }
    void CancelRun() override;
    void StopRunNow() override;

    kestBulkCheckInReport& Report() { return m_report; }
    kestCheckInReferences& References() { return m_references; }

    // --- the options (the dialog keeps them in step with its controls)
    QString m_strProjectName;
    QString m_strProjectDescription;
    bool m_bRevisionManaged = false;
    int m_nRevisionRule = RevisionFromVault;
    QString m_strRevisionChoice;
    QString m_strTypedRevision;
    int m_nStatusRule = StatusFromVault;
    QString m_strStatusChoice;
    bool m_bStatusOptionsEnabled = false;
    int m_nFilterIndex = 0;
    QString m_strCustomFilter = QStringLiteral("*.");
    bool m_bReferences = true;
    bool m_bSubProjects = false;
    bool m_bKeepOwnership = false;

    // What a new document gets: primary, secondary, tertiary, working and
    // default revision.
    QString m_strPrimaryRev;
    QString m_strSecondaryRev;
    QString m_strTertiaryRev;
    QString m_strWorkingRev;
    QString m_strDefaultRev;
    // The revision choices in list order.
    QStringList m_revisionChoices;
    int m_nRevisionChoice = -1;

    QStringList m_propertyNames;
    kestGlobalSettings m_settings;

    // The folders the Add accepts even when they are read-only; the
    // application's vault folder and the user's documents unless set.
    QString m_strVaultFolder;
    QString m_strDocumentsFolder;

    // The last run.
    QStringList m_checkedInNames;
    QStringList m_failedNames;
    // Documents the vault has already, passed over at the user's word: no failure.
    QStringList m_skippedNames;
    // Given up without learning whether the vault took them: it may hold them.
    QStringList m_unconfirmedNames;
    bool m_bSkipExisting = false;

protected:
    // --- what the window adds
    // The progress window of a run, shown; null without a window.
    virtual kestBulkLoadProgressDialog* OpenRunProgress() { return nullptr; }
    virtual void CloseRunProgress() {}
    virtual void ShowRunFinished(const QString& /*summary*/, const QString& /*reportPath*/) {}
    // The revision rule was switched to the document's own revision (a Yes
    // to the run's second question).
    virtual void OnRevisionRuleSwitched() {}
    virtual void OnRevisionChoicesChanged() {}
    // An Add or a run begins (true) or ends (false).
    virtual void OnBusyChanged(bool /*busy*/) {}
    // The path of an Add passed its checks: the window shows the Add's log
    // (and gives it to SetAddLog). A refused path shows its error alone.
    virtual void ShowAddLog() {}
    // The options as the controls hold them now, before a run.
    virtual void TakeOptionsFromControls() {}

    QWidget* m_pBoxOwner;

private:
    struct PendingCheckIn;
    void step();
    bool boxLookupFailure(int code);
    void applyRule(bool revisionColumn);
    void fillVaultValues(const QString& path, const QString& name, kestRefInfo* info);
    kestPropertyUtils* readerFor(const QString& path, bool forWriting);
    QString readProperty(const QString& path, const QString& name);
    QString typeText(const QString& name, int typeCode, int libraryKind, bool byKind) const;
    int typeCode(const QString& nameOrPath) const;
    void placeRow(int row);
    // Scrolls the grid to the row placed last, if any is still to be shown.
    void showPlacedRow();
    kestBulkLoadFileData* newRecord(const QString& name, int typeCode) const;
    // A hidden or read-only path the Add takes all the same: the root of
    // its volume (as looked at), the vault folder or the documents folder.
    bool isAllowedRoot(const QString& path, bool volumeRoot) const;
    void logSkip(void (kestBulkAddProgressDialog::*skip)(const QString&), const QString& path);
    // A file without a server form (a name in its path holds a backslash)
    // is refused, and the log says why: true then.
    bool refusedWithoutServerForm(const QString& path);
    bool logging() const;
    // Remembers the first reply of the document in hand that says the
    // server is gone, and whether it went silent or lost the connection; the
    // code as it came.
    int noteReply(int code);
    // How long the vault has been silent, in seconds of the run's clock:
    // counted from the last byte that went either way on this thread.
    int silentSeconds();
    // Whether the check-in writes the vault's values into this file.
    bool willWrite(const QString& path) const;
    // The question's note of the files a run will change; empty for none.
    QString changedFilesNote(int rowCount);
    // Asks once what to do about a lost or silent server: IDRETRY or IDCANCEL.
    // The question is the lost or the silent text of the caller, given the
    // server, the name in hand, the code or the seconds, and what is left.
    int askLostConnection(const QString& name, int code, int remaining, unsigned int lostText,
                          unsigned int silentText);
    // The report's line of a lost or silent server.
    QString lostLine(const QString& name, int code) const;
    // Until the server answers again (true) or the run is cancelled.
    bool waitForServer(kestBulkLoadProgressDialog* progress, const QString& name);
    // A failed check-in's original back, or where it is kept and why.
    void settleFailedOriginal(kestOriginalFile& original);
    // A check-in whose answer was lost or given up and never learnt: its
    // file stays as sent and its original beside it, and the report says so
    // and whether the vault was reached (asked, it did not hold it yet).
    void settlePendingCheckIn(bool givenUp = false, bool reached = false);
    // The vault holds the pending check-in: the note id says why it was asked.
    void settleHeld(unsigned int id);
    // What the vault says of the check-in whose answer was lost or given
    // up: Held, NotHeld, MayHold when it does not hold it yet but may still
    // carry out the request it was sent, or Unknown when it could not be
    // asked.
    enum class VaultHolds
    {
        Held,
        NotHeld,
        MayHold,
        Unknown
    };
    VaultHolds askVaultHolds(const PendingCheckIn& pending, int& code);
    // What is known of the pending check-in, the vault asked only when its
    // request went whole.
    VaultHolds pendingHolds(PendingCheckIn& pending, int& code);
    // After a Retry: whether the vault holds what the check-in whose answer
    // was lost sent. Held settles it as checked in, MayHold as one the vault
    // may hold (it is not sent twice); NotHeld with no lost reply
    // (m_nLostCode) means the check-in goes again.
    VaultHolds pendingAfterRetry();
    // At the end of a document whose answer was lost or given up and not
    // retried: the vault is asked once, within the bound of its silence,
    // and the document settled by what it says. The progress window, when
    // there is one, says so meanwhile, and its button gives the question up.
    VaultHolds settleGivenUp(bool givenUp, kestBulkLoadProgressDialog* progress);
    kestBulkLoadFileData* addReferenceRow(std::unique_ptr<kestBulkLoadFileData> record, const QString& reference,
                                          const kestDocumentSummary& summary, qint64 vaultTime, bool cadReference);
    // One request of the Add for the name in hand. A reply that says the
    // server is gone is asked about: Retry waits for the server and sends
    // the request again, Stop ends the Add. False, with the reply's code,
    // when it did not succeed; during no Add the request is only sent.
    bool addLookup(const QString& name, const std::function<bool(int& code)>& request, int& code);
    // The vault's summaries of a document's references, by name in the
    // project in hand; false, after a box unless the Add has ended, when
    // they could not be read.
    bool referenceSummaries(const QString& path, const QStringList& names,
                            std::vector<std::unique_ptr<kestDocumentSummary>>& summaries);
    // Until the server answers again (true) or the Add is cancelled.
    bool waitForAddServer(const QString& name);
    // The Add was stopped or cancelled: nothing more is asked or added.
    bool addEnded() const { return m_bAddLogActive && m_bAddCancelled; }
    void fileConsidered();
    // Whether the file listed in `row` is another than the one at `path`
    // (really at `real`), told without a look at the disk.
    bool listedElsewhere(int row, const QString& path, const QString& real) const;
    // What a stopped Add says of itself: the rows it added and the files
    // it did not look at, and why.
    QString addAccount() const;

    kestConnection& m_connection;
    kestAdminConnection& m_adminConnection;
    kestBulkLoadFilesGrid* m_pGrid = nullptr;
    kestBulkAddProgressDialog* m_pAddLog = nullptr;
    std::unique_ptr<DmApplication> m_pDocManager;
    std::unique_ptr<kestTavrinPropertyUtils> m_pCadReader;
    std::unique_ptr<kestOlePropertyUtils> m_pOleReader;
    std::unique_ptr<kestAutoCADPropertyUtils> m_pDwgReader;
    QString m_strProjectParent;
    kestBulkCheckInReport m_report;
    kestClock m_clock;
    kestCheckInReferences m_references;

    // The Add.
    std::atomic<bool> m_bAddCancelled{false};
    // The toolbox queries of the Add in hand, made once for all its files:
    // each fresh one read the mount table again for every file.
    std::unique_ptr<kestToolboxUtils> m_addToolbox;
    bool m_bAddLogActive = false;
    int m_nAddMode = 0;
    QString m_strAddRoot;
    int m_nRowsBeforeAdd = 0;
    // The row an Add placed last and the grid has not yet scrolled to: the
    // grid is scrolled only before anything can paint it (a step's pump, a
    // box, the end of the Add), not for every row, each scroll laying out
    // the grid anew.
    int m_nPlacedRow = 0;
    // The files the Add has to look at, and those it has looked at.
    int m_nAddFiles = 0;
    int m_nAddFilesDone = 0;
    // Where a lost or silent server stopped the Add at the user's word.
    struct AddStop
    {
        QString name;
        int code = 0;
        bool silent = false;
        QString silentFor;
    };
    std::optional<AddStop> m_addStop;

    // The run.
    std::atomic<bool> m_bRunCancelled{false};
    bool m_bRunning = false;
    // The reply of the document in hand that said the server is gone; 0 while none did.
    int m_nLostCode = 0;
    // That reply came when the exchange's deadline passed without an answer,
    // after this many seconds.
    bool m_bLostSilent = false;
    QString m_strSilentFor;
    // Stop Now: the document in hand is given up too.
    std::atomic<bool> m_bStopNow{false};
    // The vault is being asked what became of a check-in whose answer was
    // lost or given up; and the user has said not to wait for that answer.
    std::atomic<bool> m_bAskingVault{false};
    std::atomic<bool> m_bGiveUpAsking{false};
    // Where the silence of the vault is counted from (seconds of the run's
    // clock; -1 before any wait) and the transfers seen when it was.
    qint64 m_nQuietSince = -1;
    quint64 m_nTransfersSeen = 0;
    // The document in hand was passed over because the vault has it.
    bool m_bSkippedDocument = false;
    // The files a run could not put back as they were, with where their originals are.
    QStringList m_keptOriginals;
    // A save another program made as an original went back came out of
    // its file and was left beside it.
    bool m_bSaveSetAside = false;
    // A check-in whose answer was lost or given up: the vault may hold what
    // it sent. Until that is known the file keeps what was sent and its
    // original stays kept; a Retry asks the vault first.
    struct PendingCheckIn
    {
        QString name;
        QString revision;
        qint64 modified = 0;
        // The file's creation time before the run first wrote it.
        qint64 created = 0;
        bool revisionManaged = true;
        // The vault does not hold it (its request never went whole, or the
        // vault said so for good): a failure may put the original back.
        bool notHeld = false;
        // The vault ended the connection the request went on: it can no
        // longer carry it out, so its "not held" is its last word.
        bool vaultEnded = false;
        std::unique_ptr<kestOriginalFile> original;
    };
    std::unique_ptr<PendingCheckIn> m_pPending;
};
