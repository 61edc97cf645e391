/*
 * Binds the two password fields and caps the first at kMaxPassword characters. On OK, a blank or
 * whitespace-only password is trimmed in place and is accepted only after the administrator
 * confirms it.
 */
#include "pages/server/kestChgUserPassword.h"

#include "app/CKestServerAdminApp.h"
#include "platform/MessageBox.h"

kestChgUserPassword::kestChgUserPassword(QWidget* parent) : kestNameDialogBase(IDD, 0, 0, 0, parent)
{
}

void kestChgUserPassword::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, 1022, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, kMaxPassword);
    DDX_Text(pDX, 1023, m_strSecond);
}

void kestChgUserPassword::OnOK()
{
    if (TrimField(1022).isEmpty()) {
        CKestServerAdminApp* app = KestApp();
        if (!app || app->MsgOkCancel(this, CKestServerAdminApp::LoadString(112)) != IDOK)
            return;
    }
    CDialog::OnOK();
}
