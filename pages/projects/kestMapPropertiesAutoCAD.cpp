/*
 * Runs the title-block tab of the property mapping dialog. The constructor reads the definitions
 * and options from the server. OnInitDialog puts the grid in the template's placeholder widget and
 * shows one row per definition. Adding, editing, deleting and moving come from the buttons, the
 * grid's menu and Enter, and change m_definitions and the grid together. SaveDefinitions sorts by
 * sort order, renumbers from 0 and sends both back. The runner setters can replace the mapping and
 * option dialogs; without them the built-in modal dialogs run.
 */
#include "pages/projects/kestMapPropertiesAutoCAD.h"

#include "app/CKestServerAdminApp.h"
#include "pages/projects/kestAddTitleBlockAttributeMappingDialog.h"
#include "pages/projects/kestAddTitleBlockOptionDialog.h"
#include "pages/projects/kestCurrentAttributeMapsGridWnd.h"
#include "pages/projects/kestGridStandIn.h"
#include "pages/projects/kestTitleBlockStrings.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

kestMapPropertiesAutoCAD::MappingDialogRunner& mappingRunner()
{
    // A function-local static shared by every page; an empty runner means the built-in dialog is
    // used.
    static kestMapPropertiesAutoCAD::MappingDialogRunner runner;
    return runner;
}

kestMapPropertiesAutoCAD::OptionDialogRunner& optionRunner()
{
    static kestMapPropertiesAutoCAD::OptionDialogRunner runner;
    return runner;
}

int runOptionDialog(kestAcadTitleBlockOptions* options)
{
    // A runner set through SetOptionDialogRunner takes over; otherwise the modal options dialog
    // edits the options in place.
    if (optionRunner())
        return optionRunner()(options);
    kestAddTitleBlockOptionDialog dialog;
    dialog.m_pOptions = options;
    return dialog.DoModal();
}

} // namespace

void kestMapPropertiesAutoCAD::SetMappingDialogRunner(MappingDialogRunner runner)
{
    mappingRunner() = std::move(runner);
}

void kestMapPropertiesAutoCAD::SetOptionDialogRunner(OptionDialogRunner runner)
{
    optionRunner() = std::move(runner);
}

kestMapPropertiesAutoCAD::kestMapPropertiesAutoCAD(QWidget* parent) : CDialog(kTemplateId, parent)
{
    OnCommand(kAdd, [this] { AddDefinition(); });
    OnCommand(kEdit, [this] { EditSelected(); });
    OnCommand(kDelete, [this] { DeleteDefinition(); });
    OnCommand(kMoveUp, [this] { MoveUp(); });
    OnCommand(kMoveDown, [this] { MoveDown(); });
    OnCommand(kOptions, [this] { EditOptions(); });
    // A nonzero code is reported at once and marks the page unread, which later disables editing
    // and skips the save.
    const int code = KestApp()->m_adminConnection.GetAcadDrawingInfo(m_definitions, m_options).GetErrorCode();
    if (code != 0) {
        showError(code);
        m_bReadFailed = true;
    }
}

kestMapPropertiesAutoCAD::~kestMapPropertiesAutoCAD() = default;

void kestMapPropertiesAutoCAD::showError(int code)
{
    AfxMessageBox(QStringLiteral("Error: %1 occurred.").arg(code), MB_OK);
}

QString kestMapPropertiesAutoCAD::loadedCaption(const kestAcadDrawingData* record)
{
    return QStringLiteral("Blockname: %1").arg(record->GetBlockName());
}

bool kestMapPropertiesAutoCAD::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The grid is made only once and later calls reuse it; without the placeholder there is no
    // grid and no rows are shown.
    if (!m_pGrid && (m_pGrid = ReplaceGridStandIn<kestCurrentAttributeMapsGridWnd>(this, kGrid))) {
        m_pGrid->SetOwner(this);
        m_pGrid->InitializeGrid();
        m_pGrid->SizeColumns();
    }
    if (m_pGrid && m_definitions.GetSize() > 0) {
        QList<QPair<QString, kestAcadDrawingData*>> rows;
        rows.reserve(m_definitions.GetSize());
        for (qsizetype i = 0; i < m_definitions.GetSize(); ++i)
            rows.append({loadedCaption(m_definitions.GetAt(i)), m_definitions.GetAt(i)});
        // Emptied before the rows go in, so a repeated call does not show each definition twice.
        m_pGrid->SetRowCount(0);
        m_pGrid->AddRows(rows);
        m_pGrid->SizeColumns();
    }
    updateButtons();
    // Definitions that did not arrive cannot be edited, or OK would send the
    // empty list over the vault's.
    if (m_bReadFailed)
        for (int id : {int(kGrid), int(kAdd), int(kOptions)})
            if (QWidget* control = GetDlgItem(id))
                control->setEnabled(false);
    return true;
}

void kestMapPropertiesAutoCAD::enableRowButtons(bool enable)
{
    for (int id : {int(kDelete), int(kMoveUp), int(kMoveDown), int(kEdit)})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(enable);
}

void kestMapPropertiesAutoCAD::updateButtons()
{
    enableRowButtons(m_pGrid && m_pGrid->HasSelectedRow());
}

void kestMapPropertiesAutoCAD::OnEnableButtons(qint64 enable)
{
    enableRowButtons(enable != 0);
}

bool kestMapPropertiesAutoCAD::IsBlockNameUnique(const QString& name) const
{
    for (qsizetype i = 0; i < m_definitions.GetSize(); ++i)
        if (m_definitions.GetAt(i)->GetBlockName().compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

static int runMappingDialog(bool editing, kestAcadDrawingData* record, QWidget* parent)
{
    if (mappingRunner())
        return mappingRunner()(editing, record, parent);
    kestAddTitleBlockAttributeMappingDialog dialog(editing, record, parent);
    return dialog.DoModal();
}

void kestMapPropertiesAutoCAD::AddDefinition()
{
    auto* record = new kestAcadDrawingData;
    // Cancel, or no grid to show it in, discards the new definition.
    if (runMappingDialog(false, record, this) != IDOK || !m_pGrid) {
        delete record;
        return;
    }
    // Past the largest order held: after a deletion the rows are numbered
    // 1 to n, and an order equal to the last row's would leave the two to
    // the sort's whim.
    qint32 largest = qint32(m_pGrid->GetRowCount());
    for (qsizetype i = 0; i < m_definitions.GetSize(); ++i)
        largest = std::max(largest, m_definitions.GetAt(i)->GetSortOrder() + 1);
    // For example, with rows ordered 1, 2, 3 the count gives 3, and the loop raises it to 4 for
    // the new definition.
    record->SetSortOrder(largest);
    // Validity is checked only after the order is set, and a failing record is dropped without a
    // message.
    if (!record->IsValid()) {
        delete record;
        return;
    }
    m_definitions.Add(record);
    m_pGrid->AddRows({{loadedCaption(record), record}});
    m_pGrid->SizeColumns();
    update();
}

void kestMapPropertiesAutoCAD::EditSelected()
{
    ROWCOL row = 0;
    if (!m_pGrid || !m_pGrid->GetCurrentRow(row)) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kNothingToEdit));
        return;
    }
    EditDefinition(row);
}

void kestMapPropertiesAutoCAD::EditDefinition(ROWCOL row)
{
    kestAcadDrawingData* record = m_pGrid ? m_pGrid->GetRowData(row) : nullptr;
    if (!record)
        return;
    if (runMappingDialog(true, record, this) != IDOK)
        return;
    // Only the caption changes; the row keeps the same pointer the dialog was given to change.
    m_pGrid->SetValueRange(
        CGridRange(row, 1),
        CKestServerAdminApp::LoadString(kestTitleBlockStrings::kEditedCaption).arg(record->GetBlockName()));
    update();
}

void kestMapPropertiesAutoCAD::DeleteDefinition()
{
    ROWCOL row = 0;
    if (!m_pGrid || !m_pGrid->GetCurrentRow(row)) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kNothingToDelete));
        return;
    }
    // The definition leaves the list before the row goes, while the row still yields its pointer.
    m_definitions.Delete(m_pGrid->GetRowData(row));
    m_pGrid->RemoveRow(row);
    updateButtons();
}

void kestMapPropertiesAutoCAD::MoveUp()
{
    ROWCOL row = 0;
    if (!m_pGrid || !m_pGrid->GetCurrentRow(row))
        KestApp()->MsgError(this,
                            CKestServerAdminApp::LoadString(kestTitleBlockStrings::kNoTitleBlockSelected));
    else if (row == 1)
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kFirstCannotMoveUp));
    else
        m_pGrid->MoveRowUp(row);
}

void kestMapPropertiesAutoCAD::MoveDown()
{
    ROWCOL row = 0;
    if (!m_pGrid || !m_pGrid->GetCurrentRow(row))
        KestApp()->MsgError(this,
                            CKestServerAdminApp::LoadString(kestTitleBlockStrings::kNoTitleBlockSelected));
    else if (row == m_pGrid->GetRowCount())
        KestApp()->MsgError(this,
                            CKestServerAdminApp::LoadString(kestTitleBlockStrings::kLastCannotMoveDown));
    else
        m_pGrid->MoveRowDown(row);
}

void kestMapPropertiesAutoCAD::EditOptions()
{
    runOptionDialog(&m_options);
}

int kestMapPropertiesAutoCAD::SaveDefinitions()
{
    m_bSent = false;
    // An unread page sends nothing and returns 0, which the dialog's OK does not count as a failed
    // send.
    if (m_bReadFailed)
        return 0;
    // Sorted by sort order, then renumbered 0 to n-1 in that order; orders 1, 2, 4, for example,
    // become 0, 1, 2.
    m_definitions.Sort(&kestAcadDrawingDataMap::CompareSortOrder);
    for (qsizetype i = 0; i < m_definitions.GetSize(); ++i)
        m_definitions.GetAt(i)->SetSortOrder(qint32(i));
    const int code = KestApp()->m_adminConnection.SetAcadDrawingInfo(m_definitions, m_options).GetErrorCode();
    if (code != 0) {
        showError(code);
        // A failure returns 0 with m_bSent still false.
        return 0;
    }
    m_bSent = true;
    return 1;
}

void kestMapPropertiesAutoCAD::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* focus = QApplication::focusWidget();
        // A control's object name holds its numeric id; with no focus, or focus outside this page,
        // the id is 0.
        const int id = focus && isAncestorOf(focus) ? focus->objectName().toInt() : 0;
        ROWCOL row = 0;
        const bool hasRow = m_pGrid && m_pGrid->GetCurrentRow(row);
        switch (id) {
        case kMoveUp:
        case kDelete:
        case kMoveDown:
        case kEdit:
            // Without a single selected row the key falls through to the default handling.
            if (hasRow) {
                if (id == kMoveUp)
                    MoveUp();
                else if (id == kDelete)
                    DeleteDefinition();
                else if (id == kMoveDown)
                    MoveDown();
                else
                    EditSelected();
                return;
            }
            break;
        case kAdd:
            // Handled here alone, so the button's own click does not open a second dialog.
            AddDefinition();
            return;
        default:
            break;
        }
    }
    CDialog::keyPressEvent(event);
}
