/*
 * Tests that CLookbridge calls the skin framework only when its enabled flag is set, counting
 * calls through XTPSkinManager()->CallCount(). Also tests that the free BlockSkinning and
 * ResumeSkinning functions reach an object only through a qvSkinQueryEvent answered by the active
 * window. The framework state is shared between tests, so each test compares counts with a
 * snapshot taken before its calls. The BlockSkinning and ResumeSkinning pair is checked through
 * the auto-apply-new-windows flag: off while blocked, back on after resuming.
 */
#include "lookbridge/CLookbridge.h"
#include "lookbridge/qvSkinBlocker.h"
#include "lookbridge/qvSkinManager.h"

#include <QApplication>
#include <QSize>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// An object with an active skin, which this build never reaches by itself.
class EnabledLookbridge : public CLookbridge
{
public:
    // Setting the inherited flag directly is how these tests obtain an active object.
    EnabledLookbridge() { m_bEnabled = 1; }
};

// A main window that keeps a skinning object and answers the library's query.
class SkinnedWindow : public QWidget
{
public:
    explicit SkinnedWindow(CLookbridge* skinning) : m_skinning(skinning) {}
    QString m_askedName;

protected:
    // Records the requested library name, hands back the object through the event's pointer, and
    // returns true to mark the query handled. Every other event goes to QWidget.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(qvSkinQueryEvent::kType)) {
            auto* query = static_cast<qvSkinQueryEvent*>(e);
            m_askedName = *query->m_libraryName;
            *query->m_object = m_skinning;
            return true;
        }
        return QWidget::event(e);
    }

private:
    CLookbridge* m_skinning;
};

} // namespace

TEST(CLookbridge, NewObjectLeavesTheSkinFrameworkAlone)
{
    // Taken before any calls so that calls from earlier tests do not count.
    const long before = XTPSkinManager()->CallCount();
    CLookbridge skinning;
    QWidget window;
    QSize size(10, 10);
    quint32 colour = 0x123456;
    skinning.initSkins(qvSkinApplyMetrics);
    skinning.excludeModule(QStringLiteral("module"), 1);
    skinning.unloadSkins();
    skinning.BlockSkinning();
    skinning.ResumeSkinning();
    skinning.ApplySkinToWindow(&window);
    skinning.UpdateFrameRegion(&window, size);
    skinning.GetColorProperty(QStringLiteral("BUTTON"), 1, 1, 3803, colour);
    EXPECT_EQ(XTPSkinManager()->CallCount(), before);
    // A disabled object leaves the caller's colour untouched.
    EXPECT_EQ(colour, 0x123456u);
    { qvSkinBlocker blocker(&skinning); }
    { qvSkinBlocker blocker(nullptr); }
    // A blocker makes no framework calls, whether it holds a disabled object or a null pointer.
    EXPECT_EQ(XTPSkinManager()->CallCount(), before);
}

TEST(CLookbridge, ApplyOptionAndAssignmentCarryBothMembers)
{
    CLookbridge plain;
    plain.setApplySkinsTo(qvSkinApplyFrame);
    EXPECT_EQ(plain.getApplySkinsTo(), qvSkinApplyFrame);

    EnabledLookbridge enabled;
    enabled.setApplySkinsTo(qvSkinApplyColors);
    // Assignment copies both the apply option and the enabled flag.
    plain = enabled;
    EXPECT_EQ(plain.getApplySkinsTo(), qvSkinApplyColors);
    // The enabled flag came along: the copy now talks to the framework.
    plain.BlockSkinning();
    EXPECT_FALSE(XTPSkinManager()->GetAutoApplyNewWindows());
    plain.ResumeSkinning();
    EXPECT_TRUE(XTPSkinManager()->GetAutoApplyNewWindows());
}

TEST(CLookbridge, ActiveSkinOperationsAskTheFrameworkAndKeepTheOption)
{
    EnabledLookbridge skinning;
    skinning.setApplySkinsTo(qvSkinApplyFrame);
    QWidget window;
    QSize size;
    quint32 colour = 7;
    const long before = XTPSkinManager()->CallCount();
    skinning.ApplySkinToWindow(&window);
    EXPECT_EQ(skinning.getApplySkinsTo(), qvSkinApplyFrame);
    skinning.UpdateFrameRegion(&window, size);
    skinning.GetColorProperty(QStringLiteral("BUTTON"), 1, 1, 1, colour);
    // Each of the three operations makes exactly one framework call, and ApplySkinToWindow leaves
    // the apply option unchanged.
    EXPECT_EQ(XTPSkinManager()->CallCount(), before + 3);
    EXPECT_EQ(colour, 7u); // no schema without a skin

    {
        qvSkinBlocker blocker(&skinning);
        EXPECT_FALSE(XTPSkinManager()->GetAutoApplyNewWindows());
    }
    EXPECT_TRUE(XTPSkinManager()->GetAutoApplyNewWindows());
}

TEST(LookbridgePlainFunctions, MainWindowThatDoesNotAnswerMeansNothingHappens)
{
    QWidget main;
    main.show();
    // A plain QWidget ignores the query, so the free functions find no object and make no calls.
    QApplication::setActiveWindow(&main);
    const long before = XTPSkinManager()->CallCount();
    BlockSkinning();
    ResumeSkinning();
    EXPECT_EQ(XTPSkinManager()->CallCount(), before);
}

TEST(LookbridgePlainFunctions, AnsweringMainWindowGetsItsObjectCalled)
{
    EnabledLookbridge skinning;
    SkinnedWindow main(&skinning);
    main.show();
    QApplication::setActiveWindow(&main);
    BlockSkinning();
    // The free functions ask for the library by the name "Lookbridge".
    EXPECT_EQ(main.m_askedName, "Lookbridge");
    EXPECT_FALSE(XTPSkinManager()->GetAutoApplyNewWindows());
    ResumeSkinning();
    EXPECT_TRUE(XTPSkinManager()->GetAutoApplyNewWindows());
}
