#include "app/kestContactingServerDialog.h"

#include "app/CKestServerAdminApp.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// The window itself is what must exist for a poll to dispatch; its text
// control stands for it.
kestContactingServerDialog::kestContactingServerDialog(QWidget* parent)
    : kestWaitDialog(IDD, 1566, 1565, 1564, parent)
{
    m_pShowFlag = &m_bFirstShow;
}

bool kestContactingServerDialog::OnInitDialog()
{
    m_bFirstShow = 1;
    return kestWaitDialog::OnInitDialog();
}

void kestContactingServerDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, 2, m_pCancel);
}

void kestContactingServerDialog::UpdateProgress(const QString& server, int low, int high, int position)
{
    if (!server.isEmpty())
        SetDlgItemText(1564, CKestServerAdminApp::LoadString(699).arg(server));
    SetProgress(low, high, position);
}
