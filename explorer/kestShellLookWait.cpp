#include "explorer/kestShellLookWait.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestRequestWait.h"
#include "app/kestStatusDialog.h"
#include "explorer/qvFileExplorerShellTreeUtils_c.h"
#include "platform/DetachedLook.h"
#include "platform/MessageBox.h"
#include "platform/ShellNamespace.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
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

// The window's looks run its events kPollMs after they last ran, also
// across looks that each answer sooner: the looks are told each time the
// window's event loop runs.
void followEvents()
{
    static QPointer<QAbstractEventDispatcher> told;
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    if (!events || events == told)
        return;
    told = events;
    QObject::connect(events, &QAbstractEventDispatcher::aboutToBlock, [] { ShellLook::EventsRan(); });
    QObject::connect(events, &QAbstractEventDispatcher::awake, [] { ShellLook::EventsRan(); });
}

} // namespace

kestShellLookWait::kestShellLookWait(QString text, QWidget* over, const kestHeldTreeItem* held)
    : m_text(std::move(text)), m_over(over), m_held(held), m_scope([this] { return poll(); })
{
    m_clock.start();
    followEvents();
}

kestShellLookWait::~kestShellLookWait()
{
    tellMissingLooker();
    CKestServerAdminApp* app = KestApp();
    if (!m_shown || m_borrowed || !app)
        return;
    app->HideProgress(m_over);
    if (kestStatusDialog* window = app->GetStatusDialog())
        window->setWindowModality(m_modality);
}

bool kestShellLookWait::poll()
{
    if (m_cancelled || m_polling)
        return m_cancelled || heldGone();
    const QScopedValueRollback<bool> polling(m_polling, true);
    // The windows paint from the look's start; the user's input waits
    // until the status window is up to take it.
    if (!m_shown && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (heldGone())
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
    return m_cancelled || heldGone();
}

void kestShellLookWait::WaitForVolumes()
{
    followEvents();
    ShellNamespace::SetVolumesWait([](const std::function<void()>& look) {
        const kestShellLookWait wait(qvFileExplorerShellTreeUtils_c::LookingAtText(QString()),
                                     QApplication::activeWindow());
        look();
    });
}

bool kestShellLookWait::RunOffThread(const QString& text, QWidget* over, const kestHeldTreeItem* held,
                                     std::function<void()> work, QString* notStarted)
{
    kestShellLookWait wait(text, over, held);
    return ShellLook::RunOffThread(std::move(work), notStarted) && !wait.heldGone();
}
