#include "platform/ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

namespace {

const char* const kFullText = "kestFullText";

void elide(QLabel* label)
{
    const QString full = label->property(kFullText).toString();
    // A label not yet laid out has no width of its own to fit: it holds
    // the whole text until it shows.
    if (!label->isVisible()) {
        label->setText(full);
        label->setToolTip(QString());
        return;
    }
    const QString shown = label->fontMetrics().elidedText(full, Qt::ElideRight, label->contentsRect().width());
    label->setText(shown);
    label->setToolTip(shown == full ? QString() : full);
}

// Elides its label again at each change of size or font.
class Elider : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
            event->type() == QEvent::FontChange)
            elide(static_cast<QLabel*>(watched));
        return false;
    }
};

} // namespace

void SetElidedText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    if (!label->findChild<Elider*>(QString(), Qt::FindDirectChildrenOnly)) {
        label->installEventFilter(new Elider(label));
        // The text asks for no width: the label takes what the layout gives.
        QSizePolicy policy = label->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        label->setSizePolicy(policy);
        label->setWordWrap(false);
        // Names are shown as they stand, never read as markup.
        label->setTextFormat(Qt::PlainText);
    }
    label->setProperty(kFullText, text);
    elide(label);
}

QString ElidedLabelFullText(const QLabel* label)
{
    if (!label)
        return QString();
    const QVariant full = label->property(kFullText);
    return full.isValid() ? full.toString() : label->text();
}
