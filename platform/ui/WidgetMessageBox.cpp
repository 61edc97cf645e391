#include "platform/ui/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QThread>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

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

// A box wraps its text at spaces only, and cuts off a word wider than the
// box: a long name (a server's refusal repeats it whole) gets invisible
// break opportunities every few characters, so it wraps like the words
// around it and is shown whole.
QString wrappable(const QString& text)
{
    constexpr int kRun = 16;
    const QChar breakHere(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (const QChar c : text) {
        if (c.isSpace() || c == breakHere) {
            run = 0;
        } else if (++run > kRun) {
            out.append(breakHere);
            run = 1;
        }
        out.append(c);
    }
    return out;
}

} // namespace

QMessageBox* CreateWidgetMessageBox(const MessageBoxRequest& request)
{
    auto* box = new QMessageBox(static_cast<QWidget*>(request.owner));
    box->setWindowTitle(request.caption);
    box->setText(Qt::mightBeRichText(request.text) ? request.text : wrappable(request.text));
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
    return box;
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
