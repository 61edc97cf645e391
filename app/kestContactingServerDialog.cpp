#include "app/kestContactingServerDialog.h"

#include "app/CKestServerAdminApp.h"
#include "platform/Socket.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int kText = 1564;
constexpr unsigned int kSilentString = 9384;

} // namespace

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
    const bool result = kestWaitDialog::OnInitDialog();
    m_strText = GetDlgItemText(kText);
    return result;
}

void kestContactingServerDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, 2, m_pCancel);
}

void kestContactingServerDialog::UpdateProgress(const QString& server, int low, int high, int position)
{
    if (!server.isEmpty()) {
        m_strText = CKestServerAdminApp::LoadString(699).arg(server);
        showText();
    }
    SetProgress(low, high, position);
}

void kestContactingServerDialog::OnPolled()
{
    // The waits run on this window's thread: its transfers are the vault's
    // answers coming in and the requests going out.
    if (m_silence.Look(Socket::ThreadTransfers()))
        showText();
}

void kestContactingServerDialog::showText()
{
    const bool silent = m_silence.IsSilent();
    SetDlgItemText(kText, silent
                              ? m_strText + QLatin1Char('\n') + CKestServerAdminApp::LoadString(kSilentString)
                              : m_strText);
}
