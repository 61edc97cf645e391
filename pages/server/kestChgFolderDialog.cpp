#include "pages/server/kestChgFolderDialog.h"

kestChgFolderDialog::kestChgFolderDialog(QWidget* parent)
    : kestNameDialogBase(kTemplateId, IDC_NEW_FOLDER, 263, IDC_OLD_FOLDER, parent)
{
    SetPathFields({IDC_OLD_FOLDER, IDC_NEW_FOLDER});
}

void kestChgFolderDialog::DoDataExchange(CDataExchange* pDX)
{
    // The folders are bound to their own members, not the base's name pair.
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_OLD_FOLDER, m_strOldFolder);
    DDX_Text(pDX, IDC_NEW_FOLDER, m_strNewFolder);
}
