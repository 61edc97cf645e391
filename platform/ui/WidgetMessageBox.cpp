#include "platform/ui/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct Button
{
    int answer;
    QMessageBox::StandardButton standard;
};

QList<Button> buttonsOf(unsigned int type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO: return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL: return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    default: return {{IDOK, QMessageBox::Ok}};
    }
}

QMessageBox::Icon iconOf(unsigned int type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The text of a box. The box's own label breaks lines between words only,
// and a word wider than the box (a path, a long name a server repeats) runs
// past its edge or widens it. This one breaks between words where it can
// and inside a word where the word is wider than a line, always between
// whole characters, and adds nothing to the text: what the box shows, and
// what is selected and copied from it, is what was asked. It takes the
// mouse as the box's label would.
class BoxText : public QTextEdit
{
public:
    BoxText(const QString& text, Qt::TextInteractionFlags interaction, int widest, QWidget* parent)
        : QTextEdit(parent), m_nWidest(widest)
    {
        setObjectName(QStringLiteral("kest_msgbox_text"));
        setReadOnly(true);
        setTextInteractionFlags(interaction & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
        setFocusPolicy(textInteractionFlags() & Qt::TextSelectableByMouse ? Qt::ClickFocus : Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // A line ends at a line feed, with or without a carriage return
        // before it, as on the box's own label.
        setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        std::unique_ptr<QTextDocument> lines(document()->clone());
        lines->setTextWidth(std::max(1, width - margins.left() - margins.right()));
        return int(std::ceil(lines->size().height())) + margins.top() + margins.bottom();
    }
    // As wide as the longest line, up to the widest the box allows.
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        std::unique_ptr<QTextDocument> unwrapped(document()->clone());
        QTextOption option = unwrapped->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        unwrapped->setDefaultTextOption(option);
        const int longest = int(std::ceil(unwrapped->idealWidth()));
        const int width = std::min(longest, m_nWidest) + margins.left() + margins.right();
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_nWidest;
};

} // namespace

QMessageBox* CreateWidgetMessageBox(const MessageBoxRequest& request)
{
    auto* box = new QMessageBox(static_cast<QWidget*>(request.owner));
    box->setWindowTitle(request.caption);
    box->setText(request.text);
    box->setIcon(iconOf(request.type));
    const QList<Button> buttons = buttonsOf(request.type);
    const int defaultIndex = int((request.type & MB_DEFMASK) >> 8);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box->addButton(buttons[i].standard);
        b->setProperty("answer", buttons[i].answer);
        if (i < request.buttonTexts.size() && !request.buttonTexts[i].isEmpty())
            b->setText(request.buttonTexts[i]);
        if (i == (defaultIndex < buttons.size() ? defaultIndex : 0))
            box->setDefaultButton(b);
    }
    // Escape answers Cancel where the box has one, else its only button.
    for (const Button& b : buttons)
        if (b.answer == IDCANCEL || buttons.size() == 1)
            box->setEscapeButton(box->button(b.standard));
    // The box keeps its own label for the text it copies; a plain text is
    // shown by one that wraps long words too.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label && box->layout() && !Qt::mightBeRichText(request.text)) {
        const QScreen* screen = box->screen();
        auto* shown =
            new BoxText(request.text, label->textInteractionFlags(), WidgetMessageBoxTextWidth(screen), box);
        if (QLayoutItem* replaced = box->layout()->replaceWidget(label, shown)) {
            delete replaced;
            label->hide();
        } else {
            delete shown;
        }
    }
    return box;
}

int WidgetMessageBoxTextWidth(const QScreen* screen)
{
    // As the toolkit's own boxes wrap their words: half the screen, and at
    // most 500 pixels.
    constexpr int kWidest = 500;
    return screen ? std::min(kWidest, screen->availableGeometry().width() / 2) : kWidest;
}

int ShowWidgetMessageBox(const MessageBoxRequest& request)
{
    // Widgets live on the UI thread only: a question from another thread
    // waits there for its answer.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        int answer = DefaultMessageBoxAnswer(request.type);
        QMetaObject::invokeMethod(
            app, [&] { answer = ShowWidgetMessageBox(request); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    QMessageBox* box = CreateWidgetMessageBox(request);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    const int answer = clicked ? clicked->property("answer").toInt() : DefaultMessageBoxAnswer(request.type);
    delete box;
    return answer;
}

void InstallWidgetMessageBoxHandler()
{
    SetMessageBoxHandler(&ShowWidgetMessageBox);
}
