#include "platform/ui/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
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
