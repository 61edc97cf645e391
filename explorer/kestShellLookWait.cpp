#include "explorer/kestShellLookWait.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestRequestWait.h"
#include "app/kestStatusDialog.h"

kestShellLookWait::kestShellLookWait(QString text, QWidget* over)
    : m_text(std::move(text)), m_over(over), m_scope([this] { return poll(); })
{
    m_clock.start();
}

kestShellLookWait::~kestShellLookWait()
{
    CKestServerAdminApp* app = KestApp();
    if (!m_shown || m_borrowed || !app)
        return;
    app->HideProgress(m_over);
    if (kestStatusDialog* window = app->GetStatusDialog())
        window->setWindowModality(m_modality);
}

bool kestShellLookWait::poll()
{
    // A short look dispatches nothing, as a short request does not.
    if (m_cancelled || m_clock.elapsed() < kestRequestWait::kWindowDelayMs)
        return m_cancelled;
    CKestServerAdminApp* app = KestApp();
    if (!app)
        return false;
    if (!m_shown) {
        m_shown = true;
        m_borrowed = app->m_nProgressShown != 0;
        kestStatusDialog* window = app->GetStatusDialog();
        if (!m_borrowed && window) {
            m_modality = window->windowModality();
            window->setWindowModality(Qt::ApplicationModal);
            app->ShowProgress(m_text, -1, true);
        }
    }
    m_cancelled = app->IsProgressCancelled();
    return m_cancelled;
}
