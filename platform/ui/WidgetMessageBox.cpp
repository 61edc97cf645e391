#include "platform/ui/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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
// what is selected and copied from it, is what was asked. It is never read
// as markup, whatever it holds: a name from a share or the server may look
// like a tag, and a tag would make the box fetch what it names. Past the
// height the box may take it scrolls. It takes the mouse as the box's label
// would.
class BoxText : public QPlainTextEdit
{
public:
    BoxText(const QString& text, Qt::TextInteractionFlags interaction, int widest, QWidget* parent)
        : QPlainTextEdit(parent),
          // A line ends at a line feed, with or without a carriage return
          // before it, as on the box's own label.
          m_strText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))), m_nWidest(widest)
    {
        setObjectName(QStringLiteral("kest_msgbox_text"));
        setReadOnly(true);
        setTextInteractionFlags(interaction & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
        m_eFocus = textInteractionFlags() & Qt::TextSelectableByMouse ? Qt::ClickFocus : Qt::NoFocus;
        setFocusPolicy(m_eFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setPlainText(shownForm(m_strText));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The most the text may take upward; past it, it scrolls.
    void setTallest(int tallest)
    {
        m_nTallest = std::max(0, tallest);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return std::min(heightUpTo(width, m_nTallest), m_nTallest); }
    // As wide as the longest line, up to the widest the box allows, with
    // room for the scroll bar when the text is taller than the box may be.
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        int width = std::min(longestLine(), m_nWidest) + margins.left() + margins.right();
        if (heightUpTo(width, m_nTallest) > m_nTallest)
            width += verticalScrollBar()->sizeHint().width();
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Whether the text scrolls is decided here, at each size the text is
    // given, from the whole text at that width: left to itself, a scroll
    // bar shown at one size (a window manager may show the box at another
    // size first) would stay at the next, narrow the lines so that they
    // wrap once more, and hide the last line behind a bar no key reaches.
    // A text that scrolls takes the keyboard, by Tab, so that the arrow
    // and page keys scroll it; the default button keeps the focus the box
    // opens with.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const bool scrolls = heightUpTo(width(), height()) > height();
            setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            setFocusPolicy(scrolls ? Qt::StrongFocus : m_eFocus);
        }
        return QPlainTextEdit::event(event);
    }
    // What is copied is the text asked for, character for character: the
    // document's own copy turns a no-break space into a space and a line
    // or paragraph separator into a line feed. The document holds one
    // position for each character of the text, so a selection is a run of
    // the text itself.
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        auto* data = new QMimeData;
        data->setText(m_strText.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()));
        return data;
    }
    bool canInsertFromMimeData(const QMimeData*) const override { return false; }
    // What was measured in another font or style holds no more.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            m_paragraphs.clear();
            m_nLongest = -1;
        }
        QPlainTextEdit::changeEvent(event);
    }

private:
    // A paragraph of the text as one unbroken run: its widest line, and
    // its height when nothing wraps.
    struct Paragraph
    {
        qreal widest;
        qreal height;
    };

    // The text as the document can hold it. The document keeps two
    // characters for its own frame marks and would break the line at
    // either, so those show as the replacement mark, one for one, and the
    // copy still gives them back.
    static QString shownForm(QString text)
    {
        for (QChar& c : text)
            if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
                c = QChar::ReplacementCharacter;
        return text;
    }

    // Lays out one paragraph as the text itself does (its font on the same
    // device, its options, its lines stacked as it stacks them) and gives
    // its height; wider lines than lineWidth wrap, and with no lineWidth
    // nothing does.
    qreal layParagraph(const QTextBlock& block, qreal lineWidth, qreal* widest = nullptr) const
    {
        QPaintDevice* device = document()->documentLayout()->paintDevice();
        QTextLayout layout(block.text(), document()->defaultFont(), device);
        QTextOption option = document()->defaultTextOption();
        if (lineWidth <= 0) {
            option.setWrapMode(QTextOption::NoWrap);
            lineWidth = kUnbounded;
        }
        layout.setTextOption(option);
        qreal height = 0;
        qreal natural = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            height += line.height();
            if (line.leading() < 0)
                height += std::ceil(line.leading());
            natural = std::max(natural, line.naturalTextWidth());
        }
        layout.endLayout();
        if (widest)
            *widest = natural;
        return height;
    }

    // Every paragraph measured once, in one pass over the text: the only
    // time a long list is laid out whole, as the text itself lays out only
    // the lines in view.
    const std::vector<Paragraph>& paragraphs() const
    {
        if (m_paragraphs.empty()) {
            m_paragraphs.reserve(size_t(document()->blockCount()));
            for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
                Paragraph paragraph{0, 0};
                paragraph.height = layParagraph(block, 0, &paragraph.widest);
                m_paragraphs.push_back(paragraph);
            }
        }
        return m_paragraphs;
    }

    int longestLine() const
    {
        if (m_nLongest < 0) {
            qreal longest = 0;
            for (const Paragraph& paragraph : paragraphs())
                longest = std::max(longest, paragraph.widest);
            m_nLongest = int(std::ceil(longest));
        }
        return m_nLongest;
    }

    // The height of the text, margins included, laid out within width: in
    // full where it is no taller than limit, else some height past limit.
    // Only a paragraph wider than a line is laid out again, and no further
    // than the limit, so a long list answers from the lines in view.
    int heightUpTo(int width, int limit) const
    {
        const QMargins margins = contentsMargins();
        const qreal lineWidth = std::max(1, width - margins.left() - margins.right());
        const std::vector<Paragraph>& measured = paragraphs();
        const int margin = margins.top() + margins.bottom();
        qreal height = 0;
        for (size_t i = 0; i < measured.size() && margin + height <= limit; ++i)
            height += measured[i].widest <= lineWidth
                          ? measured[i].height
                          : layParagraph(document()->findBlockByNumber(int(i)), lineWidth);
        // The text counts its last line as shown only with a pixel to spare
        // below it; without it the wheel would scroll a text that fits.
        return margin + int(std::ceil(height)) + 1;
    }

    // Wide enough for any line: a paragraph that must not wrap.
    static constexpr qreal kUnbounded = 1e6;

    QString m_strText;
    int m_nWidest;
    int m_nTallest = std::numeric_limits<int>::max();
    Qt::FocusPolicy m_eFocus = Qt::NoFocus;
    mutable std::vector<Paragraph> m_paragraphs;
    mutable int m_nLongest = -1;
};

// Keeps a box whole on its screen. The box is placed over its owner before
// it takes its final size, which it does only as it shows, so a tall box
// over a low owner would run past the screen's foot.
class KeepOnScreen : public QObject
{
public:
    KeepOnScreen(QScreen* screen, QWidget* box) : QObject(box), m_screen(screen) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            fit(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void fit(QWidget* box) const
    {
        const QScreen* screen = m_screen ? m_screen.data() : box->screen();
        if (!screen || !box->isVisible())
            return;
        const QRect area = screen->availableGeometry();
        const QRect frame = box->frameGeometry();
        QPoint shift;
        if (frame.right() > area.right())
            shift.rx() = area.right() - frame.right();
        if (frame.left() + shift.x() < area.left())
            shift.rx() = area.left() - frame.left();
        if (frame.bottom() > area.bottom())
            shift.ry() = area.bottom() - frame.bottom();
        if (frame.top() + shift.y() < area.top())
            shift.ry() = area.top() - frame.top();
        if (!shift.isNull())
            box->move(box->pos() + shift);
    }

    QPointer<QScreen> m_screen;
};

// What a window's frame adds to its height: as on the owner's window where
// that is shown, else a title bar and the frame below it.
int windowFrameHeight(const QWidget* owner)
{
    const QWidget* window = owner ? owner->window() : nullptr;
    if (window && window->isVisible() && window->frameGeometry().height() > window->height())
        return window->frameGeometry().height() - window->height();
    const QStyle* style = QApplication::style();
    return style->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

} // namespace

QMessageBox* CreateWidgetMessageBox(const MessageBoxRequest& request)
{
    auto* owner = static_cast<QWidget*>(request.owner);
    auto* box = new QMessageBox(owner);
    box->setWindowTitle(request.caption);
    // The box's own label, hidden below, still holds the text the box
    // answers for; it must not read it as markup either.
    box->setTextFormat(Qt::PlainText);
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
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !box->layout())
        return box;
    // The box opens over its owner, so it must fit the owner's screen.
    QScreen* screen = owner ? owner->screen() : box->screen();
    auto* shown = new BoxText(request.text, label->textInteractionFlags(), WidgetMessageBoxTextWidth(screen), box);
    QLayoutItem* replaced = box->layout()->replaceWidget(label, shown);
    if (!replaced) {
        delete shown;
        return box;
    }
    delete replaced;
    label->hide();
    if (screen) {
        // The rest of the box (icon, buttons, margins) measured with no
        // text, and the window's frame, come off the screen's height.
        shown->setTallest(0);
        box->layout()->invalidate();
        const int rest = box->layout()->totalHeightForWidth(box->layout()->totalMinimumSize().width());
        shown->setTallest(std::max(shown->fontMetrics().lineSpacing(),
                                   screen->availableGeometry().height() - rest - windowFrameHeight(owner)));
        box->layout()->invalidate();
        new KeepOnScreen(screen, box);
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
