#include "pages/server/kestAddFolderDialog.h"

#include "explorer/BrowseForFolder.h"

#include <QPointer>

#include <optional>

kestAddFolderDialog::kestAddFolderDialog(QWidget* parent) : kestNameDialogBase(kTemplateId, 0, 0, 0, parent)
{
    SetPathFields({IDC_FOLDER});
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
    // Two fields must hold text, not the one name the base checks.
    for (int id : {int(IDC_DESCRIPTION), int(IDC_FOLDER)}) {
        if (TrimField(id).isEmpty()) {
            FailField(261, id);
            return;
        }
    }
    if (!CheckPathLength(IDC_FOLDER) || !CheckFolderNames(IDC_FOLDER))
        return;
    CDialog::OnOK();
}

void kestAddFolderDialog::OnBrowse()
{
    const QString start;
    QString chosen;
    if (BrowseForFolder(this, &start, &chosen, nullptr, true) != S_OK)
        return;
    // Said at the choice, as the other folder choices do, not only at OK.
    const QPointer<kestAddFolderDialog> self(this);
    const std::optional<QString> named = BackslashFolderNameWaiting(chosen);
    if (!self || !named)
        return;
    if (!named->isEmpty()) {
        RefuseBackslashFolder(*named);
        return;
    }
    SetDlgItemText(IDC_FOLDER, chosen);
}
