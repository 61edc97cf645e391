#include "app/kestRequestWait.h"

#include "app/kestContactingServerDialog.h"

#include <QApplication>
#include <QTimer>

bool kestVaultSilence::Look(quint64 transfers)
{
    if (!m_quiet.isValid() || transfers != m_nTransfers) {
        m_nTransfers = transfers;
        m_quiet.start();
        const bool ended = m_bSilent;
        m_bSilent = false;
        return ended;
    }
    if (m_bSilent || m_quiet.elapsed() < kestRequestWait::kWindowDelayMs)
        return false;
    m_bSilent = true;
    return true;
}

kestRequestWait::kestRequestWait(std::function<QString()> serverName, std::function<void()> onCancel,
                                 std::function<void()> onCommandEnded)
    : m_serverName(std::move(serverName)), m_onCancel(std::move(onCancel)), m_onCommandEnded(std::move(onCommandEnded))
{
}

kestRequestWait::~kestRequestWait()
{
    // The hook before may be gone by now (two applications of a test need
    // not end in order), so none takes over.
    if (m_bInstalled && Socket::ThreadWaitHook() == this)
        Socket::SetThreadWaitHook(nullptr);
    if (m_pWindow)
        delete m_pWindow;
    if (m_bBusy)
        QApplication::restoreOverrideCursor();
}

void kestRequestWait::Install()
{
    if (m_bInstalled)
        return;
    Socket::SetThreadWaitHook(this);
    m_bInstalled = true;
}

kestContactingServerDialog* kestRequestWait::Window() const
{
    return m_pWindow;
}

void kestRequestWait::WaitBegins()
{
    ++m_nDepth;
    if (m_bBusy || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The first wait of a command starts the clock the window waits for.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bBusy = true;
    m_clock.start();
}

bool kestRequestWait::Poll()
{
    // A short exchange dispatches nothing: whatever is queued (input,
    // timers, posted calls) runs after it, not inside the code that waits.
    if (m_bAbandoned || !m_bBusy || (!m_pWindow && m_clock.elapsed() < kWindowDelayMs))
        return m_bAbandoned;
    if (!m_pWindow)
        showWindow();
    // A request that a timer or posted call starts inside this dispatch
    // dispatches in turn, so the window paints and takes Cancel throughout.
    const bool cancelled = m_pWindow && m_pWindow->PollCancel() != 0;
    if (cancelled && !m_bAbandoned) {
        m_bAbandoned = true;
        m_bCancelled = true;
        // The Cancel is answered at once: the window goes with the wait it
        // gave up. A window left up would stand for whatever the command
        // waits on next (reading back what a cancelled step left, say),
        // whose Cancel the user believes already given; that wait shows a
        // window of its own.
        closeWindow();
        m_clock.start();
        if (m_onCancel)
            m_onCancel();
    }
    return m_bAbandoned;
}

void kestRequestWait::closeWindow()
{
    if (!m_pWindow)
        return;
    m_pWindow->ShowWindow(SW_HIDE);
    m_pWindow->DestroyWindow();
    delete m_pWindow;
}

void kestRequestWait::WaitEnds()
{
    if (m_nDepth > 0)
        --m_nDepth;
    if (m_nDepth > 0 || m_bIdlePosted || !m_bBusy)
        return;
    // Not at once: the command's next request usually follows, and the
    // window should not flicker between two of them.
    m_bIdlePosted = true;
    QTimer::singleShot(0, this, &kestRequestWait::idle);
}

void kestRequestWait::showWindow()
{
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    m_pWindow = new kestContactingServerDialog(parent);
    m_pWindow->Create();
    m_pWindow->UpdateProgress(m_serverName ? m_serverName() : QString(), 0, 0, 0);
    m_pWindow->setWindowModality(Qt::ApplicationModal);
    m_pWindow->ShowWindow(SW_SHOW);
}

void kestRequestWait::idle()
{
    m_bIdlePosted = false;
    if (m_nDepth > 0)
        return;
    closeWindow();
    if (m_bBusy) {
        QApplication::restoreOverrideCursor();
        m_bBusy = false;
    }
    m_clock.invalidate();
    if (m_bCancelled) {
        m_bCancelled = false;
        if (m_onCommandEnded)
            m_onCommandEnded();
    }
}
