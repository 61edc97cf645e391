#include "platform/ui/PlainToolTips.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {

// The toolkit's tooltip window is a label of the window type ToolTip,
// polished as it is made and before it is given its first text.
class PlainToolTipFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* label = qobject_cast<QLabel*>(watched);
            if (label && label->windowType() == Qt::ToolTip)
                label->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};

} // namespace

void InstallPlainToolTips()
{
    // Made on the UI thread only, and gone with the application.
    static QPointer<PlainToolTipFilter> installed;
    QCoreApplication* app = QApplication::instance();
    if (!app || installed)
        return;
    installed = new PlainToolTipFilter(app);
    app->installEventFilter(installed);
}
