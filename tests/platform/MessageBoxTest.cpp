/*
 * Checks that MessageBox with no handler installed answers with the button its type's
 * default-button flag picks, and that a handler installed through SetMessageBoxHandler receives
 * the text, caption and type and decides the answer.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

TEST(MessageBox, WithoutHandlerTheDefaultButtonAnswers)
{
    struct Case
    {
        unsigned int type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK}, // no third button: the first answers
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.answer) << c.type;
}

TEST(MessageBox, InstalledHandlerSeesTheQuestionAndAnswers)
{
    MessageBoxRequest seen;
    // SetMessageBoxHandler returns the handler it replaces; the test restores it at the end so
    // later tests get default answers again.
    MessageBoxHandler before = SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        seen = request;
        return IDNO;
    });
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Admin", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen.text, "Save?");
    EXPECT_EQ(seen.caption, "Admin");
    EXPECT_EQ(seen.type, unsigned(MB_YESNO | MB_ICONQUESTION));

    SetMessageBoxHandler(before);
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Admin", MB_YESNO), IDYES);
}
