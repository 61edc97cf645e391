#include "app/kestLookWait.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestRequestWait.h"
#include "app/kestStatusDialog.h"
#include "platform/MessageBox.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QScopedValueRollback>

namespace {

constexpr unsigned int kLookerMissingString = 10104;

// Without its looking program no look can be made, and every folder and
// volume is marked so: the user hears why, and where it was looked for,
// once. The box runs the window's events, so it comes after what waited
// is done with.
void tellMissingLooker()
{
    static bool told = false;
    if (told)
        return;
    const QString places = ShellLook::MissingLooker();
    if (places.isEmpty() || !QCoreApplication::instance())
        return;
    told = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [places] {
            MessageBox(QApplication::activeWindow(),
                       CKestServerAdminApp::LoadString(kLookerMissingString).arg(places), AfxGetAppName(),
                       MB_OK | MB_ICONSTOP);
        },
        Qt::QueuedConnection);
}

} // namespace

void kestLookWait::FollowEvents()
{
    static QPointer<QAbstractEventDispatcher> told;
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    if (!events || events == told)
        return;
    told = events;
    QObject::connect(events, &QAbstractEventDispatcher::aboutToBlock, [] { ShellLook::EventsRan(); });
    QObject::connect(events, &QAbstractEventDispatcher::awake, [] { ShellLook::EventsRan(); });
}

kestLookWait::kestLookWait(QString text, QWidget* over, GoneCheck gone)
    : m_text(std::move(text)), m_over(over), m_gone(std::move(gone)), m_scope([this] { return poll(); })
{
    m_clock.start();
    FollowEvents();
}

kestLookWait::~kestLookWait()
{
    tellMissingLooker();
    CKestServerAdminApp* app = KestApp();
    if (!m_shown || m_borrowed || !app)
        return;
    app->HideProgress(m_over);
    if (kestStatusDialog* window = app->GetStatusDialog())
        window->setWindowModality(m_modality);
}

bool kestLookWait::poll()
{
    if (m_cancelled || m_polling)
        return m_cancelled || gone();
    const QScopedValueRollback<bool> polling(m_polling, true);
    // The windows paint from the look's start; the user's input waits
    // until the status window is up to take it.
    if (!m_shown && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (gone())
        return true;
    CKestServerAdminApp* app = KestApp();
    if (!app || m_clock.elapsed() < kestRequestWait::kWindowDelayMs)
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
    return m_cancelled || gone();
}

bool kestLookWait::RunOffThread(const QString& text, QWidget* over, std::function<void()> work,
                                QString* notStarted, GoneCheck gone)
{
    kestLookWait wait(text, over, std::move(gone));
    return ShellLook::RunOffThread(std::move(work), notStarted) && !wait.gone();
}
