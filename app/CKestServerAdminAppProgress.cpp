// The progress of long page operations in the application's status window.
#include "app/CKestServerAdminApp.h"

#include "app/PathUtils.h"
#include "app/kestStatusDialog.h"

#include <QProgressBar>

namespace {

// Ids of the child controls in the status window, looked up through GetDlgItem.
constexpr int kProgressBar = 1294;
constexpr int kMainText = 1292;
constexpr int kDetailText = 1293;

QProgressBar* progressBar(kestStatusDialog* window)
{
    return window->GetDlgItemAs<QProgressBar>(kProgressBar);
}

// A native bar keeps a position inside its range; Qt's would ignore it.
void setBarPosition(QProgressBar* bar, int position)
{
    // For example, with a range of 0 to 10, HideProgress's position of 100 becomes 10.
    if (bar)
        bar->setValue(qBound(bar->minimum(), position, bar->maximum()));
}

} // namespace

// Only the first call while nothing is shown sets the range and shows the window. A steps of -1
// switches to animation, 0 keeps the old range, and any other value becomes the maximum. Later
// calls replace the text and reset the bar to 0 only.
void CKestServerAdminApp::ShowProgress(const QString& text, int steps, bool showCancel)
{
    kestStatusDialog* window = GetStatusDialog();
    if (!window || !window->IsCreated())
        return;
    window->m_strText = text;
    window->SetDlgItemText(kMainText, text);
    QProgressBar* bar = progressBar(window);
    if (m_nProgressShown) {
        setBarPosition(bar, 0);
    } else {
        m_nProgressShown = 1;
        if (steps == -1) {
            window->m_bAnimationMode = 1;
        } else if (steps != 0 && bar) {
            bar->setRange(0, steps);
        }
        setBarPosition(bar, 0);
        window->showNormal();
        window->ShowCancelButton(showCancel);
        window->raise();
        window->activateWindow();
    }
    window->update();
    // Pumping messages lets the new text paint while the caller goes on blocking the window's
    // thread.
    if (window->GetDlgItem(kMainText))
        PumpWaitingMessages();
}

void CKestServerAdminApp::StepProgress(const QString& detail, bool step)
{
    if (!m_pStatusDialog || !m_nProgressShown)
        return;
    m_pStatusDialog->m_strDetail = detail;
    m_pStatusDialog->SetDlgItemText(kDetailText, detail);
    QProgressBar* bar = progressBar(m_pStatusDialog);
    if (!bar)
        return;
    // A step adds one and wraps to 0 once the maximum is reached; with a range of 0 to 3, position
    // 3 goes back to 0. A call without a step resets the bar.
    if (!step)
        setBarPosition(bar, 0);
    else if (bar->value() < bar->maximum())
        setBarPosition(bar, bar->value() + 1);
    else
        setBarPosition(bar, 0);
}

void CKestServerAdminApp::HideProgress(QWidget* window)
{
    if (!m_pStatusDialog || !m_nProgressShown)
        return;
    m_pStatusDialog->m_strDetail.clear();
    m_pStatusDialog->SetDlgItemText(kDetailText, QString());
    // The bar is filled and the flag cleared before hiding, so the next ShowProgress starts
    // afresh.
    setBarPosition(progressBar(m_pStatusDialog), 100);
    m_nProgressShown = 0;
    // The given window is brought to the front before the status window hides, so focus lands on
    // it.
    if (window) {
        window->raise();
        window->activateWindow();
    }
    m_pStatusDialog->ShowWindow(SW_HIDE);
}

bool CKestServerAdminApp::IsProgressCancelled()
{
    if (!m_pStatusDialog)
        return false;
    return m_pStatusDialog->PollCancel() != 0;
}
