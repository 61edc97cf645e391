#include "pages/server/kestAddFolderDialog.h"

#include "app/CKestServerAdminApp.h"
#include "explorer/BrowseForFolder.h"

#include <QLineEdit>

namespace {

// Trims the field in its control; false (with the message and the focus on
// the field) when nothing is left.
bool requireText(CDialog* dialog, int id, unsigned int messageId)
{
    const QString text = dialog->GetDlgItemText(id).trimmed();
    dialog->SetDlgItemText(id, text);
    if (!text.isEmpty())
        return true;
    if (CKestServerAdminApp* app = KestApp())
        app->MsgError(dialog, CKestServerAdminApp::LoadString(messageId));
    if (QWidget* field = dialog->GetDlgItem(id))
        field->setFocus();
    return false;
}

} // namespace

kestAddFolderDialog::kestAddFolderDialog(QWidget* parent) : CDialog(kTemplateId, parent)
{
    OnCommand(IDC_BROWSE, [this] { OnBrowse(); });
}

void kestAddFolderDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DESCRIPTION, m_strDescription);
    DDX_Text(pDX, IDC_FOLDER, m_strFolder);
}

void kestAddFolderDialog::OnOK()
{
    if (!requireText(this, IDC_DESCRIPTION, 261) || !requireText(this, IDC_FOLDER, 261))
        return;
    CDialog::OnOK();
}

bool kestAddFolderDialog::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(kTemplateId), 1, false);
    return true;
}

void kestAddFolderDialog::OnBrowse()
{
    const QString start;
    QString chosen;
    if (BrowseForFolder(this, &start, &chosen, nullptr, true) == S_OK)
        SetDlgItemText(IDC_FOLDER, chosen);
}
