/*
 * Shows the vault repair's three options and, on OK, records each checked box as 1 in the repair
 * info that GetRepairInfo returns. Help opens the topic of the dialog's template.
 */
#include "pages/server/kestRepairVaultDialog.h"

#include "app/CKestServerAdminApp.h"

#include <QAbstractButton>

kestRepairVaultDialog::kestRepairVaultDialog(QWidget* parent) : CDialog(kTemplateId, parent) {}

bool kestRepairVaultDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    return true;
}

void kestRepairVaultDialog::OnOK()
{
    const auto checked = [this](int id) {
        const auto* box = GetDlgItemAs<QAbstractButton>(id);
        return box && box->isChecked();
    };
    // An unchecked or absent box leaves its option at the repair info's default.
    if (checked(1591))
        m_repairInfo.m_RepairOption1 = 1;
    if (checked(1592))
        m_repairInfo.m_RepairOption2 = 1;
    if (checked(1593))
        m_repairInfo.m_RepairOption3 = 1;
    CDialog::OnOK();
}

bool kestRepairVaultDialog::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(kTemplateId), 1, false);
    return true;
}
