#pragma once
// The bulk load dialog: the local file tree beside the files grid, the
// options that decide each document's target project, revision and status,
// the file filter, the check-in comment and the report file. Add moves the
// tree's selection into the grid; Check in checks every row into the vault
// and writes the report. The work itself is kestBulkLoad's; the dialog keeps
// its options in step with the controls and shows the two progress windows.
//
// While an Add or a run goes on, everything that would change the rows or
// the options, or close the dialog, is disabled; only the Cancel of the log
// or of the progress window acts.

#include "app/controls/CResizingDialog.h"
#include "app/kestBulkSelectionTarget.h"
#include "operations/kestBulkLoad.h"
#include "operations/kestBulkLoadFilesGrid.h"

#include <functional>
#include <memory>

class kestBulkLoadDialog : public CResizingDialog,
                           public kestBulkLoad,
                           public kestBulkLoadGridOwner,
                           public kestBulkSelectionTarget
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 139;
    static constexpr int kHelpId = 139;
    enum : int
    {
        kProjectList = 1220,
        kDescription = 1239,
        kParent = 1240,
        kUserName = 1229,
        kLocalTree = 1291,
        kFilesGrid = 1262,
        kAddButton = 1213,
        kMappingButton = 1216,
        kSelectAllButton = 1320,
        kClearSelectionButton = 1335,
        kRemoveButton = 1323,
        kRemoveAllButton = 1218,
        kRevisionList = 1317,
        kTypedRevision = 1365,
        kStatusList = 1461,
        kFilterList = 1458,
        kCustomFilter = 1437,
        kReferencesOption = 1475,
        kSubProjectsOption = 1520,
        kReportPath = 1222,
        kBrowseReport = 1223,
        kResetReport = 1336,
        kComment = 1325,
        kResetComment = 1337,
        kKeepOwnership = 1324,
        kCheckInButton = 1208,
        kCloseButton = 1209,
        kHelpButton = 4,
    };
    // The local tree's command that runs the Add.
    static constexpr unsigned int kAddCommand = 32779;

    explicit kestBulkLoadDialog(QWidget* parent = nullptr);
    ~kestBulkLoadDialog() override;

    // The project to preselect, before DoModal.
    int SetProjectName(const QString& project);
    // The path of the tree's caret item; null while the tree has none.
    void SetSelectedPathProvider(std::function<QString()> provider) { m_selectedPath = std::move(provider); }

    bool OnInitDialog() override;
    // Check in: after a run that wrote its report the dialog ends with IDOK,
    // so the project page shows what the run created.
    void OnOK() override;
    void OnCancel() override;
    bool OnHelpInfo() override;
    void DestroyWindow() override;

    void AddBulkSelection() override;
    bool HasStatusesToOffer() const override { return m_bStatusOptionsEnabled; }

    kestBulkLoadFilesGrid* FilesGrid() const { return GetGrid(); }
    kestBulkAddProgressDialog* AddLog() const { return m_pAddLogWindow.get(); }
    kestBulkLoadProgressDialog* RunProgress() const { return m_pRunProgress.get(); }
    // The finished window while it is shown, for its caller's tests.
    std::function<void(kestBulkLoadFinishedDialog&)> m_onFinishedShown;

protected:
    kestBulkLoadProgressDialog* OpenRunProgress() override;
    void CloseRunProgress() override;
    void ShowRunFinished(const QString& summary, const QString& reportPath) override;
    void OnRevisionRuleSwitched() override;
    void OnRevisionChoicesChanged() override;
    void OnBusyChanged(bool busy) override;
    void ShowAddLog() override;
    void TakeOptionsFromControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillProjects();
    void fillStatuses();
    void fillFilters();
    void onProjectChanged();
    void onRevisionRadio(int id);
    void onRevisionChosen();
    void onStatusRadio(int id);
    void onFilterChanged();
    void onSubProjectsOption();
    void onMapProperties();
    void checkRadio(std::initializer_list<int> group, int checked);
    void showReportTexts();
    void pumpEvents();

    std::function<QString()> m_selectedPath;
    std::unique_ptr<kestBulkAddProgressDialog> m_pAddLogWindow;
    std::unique_ptr<kestBulkLoadProgressDialog> m_pRunProgress;
    bool m_bInitializing = true;
    bool m_bBusy = false;
};
