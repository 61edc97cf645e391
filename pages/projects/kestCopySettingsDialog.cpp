/*
 * Fills the project combo from the lent project list when the dialog opens and preselects
 * m_nSelected. On OK it copies the chosen entry's text, trimmed, into m_strProject.
 */
#include "pages/projects/kestCopySettingsDialog.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestHelpOpener.h"
#include "pages/projects/kestProjectList.h"
#include "platform/MessageBox.h"

#include <QComboBox>

kestCopySettingsDialog::kestCopySettingsDialog(QWidget* parent) : CDialog(kTemplateId, parent) {}

bool kestCopySettingsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* combo = GetDlgItemAs<QComboBox>(kProjectCombo);
    combo->clear();
    // The entries become items 0 to n-1, so m_nSelected indexes straight into them.
    combo->addItems(kestProjectList::Entries(m_pProjects));
    // An index beyond the entries leaves the combo without a selection.
    combo->setCurrentIndex(m_nSelected >= 0 && m_nSelected < combo->count() ? m_nSelected : -1);
    return true;
}

void kestCopySettingsDialog::OnOK()
{
    auto* combo = GetDlgItemAs<QComboBox>(kProjectCombo);
    if (combo->currentIndex() >= 0)
        m_strProject = combo->currentText();
    // With no current item the earlier value stays and is only trimmed.
    m_strProject = m_strProject.trimmed();
    EndDialog(IDOK);
}

bool kestCopySettingsDialog::OnHelpInfo()
{
    KestApp()->ShowHelp(int(kTemplateId), HELP_CONTEXT, false);
    return true;
}
