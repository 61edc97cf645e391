#pragma once
// The vault repair's options: three check boxes whose states travel to the
// server with the repair request.

#include "model/kestVaultRepairInfo.h"
#include "platform/ui/CDialog.h"

class kestRepairVaultDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 254;

    explicit kestRepairVaultDialog(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;
    kestVaultRepairInfo GetRepairInfo() const { return m_repairInfo; }

private:
    kestVaultRepairInfo m_repairInfo;
};
