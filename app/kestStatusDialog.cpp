/*
 * A wait dialog whose animation flag is the public animation mode and whose Cancel button only
 * raises the wait's cancel flag. It hides itself whenever it paints while the application shows no
 * progress.
 */
#include "app/kestStatusDialog.h"

#include "app/CKestServerAdminApp.h"

#include <QLabel>
#include <QPushButton>

kestStatusDialog::kestStatusDialog(QWidget* parent) : kestWaitDialog(IDD, 1295, 1294, 1292, parent)
{
    m_pShowFlag = &m_bAnimationMode;
    OnCommand(1350, [this] { OnCancel(); });
}

bool kestStatusDialog::OnInitDialog()
{
    m_bCancel = 0;
    // Cleared on every init, so an animation request takes effect only when set after OnInitDialog
    // runs.
    m_bAnimationMode = 0;
    return kestWaitDialog::OnInitDialog();
}

void kestStatusDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, 1350, m_pCancel);
    DDX_Control(pDX, 1293, m_pDetail);
    DDX_Control(pDX, 1292, m_pText);
    DDX_Text(pDX, 1292, m_strText);
    DDX_Text(pDX, 1293, m_strDetail);
}

void kestStatusDialog::ShowCancelButton(bool show)
{
    if (m_pCancel)
        m_pCancel->setVisible(show);
    repaint();
}

void kestStatusDialog::paintEvent(QPaintEvent* event)
{
    kestWaitDialog::paintEvent(event);
    // A window left up after its progress ended takes itself down.
    CKestServerAdminApp* app = KestApp();
    if (app && !app->m_nProgressShown)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}
