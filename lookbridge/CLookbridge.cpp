/*
 * Forwards the program's skinning calls to the process-wide skin manager, and each call acts only
 * when the enabled flag is set. The constructor clears that flag and nothing here sets it, so
 * those calls return without touching the manager. The apply options are the only other state the
 * object keeps, and ApplySkinToWindow changes them for the length of one call. The free
 * BlockSkinning and ResumeSkinning find the object by sending a query event to the calling
 * thread's main window, whose handler fills in the object pointer.
 */
#include "lookbridge/CLookbridge.h"

#include "lookbridge/qvSkinManager.h"

#include <QApplication>
#include <QSize>
#include <QThread>
#include <QWidget>

CLookbridge::CLookbridge() : m_applySkinsTo(qvSkinApplyNone), m_bEnabled(0) {}

CLookbridge::~CLookbridge() = default;

CLookbridge& CLookbridge::operator=(const CLookbridge& other)
{
    // Copies both fields; assigning an object to itself leaves them as they were.
    m_applySkinsTo = other.m_applySkinsTo;
    m_bEnabled = other.m_bEnabled;
    return *this;
}

void CLookbridge::initSkins(qvSkinApplyOptions)
{
    // This build loads no skin.
}

void CLookbridge::excludeModule(QString, int)
{
}

void CLookbridge::unloadSkins()
{
    if (m_bEnabled)
        XTPSkinManager()->LoadSkin(QString(), QString());
}

void CLookbridge::BlockSkinning()
{
    if (m_bEnabled)
        XTPSkinManager()->SetAutoApplyNewWindows(false);
}

void CLookbridge::ResumeSkinning()
{
    if (m_bEnabled)
        XTPSkinManager()->SetAutoApplyNewWindows(true);
}

void CLookbridge::ApplySkinToWindow(QWidget* window)
{
    if (!m_bEnabled)
        return;
    // The options become metrics only for the apply and are restored afterwards, so the caller's
    // setting survives the call.
    const qvSkinApplyOptions kept = m_applySkinsTo;
    m_applySkinsTo = qvSkinApplyMetrics;
    if (qvSkinManager* manager = XTPSkinManager())
        manager->ApplyWindow(window);
    m_applySkinsTo = kept;
}

void CLookbridge::UpdateFrameRegion(QWidget* window, QSize&)
{
    if (!m_bEnabled)
        return;
    qvSkinManager* manager = XTPSkinManager();
    if (!manager)
        return;
    if (qvSkinObject* frame = manager->Lookup(window))
        frame->ResizeFrame();
}

void CLookbridge::GetColorProperty(const QString& className, int part, int state, int property, quint32& colour)
{
    if (!m_bEnabled)
        return;
    qvSkinSchema* schema = XTPSkinManager()->GetSchema();
    if (!schema)
        return;
    // The lookup writes into a copy, and the caller's colour changes only when the lookup reports
    // success.
    quint32 found = colour;
    if (schema->GetColorProperty(schema->GetClassCode(className), part, state, property, found))
        colour = found;
}

qvSkinApplyOptions CLookbridge::getApplySkinsTo() const
{
    return m_applySkinsTo;
}

void CLookbridge::setApplySkinsTo(qvSkinApplyOptions options)
{
    m_applySkinsTo = options;
}

qvSkinQueryEvent::qvSkinQueryEvent(const QString* libraryName, CLookbridge** object)
    : QEvent(QEvent::Type(kType)), m_libraryName(libraryName), m_object(object)
{
}

namespace {

// The main window of the calling thread: windows live on the UI thread only,
// so any other thread has none.
QWidget* mainWindowOfThisThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    // The active window comes first; otherwise the first visible top-level window that is not a
    // popup or tooltip, in topLevelWidgets order.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w->isVisible() && w->isWindow() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            return w;
    return nullptr;
}

CLookbridge* askMainWindow()
{
    const QString name = QStringLiteral("Lookbridge");
    CLookbridge* object = nullptr;
    if (QWidget* main = mainWindowOfThisThread()) {
        // sendEvent delivers the event at once, so object holds the answer when it returns. It
        // stays null if the window does not answer or no window was found.
        qvSkinQueryEvent query(&name, &object);
        QCoreApplication::sendEvent(main, &query);
    }
    return object;
}

} // namespace

void BlockSkinning()
{
    if (CLookbridge* object = askMainWindow())
        object->BlockSkinning();
}

void ResumeSkinning()
{
    if (CLookbridge* object = askMainWindow())
        object->ResumeSkinning();
}
