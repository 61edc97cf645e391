#pragma once
// The delete and restore revisions dialog of one project: the delete list
// shows the revisions that can be deleted, the restore list those deleted
// before (archived ones in red, which cannot be checked). Revisions are
// chosen by their check boxes, by a count or age criterion, or all at once;
// a row's check box and its selection go together. OK sends the checked
// revisions to the server one document at a time on a worker while the
// dialog stays live; Cancel then stops the run after the batch under way.
//
// The worker only sends the batches that OK took from the list: it never
// touches a window or the model. Each answer is posted to the dialog, which
// moves the revisions of an accepted batch to their new state, shows the
// progress and, at the end, refills both lists without asking the server.

#include "app/controls/CResizingDialog.h"
#include "operations/kestDeleteRev.h"

#include <QStringList>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

class kestDeleteRevCListCtrl;

class kestDeleteRevDialog : public CResizingDialog, public kestDeleteRev
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 726;
    enum : int
    {
        kDeleteList = 1217,
        kRestoreList = 1218,
        kDeleteMode = 1305,
        kRestoreMode = 1306,
        kFilterAll = 1302,
        kFilterRestorable = 1303,
        kFilterSelected = 1304,
        kPrimarySpin = 1310,
        kSecondarySpin = 1315,
        kTertiarySpin = 1317,
        kAgeSpin = 1311,
        kSelectByAge = 1313,
        kSelectByCount = 1314,
        kSelectAll = 1299,
        kClearAll = 1300,
        kStatusLine = 1373,
        kPrimaryLabel = 1372,
        kSecondaryLabel = 1376,
        kTertiaryLabel = 1375,
        kAgeLabel = 1374,
        kModeGroup = 1327,
        kListFrame = 1333,
        kHelp = 1363,
    };
    enum Mode : int
    {
        restoreMode = 0,
        deleteMode = 1,
    };
    enum Filter : int
    {
        filterAll = 0,
        filterRestorable = 1,
        filterSelected = 2,
    };
    // The largest count or age the spin buttons offer.
    static constexpr int kSpinMax = 32367;

    explicit kestDeleteRevDialog(QWidget* parent = nullptr);
    ~kestDeleteRevDialog() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnHelpInfo() override;

    // Fetches the revision data when asked, refills both lists from the
    // model and sorts them; 0 when the fetch failed (the lists stay).
    int RefreshLists(bool fetch, bool keepOrder = false);
    void SetDeleteMode();
    void SetRestoreMode();
    void SetFilter(int filter);
    void ShowStatus(unsigned int stringId, int done = 0, int total = 0);
    void UpdateOkButton();
    // A click on a column heading: sorts by it, the other way than last time.
    void OnColumnClick(List which, int column);

    int GetMode() const { return m_nMode; }
    int GetFilter() const { return m_nFilter; }
    int GetCheckedCount(List which) const { return m_nChecked[which]; }
    bool IsLoaded() const { return m_bLoaded; }
    bool IsRunning() const { return m_bRunning.load(); }
    kestDeleteRevCListCtrl* GetList(List which) const { return m_pList[which]; }

    // The criteria read the edit fields.
    QString GetCriterionText(int editId) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One document's checked revisions: the texts sent (document, count,
    // names) and the revisions they move.
    struct Batch
    {
        QStringList texts;
        std::vector<kestDeleteRevItem*> revisions;
    };

    void setupListColumns(List which);
    void fillList(List which);
    int addRevisionRow(List which, int index, kestDeleteRevItem* rev);
    void sortList(List which);
    // Selects the rows the last fill or sort added for selected revisions.
    void selectAddedRows(List which);
    void updateRadioButtons();
    // The four criteria texts (age, primary, secondary, tertiary) of a mode
    // into the fields and their spin buttons.
    void putCriteria(const std::array<QString, 4>& texts);
    std::array<QString, 4> takeCriteria() const;
    void applyMode(Mode mode);
    void onCheckChanged(List which, int row);
    void onSelectionChanged(List which, int row, bool selected);
    void setCheckedCount(List which, int count);
    List currentList() const { return m_nMode == deleteMode ? deleteList : restoreList; }

    // The run.
    bool nextBatch(List which, int* row, Batch* batch) const;
    void enableControls(bool enable);
    void joinWorker();
    void runBatches(QList<QStringList> batches, Mode mode);
    void onBatchDone(qsizetype batch, const QStringList& missing);
    void onRunEnded(const QString& failure);

    std::array<kestDeleteRevCListCtrl*, 2> m_pList{};
    int m_nMode = deleteMode;
    int m_nFilter = filterAll;
    std::array<int, 2> m_nChecked{};
    // The criteria texts each mode keeps while the other is shown.
    std::array<QString, 4> m_deleteTexts;
    std::array<QString, 4> m_restoreTexts;
    bool m_bFirstPaint = true;
    bool m_bLoaded = false;
    // Set while a list is emptied: its rows go, their revisions keep their flags.
    bool m_bClearing = false;
    // Set while a check follows the selection or the selection a check.
    bool m_bFollowing = false;
    std::array<std::vector<int>, 2> m_rowsToSelect;

    std::vector<Batch> m_batches;
    int m_nDone = 0;
    int m_nTotal = 0;
    QString m_strMissing;
    bool m_bMissing = false;
    int m_nRunMode = deleteMode;
    // What the worker needs, taken on the UI thread before it starts.
    QString m_strRunProject;
    QString m_strArchiveFolderText;
    QString m_strFailedText;
    std::thread m_worker;
    // Cancel asks the run to stop after the batch under way.
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRunning{false};
    // The dialog goes away: the request under way is abandoned.
    std::atomic<bool> m_bAbandon{false};
};
