#pragma once
// Asks for the changed folder of a toolbox entry; the current folder stands
// beside it for reference.

#include "pages/server/kestNameDialogBase.h"

class kestChgFolderDialog : public kestNameDialogBase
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

    QString m_strOldFolder;
    QString m_strNewFolder;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
