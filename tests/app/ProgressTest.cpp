// The progress of long page operations in the application's status window.
#include "AppFixture.h"

#include "app/kestStatusDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

class ProgressTest : public AppTest
{
protected:
    // The status dialog belongs to the app; the helpers read its controls by id: 1294 the bar,
    // 1292 the main text, 1293 the detail, 1350 the cancel button.
    kestStatusDialog* window() { return app.GetStatusDialog(); }
    QProgressBar* bar() { return window()->GetDlgItemAs<QProgressBar>(1294); }
    QString mainText() { return window()->GetDlgItemAs<QLabel>(1292)->text(); }
    QString detail() { return window()->GetDlgItemAs<QLabel>(1293)->text(); }
    // isHidden is used rather than isVisible, so the answer does not depend on the window itself
    // being shown.
    bool cancelShown() { return !window()->GetDlgItem(1350)->isHidden(); }
};

TEST_F(ProgressTest, StepsCountUpToTheRangeThenWrapToZero)
{
    // A step taken before any ShowProgress changes nothing.
    app.StepProgress(QStringLiteral("before"), true);
    EXPECT_TRUE(detail().isEmpty()) << "no progress shown yet";

    app.ShowProgress(QStringLiteral("Copying"), 3, true);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(app.m_nProgressShown, 1);
    EXPECT_EQ(mainText(), QStringLiteral("Copying"));
    EXPECT_TRUE(cancelShown());
    EXPECT_EQ(bar()->maximum(), 3);
    EXPECT_EQ(bar()->value(), 0);

    QList<int> positions;
    // On a range of 3, four steps give 1, 2, 3 and then wrap to 0 instead of going past the
    // maximum.
    for (int i = 0; i < 4; ++i) {
        app.StepProgress(QStringLiteral("file %1").arg(i), true);
        positions.append(bar()->value());
    }
    EXPECT_EQ(positions, (QList<int>{1, 2, 3, 0}));
    EXPECT_EQ(detail(), QStringLiteral("file 3"));
    app.StepProgress(QStringLiteral("one"), true);
    app.StepProgress(QStringLiteral("without a step"), false);
    EXPECT_EQ(bar()->value(), 0);
}

TEST_F(ProgressTest, ASecondShowOnlyChangesTheTextAndRewinds)
{
    app.ShowProgress(QStringLiteral("First"), 3, true);
    app.StepProgress(QString(), true);
    // The window is already shown, so only the text changes and the bar rewinds; the range of 10
    // and the false cancel flag are ignored.
    app.ShowProgress(QStringLiteral("Second"), 10, false);
    EXPECT_EQ(mainText(), QStringLiteral("Second"));
    EXPECT_EQ(bar()->maximum(), 3);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_TRUE(cancelShown());

    app.StepProgress(QStringLiteral("detail"), true);
    QWidget other;
    // Hiding with an unrelated widget still hides the window, brings the show count to 0 and
    // clears the detail text.
    app.HideProgress(&other);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(app.m_nProgressShown, 0);
    EXPECT_TRUE(detail().isEmpty());
    EXPECT_EQ(bar()->value(), 3) << "the end position stays inside the range";
    // Once the window is hidden, further steps are ignored.
    app.StepProgress(QStringLiteral("late"), true);
    EXPECT_TRUE(detail().isEmpty());

    // Steps 0 keeps the range the bar has.
    app.ShowProgress(QStringLiteral("Third"), 0, false);
    EXPECT_EQ(bar()->maximum(), 3);
    EXPECT_FALSE(cancelShown());
    app.HideProgress(nullptr);
}

TEST_F(ProgressTest, OpenEndedProgressAnimatesAndCancelIsReportedOnce)
{
    EXPECT_FALSE(app.IsProgressCancelled()) << "no window yet";
    // Steps of -1 mean open-ended progress: the bar is hidden and an animation plays instead.
    app.ShowProgress(QStringLiteral("Waiting"), -1, true);
    EXPECT_TRUE(window()->IsAnimationPlaying());
    EXPECT_TRUE(bar()->isHidden());
    window()->GetDlgItemAs<QPushButton>(1350)->click();
    EXPECT_TRUE(window()->isVisible());
    // The cancel is reported to the first query only; the click itself leaves the window open.
    EXPECT_TRUE(app.IsProgressCancelled());
    EXPECT_FALSE(app.IsProgressCancelled());
    app.HideProgress(nullptr);
    EXPECT_FALSE(window()->IsAnimationPlaying());
    // Hiding stops the animation and clears the animation mode, so the next counted progress gets
    // its bar back.
    EXPECT_EQ(window()->m_bAnimationMode, 0);

    // The next progress has its bar again.
    app.ShowProgress(QStringLiteral("Counting"), 5, false);
    EXPECT_FALSE(window()->IsAnimationPlaying());
    EXPECT_FALSE(bar()->isHidden());
    app.HideProgress(nullptr);
}
