#include "platform/ui/WidgetMessageBox.h"

#include "app/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTextLayout>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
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

// A long name in a message (the server's refusal repeats it whole) wraps
// with the words around it: every line of the shown text fits the box, and
// the box stays on the screen.
TEST(WidgetMessageBox, ALongNameWrapsWithinTheBox)
{
    const QString name(136, QLatin1Char('W'));
    const QString text = QStringLiteral("The vault server refused the user name \"%1\" (error 35). Choose a shorter name.")
                             .arg(name);
    std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox({nullptr, text, "caption", MB_OK | MB_ICONHAND}));
    box->show();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // The same words, only with places to break.
    EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)), text);
    EXPECT_LE(box->width(), box->screen()->availableGeometry().width());
    const int width = label->contentsRect().width();
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        EXPECT_LE(line.naturalTextWidth(), width) << "line " << lines;
        ++lines;
    }
    layout.endLayout();
    EXPECT_GT(lines, 1);
    EXPECT_LE(layout.boundingRect().height(), label->contentsRect().height() + 1);
    SaveScreenshot(box.get(), QStringLiteral("message_box_long_name"));
}
