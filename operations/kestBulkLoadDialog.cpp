/*
 * A resizable dialog that drives the kestBulkLoad engine it inherits from. The user picks local
 * items from the tree, adds them as rows to the files grid, sets the project, revision and status
 * rules, a file filter, and a report path and comment, then runs a check-in. The constructor wires
 * commands and engine callbacks. OnInitDialog fills the controls and reads the vault settings. The
 * handlers copy control state into engine members and then call ApplyRevisionRule, ApplyStatusRule
 * or RefreshAllBulkRows. The flags m_bInitializing and m_bBusy gate the handlers, and
 * OnBusyChanged locks the controls while an Add or a run is in progress.
 */
#include "operations/kestBulkLoadDialog.h"

#include "explorer/kestLocalCTreeCtrl.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestHelpOpener.h"
#include "pages/projects/kestMapPropertiesOpener.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTreeWidget>

namespace bulkdialog {

enum : unsigned int
{
    // A string resource loaded through text and shown as a warning by OnInitDialog when
    // CreateDocManagerApp fails.
    kNoComponentText = 572,
};

// The labels of the file filters in list order.
constexpr unsigned int kFilterTexts[] = {606, 608, 607, 609, 610, 611, 612, 613, 614, 615, 616};

// The radio ids also serve as rule values: onRevisionRadio stores the clicked id straight into
// m_nRevisionRule, and checkRadio uses this list as the group to clear.
constexpr std::initializer_list<int> kRevisionRadios = {kestBulkLoad::RevisionFromVault,
                                                        kestBulkLoad::RevisionFromDocument,
                                                        kestBulkLoad::RevisionChosen, kestBulkLoad::RevisionTyped};
// Same scheme as kRevisionRadios: each status radio's id is the value stored in m_nStatusRule.
constexpr std::initializer_list<int> kStatusRadios = {kestBulkLoad::StatusFromVault,
                                                      kestBulkLoad::StatusFromDocument, kestBulkLoad::StatusChosen};

// What an Add or a run must not have changed under it.
constexpr int kLockedControls[] = {
    kestBulkLoadDialog::kAddButton,        kestBulkLoadDialog::kMappingButton,
    kestBulkLoadDialog::kRemoveButton,     kestBulkLoadDialog::kRemoveAllButton,
    kestBulkLoadDialog::kProjectList,      kestBulkLoadDialog::kRevisionList,
    kestBulkLoadDialog::kTypedRevision,    kestBulkLoadDialog::kStatusList,
    kestBulkLoadDialog::kFilterList,       kestBulkLoadDialog::kCustomFilter,
    kestBulkLoadDialog::kReferencesOption, kestBulkLoadDialog::kSubProjectsOption,
    kestBulkLoadDialog::kReportPath,       kestBulkLoadDialog::kBrowseReport,
    kestBulkLoadDialog::kResetReport,      kestBulkLoadDialog::kComment,
    kestBulkLoadDialog::kResetComment,     kestBulkLoadDialog::kKeepOwnership,
    kestBulkLoadDialog::kCheckInButton,    kestBulkLoadDialog::kCloseButton,
    kestBulkLoadDialog::kLocalTree,        kestBulkLoad::RevisionFromVault,
    kestBulkLoad::RevisionFromDocument,    kestBulkLoad::RevisionChosen,
    kestBulkLoad::RevisionTyped,           kestBulkLoad::StatusFromVault,
    kestBulkLoad::StatusFromDocument,      kestBulkLoad::StatusChosen};

// The resize anchors of the template's controls.
struct Anchor
{
    // ANCHOR_* bits ORed together and applied to every control id in controls.
    unsigned int flags;
    std::initializer_list<int> controls;
};
// The constructor hands each id its entry's flags, so, for example, both controls in the first
// entry grow with the dialog in both directions.
const Anchor kAnchors[] = {
    {ANCHOR_SIZE_X | ANCHOR_SIZE_Y, {1212, 1262}},
    {ANCHOR_SIZE_Y, {1291}},
    {ANCHOR_SIZE_X | ANCHOR_MOVE_Y, {1467, 1325, 1464, 1222}},
    {ANCHOR_MOVE_X | ANCHOR_MOVE_Y, {1320, 1335, 1323, 1218, 1216, 1337, 1336, 1223, 1208, 1209, 4}},
    {ANCHOR_MOVE_Y, {1213, 1472, 1458, 1474, 1437, 1475, 1465, 1466, 1220, 1468, 1239, 1469, 1240, 1520,
                     1324, 1470, 1463, 1314, 1364, 1316, 1317, 1366, 1365, 1516, 1517, 1518, 1519, 1461,
                     1221, 1462, 1229}},
};

// Loads a resource string through the application; used for the filter labels and the warning
// text.
QString text(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

} // namespace bulkdialog

// The engine base receives the application's two connections and this dialog.
kestBulkLoadDialog::kestBulkLoadDialog(QWidget* parent)
    : CResizingDialog(IDD, parent),
      kestBulkLoad(KestApp()->m_connection, KestApp()->m_adminConnection, this)
{
    // Registered here, before OnInitDialog looks the grid up by kFilesGrid.
    kestBulkLoadFilesGrid::RegisterTemplateClass();
    for (const bulkdialog::Anchor& anchor : bulkdialog::kAnchors)
        for (int id : anchor.controls)
            SetControlAnchor(unsigned(id), anchor.flags);

    OnCommand(kCheckInButton, [this] { OnOK(); });
    OnCommand(kCloseButton, [this] { OnCancel(); });
    OnCommand(kHelpButton, [this] { OnHelpInfo(); });
    OnCommand(kAddButton, [this] { AddBulkSelection(); });
    // The Add button and kAddCommand share one path, so both obey the busy and null-path guards in
    // AddBulkSelection.
    OnCommand(kAddCommand, [this] { AddBulkSelection(); });
    OnCommand(kMappingButton, [this] { onMapProperties(); });
    OnCommand(kSelectAllButton, [this] { FilesGrid()->SelectAllRows(); });
    OnCommand(kClearSelectionButton, [this] { FilesGrid()->ClearSelection(); });
    OnCommand(kRemoveButton, [this] { FilesGrid()->RemoveSelectedRows(); });
    OnCommand(kRemoveAllButton, [this] { FilesGrid()->RemoveAllRows(); });
    // id is captured by value, so each lambda reports its own radio.
    for (int id : bulkdialog::kRevisionRadios)
        OnCommand(unsigned(id), [this, id] { onRevisionRadio(id); });
    for (int id : bulkdialog::kStatusRadios)
        OnCommand(unsigned(id), [this, id] { onStatusRadio(id); });
    // Typed text is stored into the report first, so browsing starts from what the user typed; the
    // edits are redrawn only when browsing returns true.
    OnCommand(kBrowseReport, [this] {
        TakeOptionsFromControls();
        if (Report().BrowseReportPath())
            showReportTexts();
    });
    OnCommand(kResetReport, [this] {
        Report().ResetReportPath();
        showReportTexts();
    });
    OnCommand(kResetComment, [this] {
        Report().ResetCheckInComment();
        showReportTexts();
    });
    // Mirrored at once, so a later run sees the box without waiting for TakeOptionsFromControls.
    OnCommand(kReferencesOption, [this] { m_bReferences = IsDlgButtonChecked(kReferencesOption) != 0; });
    OnCommand(kSubProjectsOption, [this] { onSubProjectsOption(); });

    // Until told otherwise, the caret item of the tree on 1291, resolved to a
    // path by the explorer's resolver.
    m_selectedPath = [this]() -> QString {
        auto* tree = GetDlgItemAs<QTreeWidget>(kLocalTree);
        QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
        if (!item)
            return QString();
        const QString path = KestApp()->GetLocalItemPath(tree, item);
        // A missing current item gives a null string, which AddBulkSelection treats as nothing to
        // add. An item whose path resolves to null becomes a non-null empty string and is still
        // passed on to AddBulkPath.
        return path.isNull() ? QStringLiteral("") : path;
    };
    // The engine calls these during long steps, so the windows keep repainting and taking input in
    // the meantime.
    m_beforeStep = [this] { pumpEvents(); };
    m_duringTransfer = [this] { pumpEvents(); };
    m_duringAdd = [this] { pumpEvents(); };
    // The destructor clears this registration only if it still points here.
    KestApp()->m_pBulkLoadDlg = this;
}

kestBulkLoadDialog::~kestBulkLoadDialog()
{
    // The cast fails if the placeholder was never replaced, in which case nothing is destroyed
    // here.
    if (auto* tree = dynamic_cast<kestLocalCTreeCtrl*>(GetDlgItem(kLocalTree)))
        tree->DestroyWindow();
    // The identity check stops a later dialog's registration from being wiped.
    if (CKestServerAdminApp* app = KestApp(); app && app->m_pBulkLoadDlg == this)
        app->m_pBulkLoadDlg = nullptr;
    if (kestBulkLoadFilesGrid* grid = FilesGrid())
        grid->ClearAllRowData();
}

// Only stores the name, which fillProjects keeps in preference to the list's current text; the
// result is always 1.
int kestBulkLoadDialog::SetProjectName(const QString& project)
{
    m_strProjectName = project;
    return 1;
}

void kestBulkLoadDialog::pumpEvents()
{
    // Handles every pending event once; re-entered handlers are held off by the m_bBusy checks.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool kestBulkLoadDialog::OnInitDialog()
{
    // Keeps the handlers quiet while the lists and radios are filled below.
    m_bInitializing = true;
    // The local tree takes its place on 1291 before the anchors hold it.
    if (QWidget* placeholder = GetDlgItem(kLocalTree); placeholder && !dynamic_cast<kestLocalCTreeCtrl*>(placeholder)) {
        // The dynamic_cast test means a control that is already a tree is not replaced a second
        // time.
        if (kestLocalCTreeCtrl* tree = kestLocalCTreeCtrl::ReplacePlaceholder(placeholder))
            tree->Initialize();
    }
    // Deep folders need more than the tree's narrow column: the user widens it.
    AddPaneSplitter(kLocalTree);
    // The base runs only after the tree and its splitter exist, so the anchors act on the real
    // tree.
    CResizingDialog::OnInitDialog();
    CKestServerAdminApp* app = KestApp();
    SetDlgItemText(kUserName, app->m_strAdminUser);
    SetDlgItemText(kDescription, QString());
    SetDlgItemText(kParent, QString());
    // The revision and the status radios are two groups in one window.
    for (int id : bulkdialog::kRevisionRadios)
        if (auto* radio = GetDlgItemAs<QAbstractButton>(id))
            radio->setAutoExclusive(false);
    for (int id : bulkdialog::kStatusRadios)
        if (auto* radio = GetDlgItemAs<QAbstractButton>(id))
            radio->setAutoExclusive(false);

    // A missing component only warns; the dialog carries on.
    if (!CreateDocManagerApp())
        app->MsgWarning(this, bulkdialog::text(bulkdialog::kNoComponentText));
    fillProjects();
    fillStatuses();
    auto* grid = GetDlgItemAs<kestBulkLoadFilesGrid>(kFilesGrid);
    // SetGrid is called even when the grid is absent, so the engine gets null instead of a stale
    // pointer.
    SetGrid(grid);
    if (grid) {
        grid->SetOwner(this);
        grid->InitializeGrid();
    }
    // The defaults come first, so the revision radio shows the rule they loaded.
    LoadNewDocumentDefaults();
    checkRadio(bulkdialog::kRevisionRadios, m_nRevisionRule);
    Report().NewReportName();
    // Keep-ownership starts unchecked each time the dialog opens.
    CheckDlgButton(kKeepOwnership, 0);
    showReportTexts();
    // Without the vault's settings nothing can be judged: the dialog ends.
    // A reader that cannot be had only leaves its documents unread.
    if (!ReadPropertyNamesAndSettings()) {
        EndDialog(IDOK);
        return false;
    }
    CreateCadReader();
    CreateOleReader();
    CreateDwgReader();
    fillFilters();
    CheckVaultLock();

    // The signals are connected only after the lists are filled, so filling them triggers no
    // handler.
    if (auto* projects = GetDlgItemAs<QComboBox>(kProjectList))
        connect(projects, &QComboBox::currentIndexChanged, this, [this] { onProjectChanged(); });
    if (auto* revisions = GetDlgItemAs<QComboBox>(kRevisionList))
        connect(revisions, &QComboBox::activated, this, [this] { onRevisionChosen(); });
    if (auto* statuses = GetDlgItemAs<QComboBox>(kStatusList))
        connect(statuses, &QComboBox::activated, this, [this] {
            if (!m_bInitializing)
                onStatusRadio(StatusChosen);
        });
    if (auto* filters = GetDlgItemAs<QComboBox>(kFilterList))
        connect(filters, &QComboBox::currentIndexChanged, this, [this] { onFilterChanged(); });
    // Focus changes on the typed-revision field reach eventFilter below.
    if (auto* typed = GetDlgItemAs<QLineEdit>(kTypedRevision))
        typed->installEventFilter(this);
    m_bInitializing = false;
    return true;
}

void kestBulkLoadDialog::fillProjects()
{
    auto* list = GetDlgItemAs<QComboBox>(kProjectList);
    QStringList entries;
    int selected = 0;
    if (list && list->currentIndex() >= 0 && m_strProjectName.isEmpty())
        m_strProjectName = list->currentText().trimmed();
    // On failure the list and the texts are left as they were.
    if (!FillProjectList(entries, selected))
        return;
    if (list) {
        // Blocked so that clearing and refilling the list does not fire onProjectChanged.
        const QSignalBlocker block(list);
        list->clear();
        list->addItems(entries);
        list->setCurrentIndex(entries.isEmpty() ? -1 : selected);
    }
    SetDlgItemText(kDescription, m_strProjectDescription);
    SetDlgItemText(kParent, GetProjectParentText());
    CheckDlgButton(kSubProjectsOption, m_bSubProjects ? 1 : 0);
}

void kestBulkLoadDialog::fillStatuses()
{
    // Each fill resets the status rule to StatusFromVault and selects the first entry; an empty
    // list gets index -1.
    const QStringList statuses = FillStatusList();
    checkRadio(bulkdialog::kStatusRadios, StatusFromVault);
    auto* list = GetDlgItemAs<QComboBox>(kStatusList);
    if (list) {
        list->clear();
        list->addItems(statuses);
        list->setCurrentIndex(statuses.isEmpty() ? -1 : 0);
    }
    // The status radios and list stay disabled when the engine reports status options off;
    // OnBusyChanged applies the same rule again.
    if (!m_bStatusOptionsEnabled)
        for (int id : {int(StatusFromVault), int(StatusFromDocument), int(StatusChosen), int(kStatusList)})
            if (QWidget* control = GetDlgItem(id))
                control->setEnabled(false);
}

void kestBulkLoadDialog::fillFilters()
{
    auto* list = GetDlgItemAs<QComboBox>(kFilterList);
    if (list) {
        const QSignalBlocker block(list);
        list->clear();
        // One label per entry of kFilterTexts, in that order, so the combo index matches
        // m_nFilterIndex.
        for (unsigned int id : bulkdialog::kFilterTexts)
            list->addItem(bulkdialog::text(id));
        list->setCurrentIndex(0);
    }
    m_nFilterIndex = 0;
    // The pattern starts as "*." with the caret after the dot (position 2). It stays disabled
    // until the index equals the engine's kestBulkLoad::kCustomFilter, which is a list index and
    // is distinct from the control id of the same name.
    m_strCustomFilter = QStringLiteral("*.");
    if (auto* pattern = GetDlgItemAs<QLineEdit>(kCustomFilter)) {
        pattern->setText(m_strCustomFilter);
        pattern->setCursorPosition(int(m_strCustomFilter.size()));
        pattern->setEnabled(false);
    }
    CheckDlgButton(kReferencesOption, 1);
    m_bReferences = true;
}

void kestBulkLoadDialog::showReportTexts()
{
    // Report to edits; TakeOptionsFromControls goes the other way.
    SetDlgItemText(kReportPath, Report().GetReportPath());
    SetDlgItemText(kComment, Report().GetCheckInComment());
}

void kestBulkLoadDialog::TakeOptionsFromControls()
{
    Report().SetReportPath(GetDlgItemText(kReportPath));
    Report().SetCheckInComment(GetDlgItemText(kComment));
    m_bKeepOwnership = IsDlgButtonChecked(kKeepOwnership) != 0;
    // The revision is trimmed but the custom pattern is kept as typed.
    m_strTypedRevision = GetDlgItemText(kTypedRevision).trimmed();
    m_strCustomFilter = GetDlgItemText(kCustomFilter);
    m_bReferences = IsDlgButtonChecked(kReferencesOption) != 0;
}

void kestBulkLoadDialog::checkRadio(std::initializer_list<int> group, int checked)
{
    // Exactly one button is checked, the one equal to checked; an id outside the group leaves
    // every button unchecked.
    for (int id : group)
        CheckDlgButton(id, id == checked ? 1 : 0);
}

void kestBulkLoadDialog::onProjectChanged()
{
    // Ignored while filling or while an Add or a run is in progress; re-selecting the same name
    // does nothing.
    if (m_bInitializing || m_bBusy)
        return;
    const QString selected = GetDlgItemAs<QComboBox>(kProjectList)->currentText().trimmed();
    if (selected == m_strProjectName)
        return;
    m_strProjectName = selected;
    // The old description and parent are blanked before the rows are refreshed and the new project
    // info is loaded.
    SetDlgItemText(kDescription, QString());
    SetDlgItemText(kParent, QString());
    m_bRevisionManaged = false;
    RefreshAllBulkRows();
    LoadProjectInfo();
    SetDlgItemText(kDescription, m_strProjectDescription);
    SetDlgItemText(kParent, GetProjectParentText());
}

void kestBulkLoadDialog::onRevisionRadio(int id)
{
    checkRadio(bulkdialog::kRevisionRadios, id);
    m_nRevisionRule = id;
    // The list text is read only for the chosen rule; the typed text is always re-read, so
    // ApplyRevisionRule sees the current field.
    if (id == RevisionChosen)
        m_strRevisionChoice = GetDlgItemAs<QComboBox>(kRevisionList)->currentText().trimmed();
    m_strTypedRevision = GetDlgItemText(kTypedRevision).trimmed();
    ApplyRevisionRule();
}

bool kestBulkLoadDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus events on the typed field are handled. Every event still goes on to the base, so
    // none is swallowed.
    if (watched == GetDlgItem(kTypedRevision) && !m_bInitializing &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_strTypedRevision = GetDlgItemText(kTypedRevision).trimmed();
        const bool switched = m_nRevisionRule != RevisionTyped;
        // Example: with the rule set to Chosen, clicking into a field that holds "B" moves the
        // radio to Typed and applies "B" at once. Leaving an empty field applies nothing.
        if (event->type() == QEvent::FocusIn && switched) {
            checkRadio(bulkdialog::kRevisionRadios, RevisionTyped);
            m_nRevisionRule = RevisionTyped;
        }
        if ((event->type() == QEvent::FocusOut || switched) && !m_strTypedRevision.isEmpty())
            ApplyRevisionRule();
    }
    return CResizingDialog::eventFilter(watched, event);
}

void kestBulkLoadDialog::onRevisionChosen()
{
    // Wired to activated, so only a user pick switches the rule to RevisionChosen.
    if (m_bInitializing)
        return;
    checkRadio(bulkdialog::kRevisionRadios, RevisionChosen);
    m_nRevisionRule = RevisionChosen;
    m_strRevisionChoice = GetDlgItemAs<QComboBox>(kRevisionList)->currentText().trimmed();
    ApplyRevisionRule();
}

void kestBulkLoadDialog::onStatusRadio(int id)
{
    checkRadio(bulkdialog::kStatusRadios, id);
    m_nStatusRule = id;
    if (id == StatusChosen)
        m_strStatusChoice = GetDlgItemAs<QComboBox>(kStatusList)->currentText().trimmed();
    ApplyStatusRule();
}

void kestBulkLoadDialog::onFilterChanged()
{
    if (m_bInitializing)
        return;
    auto* list = GetDlgItemAs<QComboBox>(kFilterList);
    // An index of -1 after a clear is forced back to the first filter.
    if (list->currentIndex() < 0)
        list->setCurrentIndex(0);
    m_nFilterIndex = list->currentIndex();
    if (QWidget* pattern = GetDlgItem(kCustomFilter))
        pattern->setEnabled(m_nFilterIndex == kestBulkLoad::kCustomFilter);
}

void kestBulkLoadDialog::onSubProjectsOption()
{
    const bool on = IsDlgButtonChecked(kSubProjectsOption) != 0;
    // Rows are refreshed only on a real change of the option.
    if (on == m_bSubProjects)
        return;
    m_bSubProjects = on;
    RefreshAllBulkRows();
}

void kestBulkLoadDialog::onMapProperties()
{
    if (m_bBusy)
        return;
    // Only a mapping that was kept reaches the readers and the rows.
    if (OpenMapProperties(nullptr) != IDOK)
        return;
    DeletePropertyReaders();
    CreateCadReader();
    CreateOleReader();
    CreateDwgReader();
    RefreshAllBulkRows();
}

void kestBulkLoadDialog::OnRevisionChoicesChanged()
{
    auto* list = GetDlgItemAs<QComboBox>(kRevisionList);
    if (!list)
        return;
    const QSignalBlocker block(list);
    const QString current = list->currentText();
    list->clear();
    list->addItems(m_revisionChoices);
    // MatchFixedString matches regardless of case: a current "b" among {"A","B"} keeps index 1. An
    // empty or vanished text falls back to m_nRevisionChoice.
    const int keep = list->findText(current, Qt::MatchFixedString);
    list->setCurrentIndex(keep >= 0 && !current.isEmpty() ? keep : m_nRevisionChoice);
}

void kestBulkLoadDialog::OnRevisionRuleSwitched()
{
    // Brings the radios in line with a rule the engine changed itself.
    checkRadio(bulkdialog::kRevisionRadios, m_nRevisionRule);
}

void kestBulkLoadDialog::OnBusyChanged(bool busy)
{
    m_bBusy = busy;
    // Blanket enable or disable over kLockedControls, both radio groups included.
    for (int id : bulkdialog::kLockedControls)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(!busy);
    // The blanket re-enable would also wake the status controls and the pattern, so their own
    // conditions are applied again afterwards.
    if (!busy) {
        // The status options and the pattern follow their own rules again.
        const bool statuses = m_bStatusOptionsEnabled;
        for (int id : {int(StatusFromVault), int(StatusFromDocument), int(StatusChosen), int(kStatusList)})
            if (QWidget* control = GetDlgItem(id))
                control->setEnabled(statuses);
        if (QWidget* pattern = GetDlgItem(kCustomFilter))
            pattern->setEnabled(m_nFilterIndex == kestBulkLoad::kCustomFilter);
    }
    if (kestBulkLoadFilesGrid* grid = FilesGrid())
        grid->SetRowsLocked(busy);
}

void kestBulkLoadDialog::AddBulkSelection()
{
    // Does nothing while busy or when no path provider is set.
    if (m_bBusy || !m_selectedPath)
        return;
    const QString path = m_selectedPath();
    if (path.isNull())
        return;
    AddBulkPath(path);
}

void kestBulkLoadDialog::ShowAddLog()
{
    // Created once and handed to the engine as its add log; later calls only create it if needed
    // and show it.
    if (!m_pAddLogWindow) {
        m_pAddLogWindow = std::make_unique<kestBulkAddProgressDialog>(this);
        SetAddLog(m_pAddLogWindow.get());
    }
    if (!m_pAddLogWindow->IsCreated())
        m_pAddLogWindow->Create(this);
    m_pAddLogWindow->ShowWindow(SW_SHOW);
}

kestBulkLoadProgressDialog* kestBulkLoadDialog::OpenRunProgress()
{
    // Each run gets a new window; assigning it destroys any earlier one.
    m_pRunProgress = std::make_unique<kestBulkLoadProgressDialog>(this);
    m_pRunProgress->Create(this);
    m_pRunProgress->ShowWindow(SW_SHOW);
    return m_pRunProgress.get();
}

void kestBulkLoadDialog::CloseRunProgress()
{
    m_pRunProgress.reset();
}

void kestBulkLoadDialog::ShowRunFinished(const QString& summary, const QString& reportPath)
{
    kestBulkLoadFinishedDialog finished(this);
    finished.SetSummary(summary);
    finished.SetReportPath(reportPath);
    // Queued, so the callback runs inside DoModal's loop once the window is up. finished is
    // captured by reference, and it is still alive because DoModal blocks until the window closes.
    if (m_onFinishedShown)
        QMetaObject::invokeMethod(
            &finished, [this, &finished] { m_onFinishedShown(finished); }, Qt::QueuedConnection);
    finished.DoModal();
}

void kestBulkLoadDialog::OnOK()
{
    if (m_bBusy)
        return;
    // The dialog stays open when the check-in returns false.
    if (RunBulkCheckIn())
        EndDialog(IDOK);
}

void kestBulkLoadDialog::OnCancel()
{
    // An Add or a run stops through its own window's Cancel.
    if (m_bBusy)
        return;
    CResizingDialog::OnCancel();
}

bool kestBulkLoadDialog::OnHelpInfo()
{
    // Always reports the help request as handled.
    KestApp()->ShowHelp(kHelpId, HELP_CONTEXT, false);
    return true;
}

void kestBulkLoadDialog::DestroyWindow()
{
    // Row data is cleared and the engine is detached from the log and the grid before the base
    // destroys the windows.
    if (kestBulkLoadFilesGrid* grid = FilesGrid())
        grid->ClearAllRowData();
    m_pAddLogWindow.reset();
    m_pRunProgress.reset();
    SetAddLog(nullptr);
    SetGrid(nullptr);
    CResizingDialog::DestroyWindow();
}
