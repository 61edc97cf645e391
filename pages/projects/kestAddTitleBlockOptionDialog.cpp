/*
 * Runs the title-block options dialog. The constructor wires both space boxes and the help button.
 * OnInitDialog copies the caller's record into the members, onSpaceClicked keeps at least one
 * space checked, and OnOK writes the record back. m_pOptions must be set before the dialog runs;
 * without it the defaults stay (both boxes checked, search 0) and OK writes nothing.
 */
#include "pages/projects/kestAddTitleBlockOptionDialog.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestAcadDrawingData.h"
#include "pages/projects/kestTitleBlockStrings.h"
#include "platform/MessageBox.h"

kestAddTitleBlockOptionDialog::kestAddTitleBlockOptionDialog(QWidget* parent) : CDialog(kTemplateId, parent)
{
    OnCommand(kFirstSpace, [this] { onSpaceClicked(kFirstSpace); });
    OnCommand(kSecondSpace, [this] { onSpaceClicked(kSecondSpace); });
    OnCommand(kHelpButton, [this] { OnHelpInfo(); });
}

void kestAddTitleBlockOptionDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, kFirstSpace, m_nFirstSpace);
    DDX_Check(pDX, kSecondSpace, m_nSecondSpace);
    DDX_Radio(pDX, kSearchGroup, m_nSearch);
}

bool kestAddTitleBlockOptionDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pOptions) {
        m_nFirstSpace = (m_pOptions->m_DefaultAcadSpace & 1) ? 1 : 0;
        // Each box shows its own bit: a box opened always checked would turn
        // a stored 1 into 3 on an unchanged OK.
        m_nSecondSpace = (m_pOptions->m_DefaultAcadSpace & 2) ? 1 : 0;
        // A stored search outside 0 to 2 keeps the default 0, so the radio group is never given an
        // index it lacks.
        if (m_pOptions->m_DefaultSearch >= 0 && m_pOptions->m_DefaultSearch <= 2)
            m_nSearch = m_pOptions->m_DefaultSearch;
        UpdateData(false);
    }
    return true;
}

void kestAddTitleBlockOptionDialog::onSpaceClicked(int id)
{
    UpdateData(true);
    if (m_nFirstSpace || m_nSecondSpace)
        return;
    KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kNoSpaceLeft));
    (id == kFirstSpace ? m_nFirstSpace : m_nSecondSpace) = 1;
    UpdateData(false);
}

void kestAddTitleBlockOptionDialog::OnOK()
{
    UpdateData(true);
    const bool spaceChosen = m_nFirstSpace || m_nSecondSpace;
    const bool searchChosen = m_nSearch >= 0 && m_nSearch <= 2;
    // Nothing reaches the record until both choices are complete, so a
    // refused OK leaves it as the caller gave it.
    if (!spaceChosen || !searchChosen) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kOptionsIncomplete));
        return;
    }
    if (m_pOptions) {
        // The spaces are kept as a bitmask: first box bit 1, second box bit 2. Both checked stores
        // 3, and only the second stores 2.
        m_pOptions->m_DefaultAcadSpace = (m_nFirstSpace ? 1 : 0) | (m_nSecondSpace ? 2 : 0);
        m_pOptions->m_DefaultSearch = m_nSearch;
    }
    EndDialog(IDOK);
}

bool kestAddTitleBlockOptionDialog::OnHelpInfo()
{
    KestApp()->ShowHelp(int(kTemplateId), 1);
    return true;
}
