/*
 * An application-wide event filter turns Shift+F10 into the same keyboard context-menu request the
 * Menu key makes, and sends it to the widget receiving the key.
 */
#include "platform/ui/ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

class ContextMenuKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // The keypad modifier is ignored; any other extra modifier, such as Ctrl, lets the key
        // pass through unchanged.
        if (!widget || key->key() != Qt::Key_F10 ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
            return false;
        // On a disabled widget the key is swallowed without opening a menu.
        if (!widget->isEnabled())
            return true;
        // Where the Menu key's request lands: the focus control's caret or
        // current item, which lists and grids report as their cursor.
        const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), key->modifiers());
        QCoreApplication::sendEvent(widget, &request);
        return true;
    }
};

} // namespace

void InstallContextMenuKey()
{
    // QPointer becomes null if the filter is destroyed, which lets a later call install it again.
    static QPointer<QObject> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new ContextMenuKey(app);
    app->installEventFilter(installed);
}
