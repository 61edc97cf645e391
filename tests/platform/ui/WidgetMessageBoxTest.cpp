#include "platform/ui/WidgetMessageBox.h"

#include "app/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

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
        auto* shown = box->findChild<QTextEdit*>(QStringLiteral("kest_msgbox_text"));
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
        EXPECT_LE(shown->document()->size().height(), shown->viewport()->height() + 1);
    }
}
