#include "platform/ui/WidgetMessageBox.h"

#include "WatchedPipe.h"

#include "app/Screenshot.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// How tall a box's text stands, every line laid out as the box lays it out.
qreal textHeight(const QPlainTextEdit* shown)
{
    qreal height = 0;
    for (QTextBlock block = shown->document()->begin(); block.isValid(); block = block.next())
        height += shown->document()->documentLayout()->blockBoundingRect(block).height();
    return height;
}

} // namespace

TEST(WidgetMessageBox, ButtonsIconAndDefaultFollowTheStyle)
{
    struct Case
    {
        unsigned int type;
        QList<int> answers;
        QMessageBox::Icon icon;
        int defaultAnswer;
    } cases[] = {
        {MB_OK | MB_ICONASTERISK, {IDOK}, QMessageBox::Information, IDOK},
        {MB_OK | MB_ICONHAND, {IDOK}, QMessageBox::Critical, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, QMessageBox::Question, IDOK},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, QMessageBox::Question, IDNO},
        {MB_YESNO | MB_ICONEXCLAMATION, {IDYES, IDNO}, QMessageBox::Warning, IDYES},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox({nullptr, "text", "caption", c.type}));
        QList<int> answers;
        for (QAbstractButton* b : box->buttons())
            answers.append(b->property("answer").toInt());
        std::sort(answers.begin(), answers.end());
        QList<int> expected = c.answers;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(answers, expected) << c.type;
        EXPECT_EQ(box->icon(), c.icon) << c.type;
        EXPECT_EQ(box->defaultButton()->property("answer").toInt(), c.defaultAnswer) << c.type;
        EXPECT_EQ(box->windowTitle(), "caption");
    }
}

TEST(WidgetMessageBox, ShownBoxAnswersTheClickedButton)
{
    InstallWidgetMessageBoxHandler();
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Admin", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    SetMessageBoxHandler({});
}

TEST(WidgetMessageBox, ButtonsTakeTheirOwnWordsAndKeepTheirAnswers)
{
    std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(
        {nullptr, "text", "caption", MB_RETRYCANCEL | MB_DEFBUTTON2, {QString(), QStringLiteral("Stop")}}));
    QMap<int, QString> texts;
    for (QAbstractButton* b : box->buttons())
        texts[b->property("answer").toInt()] = b->text();
    EXPECT_EQ(texts.value(IDCANCEL), QStringLiteral("Stop"));
    EXPECT_FALSE(texts.value(IDRETRY).isEmpty());
    EXPECT_NE(texts.value(IDRETRY), QStringLiteral("Stop"));
    EXPECT_EQ(box->defaultButton()->property("answer").toInt(), IDCANCEL);
}

// A long word in a message (a name the server's refusal repeats whole, a
// path) wraps with the words around it, by the box's own wrapping: the box
// holds, shows and copies exactly the text asked, every line fits the box,
// no line starts inside a character, and the box stays within its width.
TEST(WidgetMessageBox, ALongWordWrapsWithinTheBoxAndTheTextStaysAsAsked)
{
    // A character beyond the basic plane, as two UTF-16 units.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    QString path = QStringLiteral("/srv/vault/");
    for (int i = 0; i < 12; ++i)
        path += QStringLiteral("level%1").arg(i) + clef + QStringLiteral("x/");
    path += QStringLiteral("part") + QString(3, QLatin1Char('7')) + clef + QStringLiteral(".tvrprt");
    struct Case
    {
        const char* name;
        QString text;
    } cases[] = {
        {"message_box_long_name",
         QStringLiteral("The vault server refused the user name \"%1\" (error 35). Choose a shorter name.")
             .arg(QString(136, QLatin1Char('W')))},
        {"message_box_long_path", path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox({nullptr, c.text, "caption", MB_OK | MB_ICONHAND}));
        box->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), c.text);
        auto* shown = box->findChild<QPlainTextEdit*>(QStringLiteral("kest_msgbox_text"));
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->toPlainText(), c.text);
        SaveScreenshot(box.get(), QString::fromLatin1(c.name));
        // Selected whole and copied as the user would.
        QGuiApplication::clipboard()->clear();
        shown->selectAll();
        QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);

        const int limit = WidgetMessageBoxTextWidth(box->screen());
        const int width = shown->viewport()->width();
        EXPECT_LE(width, limit);
        EXPECT_LE(box->width(), box->screen()->availableGeometry().width());
        // The lines as the box laid them out.
        int lines = 0;
        for (QTextBlock block = shown->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i, ++lines) {
                const QTextLine line = layout->lineAt(i);
                EXPECT_LE(line.naturalTextWidth(), width) << "line " << lines;
                EXPECT_FALSE(block.text().at(line.textStart()).isLowSurrogate()) << "line " << lines;
            }
        }
        EXPECT_GT(lines, 1);
        EXPECT_LE(textHeight(shown), shown->viewport()->height() + 1);
    }
}

namespace {

// The text a box shows, read from the lines it laid out: each character as
// the box holds it, a line feed between its lines.
QString shownText(const QPlainTextEdit* shown)
{
    QStringList lines;
    for (QTextBlock block = shown->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines.join(QLatin1Char('\n'));
}

// The box made active, opening on its default button, then Tab pressed,
// at most once for each control of the box, until the text has the focus.
::testing::AssertionResult tabReachesTheText(QMessageBox* box, QWidget* shown)
{
    box->activateWindow();
    if (!QTest::qWaitForWindowActive(box))
        return ::testing::AssertionFailure() << "the box did not become active";
    if (QApplication::focusWidget() != box->defaultButton())
        return ::testing::AssertionFailure() << "the box did not open on its default button";
    for (int i = 0; i < 4 && QApplication::focusWidget() != shown; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (QApplication::focusWidget() != shown)
        return ::testing::AssertionFailure() << "Tab does not reach the text";
    return ::testing::AssertionSuccess();
}

// The box's window given another size and then its own again, as a window
// manager may show it before it settles; back where the box placed it.
bool settleThroughAnotherSize(QMessageBox* box, const QSize& other)
{
    const QSize own = box->size();
    box->windowHandle()->resize(other);
    if (!QTest::qWaitFor([&] { return box->size() == other; }, 10000))
        return false;
    box->windowHandle()->resize(own);
    return QTest::qWaitFor([&] { return box->size() == own; }, 10000);
}

QString copiedWhole(QPlainTextEdit* shown)
{
    QGuiApplication::clipboard()->clear();
    shown->selectAll();
    QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

} // namespace

// A name from a share or the server may hold anything: the box shows it as
// it is, opens and reads nothing it names, follows no link in it, and
// copies what it shows. Where the box cannot show a character itself (a
// paragraph separator breaks the line, the document's own frame marks show
// as the replacement mark) the copy still gives the character back.
TEST(WidgetMessageBox, TextIsShownAndCopiedAsItIsWhateverItHolds)
{
    WatchedPipe pipe;
    ASSERT_TRUE(pipe.made());
    const QString nbsp{QChar(QChar::Nbsp)};
    const QString lineSeparator{QChar(QChar::LineSeparator)};
    const QString paragraphSeparator{QChar(QChar::ParagraphSeparator)};
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    struct Case
    {
        const char* name;
        QString text;
        QString shown; // where it differs from the text, else null
    } cases[] = {
        {"markup", QStringLiteral("\"a<b>c.txt\" is no regular file"), {}},
        {"image of a pipe",
         QStringLiteral("Cannot read \"/mnt/share/<img src=\"%1\">/part.tvrprt\".").arg(pipe.path()), {}},
        {"image of a pipe alone", QStringLiteral("<img src=\"%1\">").arg(pipe.path()), {}},
        {"link", QStringLiteral("<a href=\"file:///etc/passwd\">open</a> the list"), {}},
        {"entity and spaces", QStringLiteral("a &amp;  b   <br> c"), {}},
        {"no-break space", QStringLiteral("size") + nbsp + QStringLiteral("10 MB"), {}},
        {"line separator", QStringLiteral("first") + lineSeparator + QStringLiteral("second"), {}},
        {"paragraph separator", QStringLiteral("first") + paragraphSeparator + QStringLiteral("second"),
         QStringLiteral("first\nsecond")},
        {"frame mark", QStringLiteral("a") + QChar(0xFDD0) + QStringLiteral("b") + QChar(0xFDD1),
         QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b") +
             QChar(QChar::ReplacementCharacter)},
        {"beyond the basic plane", QStringLiteral("part") + clef + QStringLiteral(".tvrasm"), {}},
        {"line ends", QStringLiteral("one\r\ntwo\nthree"), QStringLiteral("one\ntwo\nthree")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox({nullptr, c.text, "caption", MB_OK | MB_ICONHAND}));
        box->show();
        QCoreApplication::processEvents();
        box->grab();
        auto* shown = box->findChild<QPlainTextEdit*>(QStringLiteral("kest_msgbox_text"));
        if (!shown) {
            ADD_FAILURE() << "the box shows no text of its own";
            continue;
        }
        EXPECT_TRUE(shown->isVisible());
        const QString asked = QString(c.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        EXPECT_EQ(shownText(shown), c.shown.isNull() ? asked : c.shown);
        EXPECT_EQ(copiedWhole(shown), asked);
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
    }
    EXPECT_FALSE(pipe.wasOpened());
}

// A box of a long list (the documents of a project to delete) fits the
// screen its owner stands on: its text scrolls, its buttons stay in view,
// and the whole list is still there to copy.
TEST(WidgetMessageBox, ALongListScrollsWithinTheOwnersScreenAndTheButtonsStayInView)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(QStringLiteral("Plant/Assembly %1/bracket-%1.tvrprt").arg(i, 4, 10, QLatin1Char('0')));
    const QString text = QStringLiteral("Delete these documents?\n") + lines.join(QLatin1Char('\n'));

    // The owner low on the shortest screen, as a user may leave it.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* screen = *std::min_element(screens.begin(), screens.end(), [](QScreen* a, QScreen* b) {
        return a->availableGeometry().height() < b->availableGeometry().height();
    });
    const QRect area = screen->availableGeometry();
    QWidget owner;
    owner.setGeometry(area.left() + 40, area.bottom() - 250, 480, 240);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ASSERT_EQ(owner.screen(), screen);

    std::unique_ptr<QMessageBox> box(
        CreateWidgetMessageBox({&owner, text, "Delete Project", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                                {QString(), QStringLiteral("No, don't delete!")}}));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QRect frame = box->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << area.x() << "," << area.y() << " "
                                      << area.width() << "x" << area.height();
    for (QAbstractButton* button : box->buttons()) {
        EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
        EXPECT_TRUE(box->rect().contains(QRect(button->mapTo(box.get(), QPoint()), button->size())))
            << button->text().toStdString();
    }
    auto* shown = box->findChild<QPlainTextEdit*>(QStringLiteral("kest_msgbox_text"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(box->rect().contains(QRect(shown->mapTo(box.get(), QPoint()), shown->size())));
    EXPECT_TRUE(shown->verticalScrollBar()->isVisible());
    EXPECT_GT(shown->verticalScrollBar()->maximum(), 0);
    // The lines are not squeezed by the scroll bar beside them.
    std::unique_ptr<QTextDocument> laid(shown->document()->clone());
    laid->setTextWidth(shown->viewport()->width());
    laid->size();
    int wrapped = 0;
    for (QTextBlock block = laid->begin(); block.isValid(); block = block.next())
        wrapped += block.layout()->lineCount() - 1;
    EXPECT_EQ(wrapped, 0);
    SaveScreenshot(box.get(), QStringLiteral("message_box_long_list"));
    EXPECT_EQ(copiedWhole(shown), text);

    // The keyboard reaches the list too: the box opens on its default
    // button, Tab comes to the text and Page Down scrolls it.
    ASSERT_TRUE(tabReachesTheText(box.get(), shown));
    QTest::keyClick(shown, Qt::Key_PageDown);
    EXPECT_GT(shown->verticalScrollBar()->value(), 0);
}

// A box is as tall as its wrapped text wherever the screen has room, with no
// scroll bar, whatever sizes its window passed through first; a text taller
// than the screen allows scrolls and takes the keyboard: Tab reaches it and
// Down and Page Down scroll it. The question is asked with names that put
// its last word on either side of the box's widest line.
TEST(WidgetMessageBox, ATextIsWholeWhereTheScreenHasRoomAndAScrollingTextTakesTheKeyboard)
{
    const QString question = QStringLiteral("Do you really want to delete the project \"%1\" and all its sub-projects?");
    QWidget owner;
    owner.setGeometry(40, 40, 480, 240);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const int widest = WidgetMessageBoxTextWidth(owner.screen());
    const QFontMetrics metrics(QApplication::font());

    struct Case
    {
        QString name;
        QString text;
        bool scrolls;
    };
    QList<Case> cases;
    // Names from one letter up to some past the widest line, two letters
    // longer each, so that each question runs from one line to two around
    // the edge.
    for (const QString& asked : {QStringLiteral("Delete the project \"%1\"?"), question}) {
        for (QString name = QStringLiteral("P"); metrics.horizontalAdvance(asked.arg(name)) < widest + 80;
             name += QLatin1String(name.size() % 3 == 1 ? "l " : "an"))
            cases.append({name, asked.arg(name), false});
    }
    cases.append({QStringLiteral("Plant"), question.arg(QStringLiteral("Plant")), false});
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many.append(question.arg(QStringLiteral("Plant %1").arg(i)));
    cases.append({QStringLiteral("many questions"), many.join(QLatin1Char(' ')), true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::unique_ptr<QMessageBox> box(
            CreateWidgetMessageBox({&owner, c.text, "Question", MB_OKCANCEL | MB_ICONQUESTION}));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        ASSERT_TRUE(settleThroughAnotherSize(box.get(), QSize(box->width() - 40, box->height() / 2)));
        auto* shown = box->findChild<QPlainTextEdit*>(QStringLiteral("kest_msgbox_text"));
        ASSERT_NE(shown, nullptr);
        QScrollBar* bar = shown->verticalScrollBar();
        if (!c.scrolls) {
            EXPECT_FALSE(bar->isVisible());
            EXPECT_EQ(bar->maximum(), 0);
            EXPECT_LE(textHeight(shown), shown->viewport()->height());
            EXPECT_EQ(shown->viewport()->width(), shown->width());
            if (c.name == QStringLiteral("Plant"))
                SaveScreenshot(box.get(), QStringLiteral("message_box_question"));
            continue;
        }
        SaveScreenshot(box.get(), QStringLiteral("message_box_long_question"));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
        ASSERT_TRUE(tabReachesTheText(box.get(), shown));
        QTest::keyClick(shown, Qt::Key_Down);
        const int down = bar->value();
        EXPECT_GT(down, 0);
        QTest::keyClick(shown, Qt::Key_PageDown);
        EXPECT_GT(bar->value(), down);
    }
}
