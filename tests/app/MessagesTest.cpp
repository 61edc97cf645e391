/*
 * Checks the app's message-box helpers through the boxes recorded in asked, answered from the
 * answers queue. Each helper is expected to show exactly one box with a given owner, caption and
 * style. MsgServerError is expected to build its text from the numbered error text, an optional
 * text per code and the caller's detail. MsgYesNoCancelOnPreview is expected to choose its owner
 * from the preview window and the progress state.
 */
#include "AppFixture.h"

#include "app/kestStatusDialog.h"

#include <QWidget>

TEST_F(AppTest, EachBoxKindHasItsCaptionIconAndButtons)
{
    QWidget parent;
    struct Case
    {
        const char* name;
        std::function<int()> call;
        unsigned int caption;
        unsigned int style;
    } cases[] = {
        {"info", [&] { app.MsgInfo(&parent, "t"); return 0; }, 128, 0x40},
        {"warning", [&] { app.MsgWarning(&parent, "t"); return 0; }, 129, 0x30},
        {"error", [&] { app.MsgError(&parent, "t"); return 0; }, 130, 0x10},
        {"ok cancel", [&] { return app.MsgOkCancel(&parent, "t"); }, 131, 0x21},
        {"yes no", [&] { return app.MsgYesNo(&parent, "t"); }, 131, 0x24},
        {"yes no cancel", [&] { return app.MsgYesNoCancel(&parent, "t"); }, 131, 0x23},
        {"on preview", [&] { return app.MsgYesNoCancelOnPreview(&parent, "t"); }, 131, 0x23},
    };
    for (const Case& c : cases) {
        asked.clear();
        // The queued answer is what the recorded box returns to the helper.
        answers = {IDCANCEL};
        const int answer = c.call();
        ASSERT_EQ(asked.size(), 1) << c.name;
        EXPECT_EQ(asked[0].owner, static_cast<void*>(&parent)) << c.name;
        EXPECT_EQ(asked[0].caption, CKestServerAdminApp::LoadString(c.caption)) << c.name;
        EXPECT_EQ(asked[0].type, c.style) << c.name;
        // The low four bits hold the button set; the three kinds with only OK have zero there and
        // return 0 from their lambdas, so only the question kinds must pass IDCANCEL back.
        if (c.style & 0xF) {
            EXPECT_EQ(answer, IDCANCEL) << c.name;
        }
    }
}

TEST_F(AppTest, WithoutParentTheApplicationBoxAnswersUnderTheApplicationTitle)
{
    answers = {IDNO};
    EXPECT_EQ(app.MsgYesNo(nullptr, "Drop?"), IDNO);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].owner, nullptr);
    EXPECT_EQ(asked[0].caption, AfxGetAppName());
    EXPECT_EQ(asked[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
}

TEST_F(AppTest, ServerErrorBoxJoinsNumberCodeTextAndDetail)
{
    QWidget parent;
    const QString detail = QStringLiteral(" while saving");
    struct Case
    {
        int code;
        unsigned int text; // 0: the code has none
    } cases[] = {{41, 220}, {42, 221}, {43, 221}, {117, 701}, {118, 700}, {1004, 244},
                 {0, 0},    {13, 0},   {40, 0},   {900, 0}};
    for (const Case& c : cases) {
        asked.clear();
        app.MsgServerError(&parent, c.code, detail);
        ASSERT_EQ(asked.size(), 1) << c.code;
        QString expected = CKestServerAdminApp::LoadString(134).arg(c.code);
        if (c.text)
            expected += CKestServerAdminApp::LoadString(c.text);
        // The detail is appended last, after any per-code text.
        EXPECT_EQ(asked[0].text, expected + detail) << c.code;
        EXPECT_EQ(asked[0].caption, CKestServerAdminApp::LoadString(129)) << c.code;
        EXPECT_EQ(asked[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION)) << c.code;
    }
}

TEST_F(AppTest, ConnectionLostAndPresetWarningsUseTheirTexts)
{
    QWidget parent;
    app.MsgConnectionLost(&parent);
    app.MsgPresetWarning(&parent);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(133));
    EXPECT_EQ(asked[1].text, CKestServerAdminApp::LoadString(132));
}

TEST_F(AppTest, PreviewQuestionFindsItsOwner)
{
    // No preview window and no progress: the application box.
    app.MsgYesNoCancelOnPreview(nullptr, "q");
    EXPECT_EQ(asked.takeLast().owner, nullptr);

    // While progress shows, the status window owns it.
    app.m_nProgressShown = 1;
    app.MsgYesNoCancelOnPreview(nullptr, "q");
    // Cast to QWidget* first, so the address compared is that of the status dialog's QWidget part,
    // which is the pointer recorded as the owner.
    EXPECT_EQ(asked.takeLast().owner, static_cast<void*>(static_cast<QWidget*>(app.GetStatusDialog())));
    app.m_nProgressShown = 0;

    // A preview window owns the box only while it is shown; a hidden one is
    // not even made for it.
    QWidget* made = nullptr;
    // The factory records what it made, so made staying null shows that no preview window was
    // created while none is shown.
    app.SetPopupPreviewFactory([&] { return made = new QWidget; });
    app.MsgYesNoCancelOnPreview(nullptr, "q");
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(asked.takeLast().owner, nullptr);
    app.m_bPreviewShown = true;
    app.m_nProgressShown = 1;
    app.MsgYesNoCancelOnPreview(nullptr, "q");
    ASSERT_NE(made, nullptr);
    // With both the preview shown and progress showing, the preview wins over the status window.
    EXPECT_EQ(asked.takeLast().owner, static_cast<void*>(made)) << "before the status window";
    app.m_nProgressShown = 0;
}
