#pragma once
// Asks for the changed folder of a toolbox entry; the current folder stands
// beside it for reference.

#include "platform/ui/CDialog.h"

class kestChgFolderDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 706;
    enum : int
    {
        IDC_OLD_FOLDER = 1103,
        IDC_NEW_FOLDER = 1104,
    };

    explicit kestChgFolderDialog(QWidget* parent = nullptr);

    void OnOK() override;
    bool OnHelpInfo() override;

    QString m_strOldFolder;
    QString m_strNewFolder;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
