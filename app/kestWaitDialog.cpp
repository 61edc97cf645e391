/*
 * Base of the wait windows. It finds its animation and progress controls by the ids it is given,
 * and swaps the bar for the animation on a show while the subclass's flag is set. Cancel becomes a
 * flag that PollCancel reads and clears while pumping messages. WaitOnNetwork makes the window
 * application modal and gives socket waits a scope that polls it.
 */
#include "app/kestWaitDialog.h"

#include "app/PathUtils.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

kestWaitDialog::kestWaitDialog(unsigned int templateId, int animationId, int progressId, int pollControlId,
                               QWidget* parent)
    : CDialog(templateId, parent), m_animationId(animationId), m_progressId(progressId),
      m_pollControlId(pollControlId)
{
}

bool kestWaitDialog::OnInitDialog()
{
    m_bAnimOpen = 0;
    const bool result = CDialog::OnInitDialog();
    m_pAnimation = GetDlgItemAs<QLabel>(m_animationId);
    m_pProgress = GetDlgItemAs<QProgressBar>(m_progressId);
    // The animation starts hidden; OnShowWindow reveals it.
    m_animate.Attach(m_pAnimation);
    if (m_pAnimation)
        m_pAnimation->hide();
    return result;
}

void kestWaitDialog::OnCancel()
{
    // Cancel only records the request; the window stays up until its wait loop reads the flag.
    m_bCancel = 1;
}

int kestWaitDialog::PollCancel()
{
    // Messages are pumped only when the poll control exists; otherwise only the flag is read.
    if (GetDlgItem(m_pollControlId)) {
        // What the messages run may end this window with its parent (a
        // window it was shown over, closed meanwhile); one that is gone
        // reports no Cancel.
        const QPointer<kestWaitDialog> alive(this);
        PumpWaitingMessages();
        if (!alive)
            return 0;
        OnPolled();
    }
    const int cancelled = m_bCancel;
    // Cleared on read, so each press is reported once.
    m_bCancel = 0;
    return cancelled;
}

Socket::WaiterScope kestWaitDialog::WaitOnNetwork()
{
    setWindowModality(Qt::ApplicationModal);
    return Socket::WaiterScope([this] { return PollCancel() != 0; });
}

void kestWaitDialog::OnShowWindow(bool show)
{
    // A null flag pointer or a cleared flag leaves both controls as they are.
    if (!m_pShowFlag || !*m_pShowFlag)
        return;
    if (show) {
        if (m_pProgress)
            m_pProgress->hide();
        if (m_pAnimation)
            m_pAnimation->show();
        if (!m_bAnimOpen && m_animate.Open(kAnimation)) {
            m_bAnimOpen = 1;
            m_animate.Play();
        }
        return;
    }
    // Hiding stops the animation, brings the bar back and clears the flag, so only a show before
    // the first hide animates.
    if (m_bAnimOpen) {
        m_animate.Close();
        m_bAnimOpen = 0;
    }
    if (m_pProgress)
        m_pProgress->show();
    if (m_pAnimation)
        m_pAnimation->hide();
    *m_pShowFlag = 0;
}

void kestWaitDialog::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    OnShowWindow(true);
}

void kestWaitDialog::hideEvent(QHideEvent* event)
{
    CDialog::hideEvent(event);
    OnShowWindow(false);
}

void kestWaitDialog::SetProgress(int low, int high, int position)
{
    if (!m_pProgress)
        return;
    // A high below low collapses the range: low 10 and high 5 give 10 to 10.
    m_pProgress->setRange(low, std::max(low, high));
    m_pProgress->setValue(position);
}
