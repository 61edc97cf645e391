#include "platform/ui/PlainToolkitTexts.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace {

// Both are labels, polished before they first show, so before their text is
// laid out and anything it names is fetched: the tooltip window is a label
// of the window type ToolTip, and a message box's text is its label of this
// name.
class PlainTextFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* label = qobject_cast<QLabel*>(watched);
            if (label && (label->windowType() == Qt::ToolTip ||
                          (label->objectName() == QLatin1String("qt_msgbox_label") &&
                           qobject_cast<QMessageBox*>(label->window()))))
                label->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};

} // namespace

void InstallPlainToolkitTexts()
{
    // Made on the UI thread only, and gone with the application.
    static QPointer<PlainTextFilter> installed;
    QCoreApplication* app = QApplication::instance();
    if (!app || installed)
        return;
    installed = new PlainTextFilter(app);
    app->installEventFilter(installed);
}
