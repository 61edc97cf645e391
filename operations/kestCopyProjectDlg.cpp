/*
 * Copies a vault project to a new one. At start the dialog reads users, workflow statuses, the
 * whole vault tree and the default document summary from the server. It lists the projects in the
 * source and parent boxes and has kestCopyProjectRows fill the grid with the chosen project's
 * documents. The new project's name and description are checked against every name and project
 * description in the vault, and Copy is enabled only when no row conflicts and both are free. A
 * prefix or suffix rule and a select-and-replace dialog rewrite the grid's texts, and they act
 * only once OnInitDialog has created m_pRows.
 */
#include "operations/kestCopyProjectDlg.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestHelpOpener.h"
#include "app/kestStatusDialog.h"
#include "model/kestDocumentSummary.h"
#include "model/kestProjects.h"
#include "model/kestStatusInfo.h"
#include "operations/kestCopyProjectGrid.h"
#include "operations/kestCopyProjectRows.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "protocol/kestReplyCodes.h"
#include "protocol/kestStringUtils.h"

#include <QComboBox>
#include <QLineEdit>

#include <vector>

namespace {

// Only one dialog is reachable: each construction overwrites it, and destruction clears it only if
// it still points here.
kestCopyProjectDlg* s_pInstance = nullptr;

constexpr unsigned int kNoParentString = 157;
constexpr unsigned int kNothingChosenString = 636;
constexpr unsigned int kCannotCopyString = 635;
constexpr unsigned int kSuffixWordString = 634;
constexpr unsigned int kCountString = 659;
constexpr unsigned int kDescriptionTakenTip = 660;
constexpr unsigned int kNameTakenTip = 661;
constexpr unsigned int kReadingVaultString = 9288;
constexpr unsigned int kRowsBlockString = 9801;
constexpr unsigned int kTopBlocksString = 9802;

const QColor kDescriptionConflictColour(255, 0, 0);

bool isProjectNode(const kestTreeItem& node)
{
    return node.Kind() == kestTreeItem::kKindProject;
}

// The loading's own box, as the vault's answers come in. A wait the user
// gave up needs no telling: the dialog closes as the user asked. True then.
bool loadFailed(int code, bool* cancelled)
{
    // No box is shown when the last exchange was cancelled; *cancelled is set instead, and false
    // is returned in both cases.
    if (Socket::LastExchangeFailure().kind == Socket::Failure::Cancelled) {
        *cancelled = true;
        return false;
    }
    AfxMessageBox(QStringLiteral("Error: %1\r\n").arg(code));
    return false;
}

} // namespace

kestCopyProjectDlg::kestCopyProjectDlg(QWidget* parent) : CResizingDialog(IDD, parent)
{
    s_pInstance = this;
    RegisterTemplateWidgetClass(QStringLiteral("kestCopyProjectGrid"),
                                [](QWidget* p) { return new kestCopyProjectGrid(p); });
    struct Anchor
    {
        unsigned int flags;
        std::initializer_list<int> ids;
    };
    // Each id in a group gets that group's anchor flags for resizing.
    for (const Anchor& a :
         {Anchor{ANCHOR_SIZE_X, {1529, kNewName, kNewDescription, kParentCombo, 1530}},
          Anchor{ANCHOR_MOVE_X, {kSelectReplace, kStatusLine}},
          Anchor{ANCHOR_SIZE_X | ANCHOR_SIZE_Y, {1444, kGrid}}, Anchor{ANCHOR_MOVE_Y, {1445, kUserName}},
          Anchor{ANCHOR_MOVE_X | ANCHOR_MOVE_Y, {kCopy, kClose, kHelp}}})
        for (int id : a.ids)
            SetControlAnchor(unsigned(id), a.flags);

    OnCommand(kCopy, [this] { OnOK(); });
    OnCommand(kClose, [this] { EndDialog(0); });
    OnCommand(kIncludeSubProjects, [this] { ReloadRows(); });
    // "1" and "0" are the texts the rows use for checked and unchecked.
    OnCommand(kCheckAll, [this] {
        if (m_pRows)
            m_pRows->SetAllChecks(QStringLiteral("1"));
    });
    OnCommand(kUncheckAll, [this] {
        if (m_pRows)
            m_pRows->SetAllChecks(QStringLiteral("0"));
    });
    OnCommand(kApplyRule, [this] { ApplyRenameRule(); });
    OnCommand(kRemoveRule, [this] { onRemoveRule(); });
    OnCommand(kSelectReplace, [this] { onSelectReplaceButton(); });
    OnCommand(kHelp, [this] { OnHelpInfo(); });
}

kestCopyProjectDlg::~kestCopyProjectDlg()
{
    // The rows let go of the grid before the window goes.
    m_pRows.reset();
    kestTreeItem::DeleteTree(&m_root, false);
    // A later dialog that replaced the pointer keeps it.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

kestCopyProjectDlg* kestCopyProjectDlg::GetInstance()
{
    return s_pInstance;
}

bool kestCopyProjectDlg::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    // An empty source project is reported, but the dialog still loads.
    if (m_strSourceProject.isEmpty())
        AfxMessageBox(kNothingChosenString);
    m_pGrid = GetDlgItemAs<kestCopyProjectGrid>(kGrid);
    m_pSource = GetDlgItemAs<QComboBox>(kSourceCombo);
    m_pParent = GetDlgItemAs<QComboBox>(kParentCombo);
    m_pName = GetDlgItemAs<QLineEdit>(kNewName);
    m_pDescription = GetDlgItemAs<QLineEdit>(kNewDescription);
    auto* rulePosition = GetDlgItemAs<QComboBox>(kRulePosition);
    // If any of these controls is missing, the dialog closes at once.
    if (!m_pGrid || !m_pSource || !m_pParent || !m_pName || !m_pDescription || !rulePosition) {
        EndDialog(IDCANCEL);
        return true;
    }
    // The rows object works on the grid and calls back into the dialog whenever the copy state or
    // the counts change.
    m_pRows = std::make_unique<kestCopyProjectRows>(m_pGrid);
    m_pRows->m_pMessageParent = this;
    m_pRows->m_onCopyStateChanged = [this] { UpdateCopyButton(); };
    m_pRows->m_onCounted = [this](int, int) { showStatus(); };
    m_pRows->m_onHeaderDoubleClick = [this](ROWCOL, ROWCOL col) { onHeaderDoubleClick(col); };
    m_pGrid->setMouseTracking(true);

    CKestServerAdminApp* app = KestApp();
    SetDlgItemText(kUserName, app ? app->m_strAdminUser : QString());
    // Set while the lists fill; onSourceChanged ignores index changes while it is set.
    m_bFilling = true;
    // The parent box's first entry stands for no parent, so each parent entry sits one place below
    // the matching source entry.
    m_pParent->addItem(CKestServerAdminApp::LoadString(kNoParentString));
    m_pParent->setCurrentIndex(0);
    bool cancelled = false;
    // Only a cancelled load closes the dialog; other failures go on with whatever was loaded.
    if (!load(&cancelled) && cancelled) {
        m_bFilling = false;
        EndDialog(0);
        return true;
    }

    // Whatever the loading came to.
    if (m_pGrid->GetColCount() >= kestCopyProjectRows::kOldOwner)
        m_pGrid->Model()->ModifyLook(CGridRange(0, m_pRows->Col(kestCopyProjectRows::kOldOwner)),
                                     [](CGridLook& look) { look.readOnly = true; });
    // m_nSourceEntry is the entry whose name matched m_strSourceProject.
    m_pSource->setCurrentIndex(m_nSourceEntry);
    // The default rule is a suffix made of a space and the loaded word; position 0 of the rule box
    // stands for the suffix.
    m_pRows->m_strSuffix = QLatin1Char(' ') + CKestServerAdminApp::LoadString(kSuffixWordString);
    rulePosition->setCurrentIndex(0);
    SetDlgItemText(kRuleText, m_pRows->m_strSuffix);
    m_bFilling = false;

    // Connected only after filling, so the setCurrentIndex calls above trigger none of these.
    connect(m_pName, &QLineEdit::textChanged, this, [this] { checkNewName(); });
    connect(m_pDescription, &QLineEdit::textChanged, this, [this] { checkNewDescription(); });
    connect(m_pSource, &QComboBox::currentIndexChanged, this, [this] { onSourceChanged(); });
    connect(rulePosition, &QComboBox::currentIndexChanged, this, [this] { onRulePosition(); });
    // Loads the rows of the chosen source and fills the new name and description.
    ReloadRows();
    checkNewName();
    checkNewDescription();
    return true;
}

bool kestCopyProjectDlg::load(bool* cancelled)
{
    CKestServerAdminApp* app = KestApp();
    if (!app)
        return false;
    kestCopyProjectRows& rows = *m_pRows;
    QStringList users;
    // Cleared so that loadFailed sees only the failures of this loading.
    Socket::ClearExchangeFailure();
    int code = app->m_adminConnection.GetUsers(users);
    if (code != 0)
        return loadFailed(code, cancelled);
    // The owner header list starts with two loaded texts and then every user. The user list starts
    // with an empty entry: users a and b give "\na\nb\n".
    rows.m_strOwnerHeaderList = CKestServerAdminApp::LoadString(269) + QLatin1Char('\n') +
                                CKestServerAdminApp::LoadString(268) + QLatin1Char('\n');
    rows.m_strUserList = QStringLiteral("\n");
    for (const QString& user : users) {
        rows.m_strOwnerHeaderList += user + QLatin1Char('\n');
        rows.m_strUserList += user + QLatin1Char('\n');
    }

    kestStatusInfo workflow;
    code = app->m_adminConnection.GetStatusInfo(workflow);
    if (code != 0)
        return loadFailed(code, cancelled);
    // The status lists are touched only when workflow is active; the first status is also kept on
    // its own.
    if (workflow.m_Active) {
        rows.m_bWorkflow = true;
        rows.m_strStatusList.clear();
        workflow.ResetIterator();
        while (const kestStatusItem* status = workflow.GetNext()) {
            if (rows.m_strStatusList.isEmpty())
                rows.m_strFirstStatus = status->GetValue();
            rows.m_strStatusList += status->GetValue() + QLatin1Char('\n');
        }
    }

    // A cancelled tree read returns false without a box; any other failure reports its code.
    if (!loadTree(code, cancelled))
        return *cancelled ? false : loadFailed(code, cancelled);
    // The empty description is recorded as taken, so an empty new description is never free.
    rows.m_projectDescriptions.Add(QString(), 1);
    fillProjectLists();

    kestDocumentSummary defaults;
    // Empty names ask for the vault's defaults, of which the default revision is kept.
    app->m_connection.GetDocumentSummary(QString(), QString(), &defaults, code);
    if (code != 0)
        return loadFailed(code, cancelled);
    m_strDefaultRev = defaults.m_DefaultRev;
    // Columns come last, so any earlier failure leaves a grid with no columns; ReloadRows and
    // ApplyRenameRule check for that.
    rows.SetupGrid();
    return true;
}

bool kestCopyProjectDlg::loadTree(int& code, bool* cancelled)
{
    CKestServerAdminApp* app = KestApp();
    // The whole vault can take a while: the progress window shows it and
    // its Cancel abandons the request. Meanwhile it takes the input, so
    // nothing else starts a request.
    kestStatusDialog* status = app->GetStatusDialog();
    // The progress window's modality is changed only while it is hidden, and it is restored
    // afterwards.
    const Qt::WindowModality modality = status ? status->windowModality() : Qt::NonModal;
    if (status && !status->isVisible())
        status->setWindowModality(Qt::ApplicationModal);
    app->ShowProgress(CKestServerAdminApp::LoadString(kReadingVaultString), -1, true);
    bool loaded = false;
    {
        // The waiter polls the progress window's Cancel while GetVaultTree waits; its scope ends
        // before the progress is hidden.
        const Socket::WaiterScope cancel([app] { return app->IsProgressCancelled(); });
        CTime serverTime;
        CStringArray first, second;
        kestProjects projects;
        code = 0;
        loaded = app->m_connection.GetVaultTree(0, serverTime, &m_root, &projects, &m_settings, first, second,
                                                code);
        // Only the tree in m_root is kept; the project list is freed at once.
        kestProjects::DeleteList(projects);
        *cancelled = cancel.Cancelled();
    }
    app->HideProgress(*cancelled ? nullptr : this);
    if (status && !status->isVisible())
        status->setWindowModality(modality);
    // A failed read that left code at 0 gets kCommunication, so the caller has an error to show.
    if (loaded && code == 0)
        m_bTreeLoaded = true;
    else if (code == 0)
        code = kestReplyCodes::kCommunication;
    return m_bTreeLoaded;
}

void kestCopyProjectDlg::fillProjectLists()
{
    if (!m_bTreeLoaded)
        return;
    kestCopyProjectRows& rows = *m_pRows;
    // Pre-order on an explicit stack: a node, its sub-projects, then its
    // later siblings; other nodes are passed over with their children.
    std::vector<std::pair<const kestTreeItem*, int>> pending;
    // The sibling is pushed before the child, so the child comes off the stack first.
    if (const kestTreeItem* top = topNode())
        pending.emplace_back(top, 0);
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        if (node->m_Sibling)
            pending.emplace_back(node->m_Sibling, level);
        // A non-project node's sibling is already pushed, but its children are never pushed.
        if (!isProjectNode(*node))
            continue;
        // Toolbox projects stay out of both boxes, yet their descriptions are recorded and their
        // sub-projects are still visited.
        if (kestCopyProjectRows::ProjectType(*node) != kestTreeItem::kProjectKindToolbox) {
            // Two spaces per level: a project two levels below the top shows four spaces before
            // its name.
            const QString text = QString(2 * level, QLatin1Char(' ')) + node->Name();
            // The item holds the node's pointer; the nodes live in m_root until the destructor
            // deletes the tree.
            m_pSource->addItem(text, QVariant::fromValue(quintptr(node)));
            m_pParent->addItem(text);
            // Compared case-insensitively; with several matches the last one wins.
            if (node->Name().compare(m_strSourceProject, Qt::CaseInsensitive) == 0)
                m_nSourceEntry = m_pSource->count() - 1;
        }
        rows.m_projectDescriptions.Add(kestCopyProjectRows::NodeDescription(*node), 1);
        if (node->m_Child)
            pending.emplace_back(node->m_Child, level + 1);
    }
    // Every name of the vault is taken, documents' and projects' alike.
    std::vector<const kestTreeItem*> all{&m_root};
    // The root itself is included, and every node is visited, whatever its kind.
    while (!all.empty()) {
        const kestTreeItem* node = all.back();
        all.pop_back();
        rows.m_vaultNames.Add(node->Name(), 1);
        if (node->m_Sibling)
            all.push_back(node->m_Sibling);
        if (node->m_Child)
            all.push_back(node->m_Child);
    }
}

const kestTreeItem* kestCopyProjectDlg::topNode() const
{
    if (!m_bTreeLoaded)
        return nullptr;
    // When the root is no project, its first child is taken as the top.
    return isProjectNode(m_root) ? &m_root : m_root.m_Child;
}

const kestTreeItem* kestCopyProjectDlg::sourceNode(int index) const
{
    // An out-of-range index, such as -1 from an empty box, gives null.
    if (index < 0 || index >= m_pSource->count())
        return nullptr;
    return reinterpret_cast<const kestTreeItem*>(m_pSource->itemData(index).value<quintptr>());
}

bool kestCopyProjectDlg::ReloadRows()
{
    if (!m_pRows || m_pSource->count() == 0)
        return false;
    const kestTreeItem* node = sourceNode(m_pSource->currentIndex());
    // A refused source returns false, which sends onSourceChanged back to the last loaded entry.
    if (!node || kestCopyProjectRows::ProjectType(*node) == kestCopyProjectRows::kUnlistedProjectType) {
        AfxMessageBox(kCannotCopyString);
        return false;
    }
    // A grid whose loading broke off has no columns to hold rows.
    if (m_pGrid->GetColCount() == 0)
        return false;
    // Remembered so that a refused later choice can return here.
    m_nLoadedSource = m_pSource->currentIndex();
    m_strLoadedSourceName = node->Name();
    // A non-zero check state includes sub-projects.
    m_pRows->LoadRows(*node, IsDlgButtonChecked(kIncludeSubProjects) != 0);
    // Numbers and descriptions are read whole.
    for (ROWCOL id : {kestCopyProjectRows::kNewNumber, kestCopyProjectRows::kNewDescription})
        m_pGrid->resizeColumnToContents(int(m_pRows->Col(id)) - 1);
    const QString& prefix = m_pRows->m_strPrefix;
    const QString& suffix = m_pRows->m_strSuffix;
    // Name and description are prefilled with the current prefix and suffix: with no prefix and
    // the suffix " X", "Bracket" becomes "Bracket X".
    m_pName->setText(prefix + node->Name() + suffix);
    m_pDescription->setText(prefix + kestCopyProjectRows::NodeDescription(*node) + suffix);
    checkNewName();
    checkNewDescription();
    return true;
}

void kestCopyProjectDlg::onSourceChanged()
{
    // Ignored while filling; a successful reload needs nothing more.
    if (m_bFilling || ReloadRows())
        return;
    // Back to the project whose rows are shown.
    const QSignalBlocker block(m_pSource);
    // Signals are blocked so that going back does not call onSourceChanged again.
    m_pSource->setCurrentIndex(m_nLoadedSource);
}

void kestCopyProjectDlg::colourEdit(QLineEdit* edit, bool free, unsigned int tipId)
{
    QPalette palette = edit->palette();
    // A free text keeps the dialog's own text colour and loses its tip; a taken one turns red and
    // shows the given tip.
    palette.setColor(QPalette::Text,
                     free ? this->palette().color(QPalette::Text) : kDescriptionConflictColour);
    edit->setPalette(palette);
    edit->setToolTip(free ? QString() : CKestServerAdminApp::LoadString(tipId));
}

void kestCopyProjectDlg::checkNewName()
{
    const QString name = m_pName->text();
    // A free name needs the rows object, a name not among the vault's names, and IsPlainName.
    m_bNameFree = m_pRows && !m_pRows->m_vaultNames.Contains(name) && kestCopyProjectRows::IsPlainName(name);
    colourEdit(m_pName, m_bNameFree, kNameTakenTip);
    UpdateCopyButton();
}

void kestCopyProjectDlg::checkNewDescription()
{
    // Free when no project in the vault has this description.
    m_bDescriptionFree = m_pRows && !m_pRows->m_projectDescriptions.Contains(m_pDescription->text());
    colourEdit(m_pDescription, m_bDescriptionFree, kDescriptionTakenTip);
    UpdateCopyButton();
}

void kestCopyProjectDlg::UpdateCopyButton()
{
    if (QWidget* copy = GetDlgItem(kCopy))
        copy->setEnabled(m_pRows && m_pRows->ConflictCount() == 0 && m_bNameFree && m_bDescriptionFree);
    showStatus();
}

void kestCopyProjectDlg::showStatus()
{
    if (!m_pRows)
        return;
    // A grey Copy says why: among thousands of rows the red ones may lie
    // far out of sight. One reason at a time, the rows' first: the line
    // holds no more, and the new project's edits show theirs in red above.
    QString line = FormatString(CKestServerAdminApp::LoadString(kCountString), m_pRows->CheckedCount(),
                                int(m_pGrid->GetRowCount()));
    // Only one reason is added, and conflicting rows come before the name and description.
    if (m_pRows->ConflictCount() != 0)
        line += QLatin1Char(' ') + CKestServerAdminApp::LoadString(kRowsBlockString);
    else if (!m_bNameFree || !m_bDescriptionFree)
        line += QLatin1Char(' ') + CKestServerAdminApp::LoadString(kTopBlocksString);
    SetDlgItemText(kStatusLine, line);
}

bool kestCopyProjectDlg::prefixMode() const
{
    const auto* position = GetDlgItemAs<QComboBox>(kRulePosition);
    // Index 1 means prefix; any other index, or a missing box, means suffix.
    return position && position->currentIndex() == 1;
}

QString kestCopyProjectDlg::ruleText() const
{
    return GetDlgItemText(kRuleText);
}

void kestCopyProjectDlg::onRulePosition()
{
    // Shows the rule stored for the newly chosen position.
    if (m_pRows)
        SetDlgItemText(kRuleText, prefixMode() ? m_pRows->m_strPrefix : m_pRows->m_strSuffix);
}

void kestCopyProjectDlg::onRemoveRule()
{
    // An empty rule strips the current prefix or suffix from each name that carries it.
    SetDlgItemText(kRuleText, QString());
    ApplyRenameRule();
}

void kestCopyProjectDlg::ApplyRenameRule()
{
    if (!m_pRows || m_pGrid->GetColCount() == 0)
        return;
    kestCopyProjectRows& rows = *m_pRows;
    const bool prefix = prefixMode();
    // A reference, so the assignment below makes the applied rule the current one.
    QString& current = prefix ? rows.m_strPrefix : rows.m_strSuffix;
    const QString rule = ruleText();
    const bool wasLocked = m_pGrid->LockUpdate(true);
    for (ROWCOL row = 1; row <= m_pGrid->GetRowCount(); ++row) {
        QString base, extension;
        // The rule works on the name without its extension, which is put back afterwards.
        SplitExtension(rows.Cell(row, kestCopyProjectRows::kNewName), base, extension);
        const bool carriesOld = prefix ? base.startsWith(current, Qt::CaseInsensitive)
                                       : base.endsWith(current, Qt::CaseInsensitive);
        // Only a name that carries the old text takes the new one: a name
        // the user made into something else is left as it is, and so is a
        // name that is nothing but the old text.
        if (!carriesOld || current.size() >= base.size())
            continue;
        // Replacing the suffix " old" with " new": base "Plate old" keeps its first 5 characters
        // and becomes "Plate new", so "Plate old.ext" turns into "Plate new.ext". With an empty
        // current text, every non-empty base takes the rule.
        base = prefix ? rule + base.mid(current.size()) : base.left(base.size() - current.size()) + rule;
        rows.ApplyNewName(row, extension.isEmpty() ? base : base + QLatin1Char('.') + extension);
    }
    // Stored even when no row changed.
    current = rule;
    // Recounted once after all names have changed.
    rows.RecountRows();
    // Restores the earlier lock state; the grid is redrawn either way.
    m_pGrid->LockUpdate(wasLocked);
    m_pGrid->Redraw();
}

void kestCopyProjectDlg::onSelectReplaceButton()
{
    if (!m_pRows)
        return;
    QList<ROWCOL> columns;
    QList<ROWCOL> positions;
    // The columns of every selected cell; with no selection, the current cell's column is used.
    for (const QModelIndex& index : m_pGrid->selectionModel()->selectedIndexes())
        positions.append(CGridModel::ColOf(index));
    ROWCOL row = 0, col = 0;
    if (positions.isEmpty() && m_pGrid->GetCurrentCell(row, col))
        positions.append(col);
    for (ROWCOL position : positions) {
        // Row 0's item data holds the column's id, so moved columns still map to their ids.
        const ROWCOL id = ROWCOL(m_pGrid->GetCellItemData(0, position));
        // Only ids from kIndentedName to kNewDescription qualify, each once.
        if (id >= kestCopyProjectRows::kIndentedName && id <= kestCopyProjectRows::kNewDescription &&
            !columns.contains(id))
            columns.append(id);
    }
    // Sorted by id, not by place on screen.
    std::sort(columns.begin(), columns.end());
    // With nothing usable, the indented name column is offered.
    if (columns.isEmpty())
        columns.append(kestCopyProjectRows::kIndentedName);
    OpenSelectReplace(columns);
}

void kestCopyProjectDlg::onHeaderDoubleClick(ROWCOL col)
{
    ROWCOL id = ROWCOL(m_pGrid->GetCellItemData(0, col));
    // The check box's header covers the icon's and the new name's.
    if (id == kestCopyProjectRows::kCheck || id == kestCopyProjectRows::kIcon)
        id = kestCopyProjectRows::kIndentedName;
    // Any other header opens nothing.
    if (id >= kestCopyProjectRows::kIndentedName && id <= kestCopyProjectRows::kNewDescription)
        OpenSelectReplace({id});
}

void kestCopyProjectDlg::OpenSelectReplace(const QList<ROWCOL>& columns)
{
    kestSelectReplaceDialog dialog(this);
    // Starts from the last accepted settings, with the columns replaced by the ones chosen.
    dialog.m_settings = m_selectReplace;
    dialog.m_settings.Columns = columns;
    // The settings are kept only on OK, and m_pRows is checked again after the modal wait.
    if (dialog.DoModal() != IDOK || !m_pRows)
        return;
    m_selectReplace = dialog.m_settings;
    // Applied one column at a time, in the listed order.
    for (ROWCOL id : m_selectReplace.Columns)
        m_pRows->ApplySelectReplaceToColumn(m_selectReplace, id);
}

bool kestCopyProjectDlg::OnHelpInfo()
{
    // Returns true whether or not an application object exists.
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(IDD), HELP_CONTEXT, false);
    return true;
}
