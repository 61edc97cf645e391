/*
 * Defines or edits a title block's mapping from block attributes to vault properties: a block
 * name, typed or chosen from the blocks of a sample drawing, and a grid mapping property rows to
 * that block's attribute names. The constructor takes the record's blocks, and OnInitDialog
 * installs the grid, loads property names, then either the record (when editing) or an empty block
 * list. fillBlockList shows the edit box for zero or one block and the combo for several, and
 * m_nNameSource tells OK which of the two to read. onSample swaps in a drawing's blocks through
 * the process-wide search from SetSampleSearch. OK writes into the record only after the name and
 * mapping pass.
 */
#include "pages/projects/kestAddTitleBlockAttributeMappingDialog.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestAcadDrawingData.h"
#include "pages/projects/kestAttributeMappingGridWnd.h"
#include "pages/projects/kestGridStandIn.h"
#include "pages/projects/kestMapPropertiesAutoCAD.h"
#include "pages/projects/kestTitleBlockStrings.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <QSet>

namespace {

// Blank rows shown while the property names are not yet read.
constexpr int kEmptyRows = 6;

// One search for every dialog of the process; while it tests false, the sample button does
// nothing.
kestAddTitleBlockAttributeMappingDialog::SampleSearch& sampleSearch()
{
    static kestAddTitleBlockAttributeMappingDialog::SampleSearch search;
    return search;
}

} // namespace

void kestAddTitleBlockAttributeMappingDialog::SetSampleSearch(SampleSearch search)
{
    sampleSearch() = std::move(search);
}

kestAddTitleBlockAttributeMappingDialog::kestAddTitleBlockAttributeMappingDialog(bool editing,
                                                                                 kestAcadDrawingData* record,
                                                                                 QWidget* parent)
    : CDialog(kTemplateId, parent), m_bEditing(editing), m_pRecord(record)
{
    // The record's blocks start the dialog's own list. The record's array changes only at OK, and
    // only after a sample.
    if (m_pRecord)
        m_blocks.AppendCopies(m_pRecord->GetAttributeArray());
    // Kept so that OK lets an edited definition keep its own name.
    if (m_bEditing && m_pRecord)
        m_strInitialBlockName = m_pRecord->GetBlockName();
    OnCommand(kSampleButton, [this] { onSample(); });
    OnCommand(kClearButton, [this] { onClear(); });
    OnCommand(kHelpButton, [this] { OnHelpInfo(); });
}

kestAddTitleBlockAttributeMappingDialog::~kestAddTitleBlockAttributeMappingDialog() = default;

void kestAddTitleBlockAttributeMappingDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, kBlockNameEdit, m_strBlockName);
    DDX_CBString(pDX, kBlockCombo, m_strBlockChoice);
}

bool kestAddTitleBlockAttributeMappingDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* combo = GetDlgItemAs<QComboBox>(kBlockCombo))
        connect(combo, &QComboBox::activated, this, [this] { onBlockChanged(); });
    // Every later grid use checks for null, since the grid may not be in place.
    if ((m_pGrid = ReplaceGridStandIn<kestAttributeMappingGridWnd>(this, kGrid))) {
        m_pGrid->SetMode(kestAttributeMappingGridWnd::kTitleBlocks);
        m_pGrid->InitializeGrid();
        m_pGrid->SetPropertyNames(QStringList(kEmptyRows, QString()));
    }
    loadPropertyNames();
    if (m_bEditing && m_pRecord)
        loadRecord();
    else
        fillBlockList(kestAcadAttributeArray(), QString());
    if (m_pGrid)
        m_pGrid->SizeColumns();
    // A block name is a name like any other the vault keeps; one the record
    // already holds is shown whole.
    if (auto* name = GetDlgItemAs<QLineEdit>(kBlockNameEdit))
        name->setMaxLength(std::max(CKestServerAdminApp::kMaxNameLength, int(name->text().size())));
    return true;
}

void kestAddTitleBlockAttributeMappingDialog::loadPropertyNames()
{
    QStringList names;
    if (ReadMappablePropertyNames(this, true, names) && m_pGrid)
        m_pGrid->SetPropertyNames(names);
}

void kestAddTitleBlockAttributeMappingDialog::loadRecord()
{
    m_mapping.clear();
    // fillBlockList clears the mapped values through onBlockChanged, so the record's map must be
    // set after it. Without a grid, nothing is mapped.
    if (fillBlockList(m_blocks, m_pRecord->GetBlockName())) {
        const kestAcadDrawingAttributePropertyMap& map = m_pRecord->GetPropertyMap();
        m_pGrid->SetMappedValues(map);
    }
    // Both fields get the name, so OK finds it whichever control is shown.
    m_strBlockName = m_strBlockChoice = m_pRecord->GetBlockName();
    UpdateData(false);
}

bool kestAddTitleBlockAttributeMappingDialog::fillBlockList(const kestAcadAttributeArray& blocks,
                                                            const QString& select)
{
    auto* combo = GetDlgItemAs<QComboBox>(kBlockCombo);
    auto* edit = GetDlgItem(kBlockNameEdit);
    combo->clear();
    m_nNameSource = 0;
    if (!m_pGrid)
        return false;
    // Zero or one block: the name is typed. A single block fills the name and the grid's choices.
    if (blocks.GetSize() <= 1) {
        combo->hide();
        edit->show();
        if (blocks.GetSize() == 0) {
            m_pGrid->FillChoiceList({});
        } else {
            m_strBlockName = blocks.GetAt(0)->GetBlockName();
            UpdateData(false);
            m_pGrid->FillChoiceList(blocks.GetAt(0)->GetAttributeNames());
        }
        return true;
    }
    m_nNameSource = 1;
    combo->show();
    edit->hide();
    // A name offered once in any case, checked against the names added so far
    // rather than by searching the combo: a drawing may hold thousands of blocks.
    QSet<QString> offered;
    combo->setUpdatesEnabled(false);
    for (int i = 0; i < blocks.GetSize(); ++i) {
        const kestBaseAcadBlockAttributeData* block = blocks.GetAt(i);
        // Case-folded, so "TITLE" and "Title" give one entry, with the first block's spelling and
        // attribute names.
        const QString key = block->GetBlockName().toCaseFolded();
        if (!offered.contains(key)) {
            offered.insert(key);
            combo->addItem(block->GetBlockName(), block->GetAttributeNames());
        }
    }
    combo->setUpdatesEnabled(true);
    combo->setCurrentIndex(0);
    // A case-insensitive match picks the entry; with none, the first entry stays chosen.
    const int chosen = select.isEmpty() ? -1 : combo->findText(select, Qt::MatchFixedString);
    if (chosen >= 0)
        combo->setCurrentIndex(chosen);
    // Called directly, since activated fires only on the user's choice, not on setCurrentIndex.
    onBlockChanged();
    UpdateData(false);
    return true;
}

void kestAddTitleBlockAttributeMappingDialog::onBlockChanged()
{
    UpdateData(true);
    if (!m_pGrid)
        return;
    // Another block has other attribute names, so mappings made for the previous one go.
    m_pGrid->ClearMappedValues();
    auto* combo = GetDlgItemAs<QComboBox>(kBlockCombo);
    if (combo && combo->currentIndex() >= 0)
        m_pGrid->FillChoiceList(combo->currentData().toStringList());
}

void kestAddTitleBlockAttributeMappingDialog::onSample()
{
    if (!sampleSearch())
        return;
    // An edited definition's drawing is where every search starts: the
    // record keeps it until OK.
    if (m_bEditing && m_pRecord)
        m_strSamplePath = m_pRecord->GetDrawingName();
    const QString before = m_strSamplePath;
    QString path = m_strSamplePath;
    kestAcadAttributeArray found;
    // A cancelled search leaves the path and blocks as they were.
    if (sampleSearch()(path, found, this) != IDOK)
        return;
    m_bSampleUsed = true;
    m_strSamplePath = path;
    m_blocks.RemoveAll();
    m_blocks.AppendCopies(found);
    // The question comes only when a different path (ignoring case) was in use before. Anything
    // but Yes leaves the list and grid unrefilled.
    if (!before.isEmpty() && before.compare(m_strSamplePath, Qt::CaseInsensitive) != 0 &&
        KestApp()->MsgYesNoCancel(
            this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kSampleChanged)) != IDYES)
        return;
    fillBlockList(m_blocks, QString());
}

void kestAddTitleBlockAttributeMappingDialog::onClear()
{
    // An empty list brings back the edit box and empties the grid's choices.
    fillBlockList(kestAcadAttributeArray(), QString());
    m_strBlockName.clear();
    SetDlgItemText(kBlockNameEdit, QString());
}

void kestAddTitleBlockAttributeMappingDialog::OnOK()
{
    UpdateData(true);
    // The name comes from whichever control fillBlockList left showing.
    const QString name = m_nNameSource == 1 ? m_strBlockChoice : m_strBlockName;
    if (name.isEmpty()) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kNoBlockName));
        return;
    }
    if (auto* page = qobject_cast<kestMapPropertiesAutoCAD*>(parentWidget())) {
        // Editing with an unchanged name (ignoring case) skips the uniqueness check.
        const bool keepsOwnName = m_bEditing && name.compare(m_strInitialBlockName, Qt::CaseInsensitive) == 0;
        if (!keepsOwnName && !page->IsBlockNameUnique(name)) {
            KestApp()->MsgError(
                this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kBlockNameTaken).arg(name));
            return;
        }
    }
    m_mapping.clear();
    if (m_pGrid)
        m_pGrid->CollectMappingsToMap(m_mapping);
    // Nothing mapped keeps the dialog open with an error.
    if (m_mapping.isEmpty()) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kNothingMapped));
        return;
    }
    if (m_pRecord) {
        m_pRecord->SetBlockName(name);
        // The record's map is replaced wholly by the grid's mappings, not merged into.
        m_pRecord->GetPropertyMap().clear();
        m_pRecord->GetPropertyMap().MergeFrom(m_mapping);
        // The drawing and its blocks are stored only when a sample was taken.
        if (m_bSampleUsed) {
            m_pRecord->SetDrawingName(m_strSamplePath);
            m_pRecord->GetAttributeArray().RemoveAll();
            m_pRecord->GetAttributeArray().AppendCopies(m_blocks);
        }
    }
    EndDialog(IDOK);
}

bool kestAddTitleBlockAttributeMappingDialog::OnHelpInfo()
{
    KestApp()->ShowHelp(int(kTemplateId), 1);
    return true;
}
