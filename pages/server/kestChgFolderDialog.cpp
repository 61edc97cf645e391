#include "pages/server/kestChgFolderDialog.h"

#include "app/CKestServerAdminApp.h"

kestChgFolderDialog::kestChgFolderDialog(QWidget* parent) : CDialog(kTemplateId, parent) {}

void kestChgFolderDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_OLD_FOLDER, m_strOldFolder);
    DDX_Text(pDX, IDC_NEW_FOLDER, m_strNewFolder);
}

void kestChgFolderDialog::OnOK()
{
    CKestServerAdminApp* app = KestApp();
    const QString edited = GetDlgItemText(IDC_NEW_FOLDER).trimmed();
    SetDlgItemText(IDC_NEW_FOLDER, edited);
    // A change of letter case alone is a change.
    const unsigned int refusal = edited.isEmpty()                                     ? 263
                                 : edited == GetDlgItemText(IDC_OLD_FOLDER).trimmed() ? 109
                                                                                      : 0;
    if (refusal) {
        if (app)
            app->MsgError(this, CKestServerAdminApp::LoadString(refusal));
        if (QWidget* field = GetDlgItem(IDC_NEW_FOLDER))
            field->setFocus();
        return;
    }
    CDialog::OnOK();
}

bool kestChgFolderDialog::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(kTemplateId), 1, false);
    return true;
}
