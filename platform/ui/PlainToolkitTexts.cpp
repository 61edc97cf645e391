#include "platform/ui/PlainToolkitTexts.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {

// A label is polished before it first shows, so before its text is laid out
// and anything it names is fetched; the tooltip window is a label too, and
// polishes itself before it takes its text.
class PlainTextFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            if (auto* label = qobject_cast<QLabel*>(watched))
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

QLabel* NewPlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}
