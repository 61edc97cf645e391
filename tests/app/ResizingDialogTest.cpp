#include "app/controls/CResizingDialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSizeGrip>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A dialog laid out by hand, 400 by 300, whose controls are anchored by the test.
class AnchoredDialog : public CResizingDialog
{
public:
    explicit AnchoredDialog(unsigned int templateId = 0) : CResizingDialog(templateId) {}

    QWidget* add(int id, const QRect& rect)
    {
        auto* control = new QPushButton(this);
        control->setObjectName(QString::number(id));
        control->setGeometry(rect);
        return control;
    }

    void open()
    {
        ASSERT_TRUE(Create());
        resize(400, 300);
        show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
    }

    void sizeTo(int width, int height)
    {
        resize(width, height);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ResizingDialogTest, AnchoredControlsFollowTheChangeOfSize)
{
    struct Case
    {
        unsigned int flags;
        QRect after; // from (100, 50, 80, 30), the dialog grown by 60 by 40
    } cases[] = {
        {1, {160, 50, 80, 30}},  {2, {100, 90, 80, 30}},
        {3, {160, 90, 80, 30}},                           // keeps its distances to the right and bottom edges
        {4, {100, 50, 140, 30}}, {5, {100, 50, 140, 30}}, // stretching wins over moving
        {6, {100, 90, 140, 30}}, {8, {100, 50, 80, 70}},
        {10, {100, 50, 80, 70}}, {12, {100, 50, 140, 70}}, // keeps its corner and its distances to the edges
    };
    AnchoredDialog dialog;
    int id = 1000;
    for (const Case& c : cases)
        dialog.SetControlAnchor(++id, c.flags);
    for (int control = 1001; control <= id; ++control)
        dialog.add(control, {100, 50, 80, 30});
    dialog.open();
    // The first size only records.
    for (int control = 1001; control <= id; ++control)
        EXPECT_EQ(dialog.GetDlgItem(control)->geometry(), QRect(100, 50, 80, 30));

    dialog.sizeTo(460, 340);
    ASSERT_EQ(dialog.size(), QSize(460, 340));
    id = 1000;
    for (const Case& c : cases)
        EXPECT_EQ(dialog.GetDlgItem(++id)->geometry(), c.after) << "flags " << c.flags;

    // Growing back moves by the new difference only.
    dialog.sizeTo(400, 300);
    EXPECT_EQ(dialog.GetDlgItem(1003)->geometry(), QRect(100, 50, 80, 30));
}

TEST(ResizingDialogTest, SplitAnchorsShareTheGrowthBetweenPanes)
{
    AnchoredDialog dialog;
    dialog.SetControlAnchor(1, 0x10 | 8);
    dialog.SetControlAnchor(2, 0x40 | 8);
    dialog.SetControlAnchor(3, 0x20);
    dialog.SetControlAnchor(4, 0x100);
    dialog.SetControlAnchor(5, 0x200);
    dialog.add(1, {10, 10, 185, 200});
    dialog.add(2, {205, 10, 185, 200});
    dialog.add(3, {180, 250, 40, 20});
    dialog.add(4, {10, 220, 90, 20});
    dialog.add(5, {110, 220, 90, 20});
    dialog.open();
    dialog.sizeTo(500, 300); // 100 wider: a half is 50, a quarter 25
    EXPECT_EQ(dialog.GetDlgItem(1)->geometry(), QRect(10, 10, 235, 200));
    EXPECT_EQ(dialog.GetDlgItem(2)->geometry(), QRect(255, 10, 235, 200));
    EXPECT_EQ(dialog.GetDlgItem(3)->geometry(), QRect(230, 250, 40, 20));
    EXPECT_EQ(dialog.GetDlgItem(4)->geometry(), QRect(10, 220, 115, 20));
    EXPECT_EQ(dialog.GetDlgItem(5)->geometry(), QRect(135, 220, 111, 20))
        << "four pixels apart from its neighbour";
    // A width below the reference rounds toward zero.
    dialog.sizeTo(401, 300);
    EXPECT_EQ(dialog.GetDlgItem(1)->geometry(), QRect(10, 10, 185, 200));
}

TEST(ResizingDialogTest, CannotBeMadeSmallerThanItsCreationSize)
{
    AnchoredDialog dialog;
    dialog.open();
    EXPECT_EQ(dialog.GetMinimumTrackSize(), QSize(400, 300));
    dialog.sizeTo(200, 100);
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    dialog.sizeTo(420, 100);
    EXPECT_EQ(dialog.size(), QSize(420, 300));

    // Taken down and made again, it records its sizes anew.
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.GetMinimumTrackSize(), QSize(0, 0));
}

TEST(ResizingDialogTest, MinimisingAndRestoringLeavesControlsInPlace)
{
    AnchoredDialog dialog;
    dialog.SetControlAnchor(7, 12);
    dialog.add(7, {10, 10, 100, 100});
    dialog.open();
    dialog.OnSize(SIZE_MINIMIZED, 0, 0);
    dialog.OnSize(SIZE_RESTORED, 400, 300);
    EXPECT_EQ(dialog.GetDlgItem(7)->geometry(), QRect(10, 10, 100, 100));
}

TEST(ResizingDialogTest, AnchorRegistrationAndUnknownControls)
{
    AnchoredDialog dialog;
    dialog.SetControlAnchor(5, 0);
    dialog.SetControlAnchor(5, 0x10000); // nothing in the low half either
    EXPECT_TRUE(dialog.GetAnchors().isEmpty());
    dialog.SetControlAnchor(0x12345, 3);
    dialog.SetControlAnchor(77, 3); // no such control: skipped
    EXPECT_EQ(dialog.GetAnchors(), (QList<quint32>{0x00032345u, 0x0003004Du}));
    dialog.open();
    dialog.sizeTo(450, 320);
    EXPECT_EQ(dialog.size(), QSize(450, 320));
}

TEST(ResizingDialogTest, PopupPreviewHasNoGrip)
{
    AnchoredDialog preview(114);
    EXPECT_FALSE(preview.IsGripShown());
    EXPECT_EQ(preview.findChild<QSizeGrip*>(), nullptr);
    EXPECT_TRUE(preview.GetGripRect().isEmpty());

    AnchoredDialog other;
    other.open();
    EXPECT_TRUE(other.IsGripShown());
    const QRect grip = other.GetGripRect();
    ASSERT_FALSE(grip.isEmpty());
    EXPECT_EQ(grip.bottomRight(), other.rect().bottomRight());
}

namespace {

// A press and a move of the left button on the handle, the pointer going by dx.
void dragHandle(QWidget* handle, int dx)
{
    const QPoint from(3, 20);
    const QPoint to = from + QPoint(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    QCoreApplication::processEvents();
}

} // namespace

// The pane's handle widens and narrows the pane; what stands right of it
// moves along with its layout kept, the pane taking only the dialog's
// spare width and never growing the dialog; the pane keeps its least
// width, and the dialog cannot then be made smaller than its controls need.
TEST(ResizingDialogTest, APaneSplitterWidensThePaneAndKeepsTheRestInItsLayout)
{
    AnchoredDialog dialog;
    dialog.SetControlAnchor(2000, ANCHOR_SIZE_Y);
    dialog.SetControlAnchor(2001, ANCHOR_SIZE_X | ANCHOR_SIZE_Y);
    dialog.SetControlAnchor(2002, ANCHOR_MOVE_Y);
    dialog.SetControlAnchor(2003, ANCHOR_MOVE_X);
    QWidget* pane = dialog.add(2000, {10, 10, 130, 250});
    QWidget* grid = dialog.add(2001, {150, 10, 170, 150});
    QWidget* fixed = dialog.add(2002, {150, 170, 150, 30});
    QWidget* button = dialog.add(2003, {330, 10, 60, 30});
    dialog.AddPaneSplitter(2000);
    dialog.open();
    QWidget* handle = dialog.GetDlgItem(CResizingDialog::kPaneSplitterId);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->x(), 141);

    const struct
    {
        const char* name;
        int drag;
        int pane;
        int dialogWidth;
        QRect grid;
        QRect fixed;
        QRect button;
        int sizedTo; // 0: left as it is
    } steps[] = {
        {"wider without spare width: nothing moves", 40, 130, 400, {150, 10, 170, 150}, {150, 170, 150, 30},
         {330, 10, 60, 30}, 0},
        {"narrower, down to the least", -100, 120, 400, {140, 10, 180, 150}, {140, 170, 150, 30}, {330, 10, 60, 30}, 0},
        {"wider, by the width it gave", 50, 130, 400, {150, 10, 170, 150}, {150, 170, 150, 30}, {330, 10, 60, 30}, 0},
        {"wider into spare width", 50, 180, 600, {200, 10, 320, 150}, {200, 170, 150, 30}, {530, 10, 60, 30}, 600},
    };
    for (const auto& step : steps) {
        if (step.sizedTo != 0)
            dialog.sizeTo(step.sizedTo, 300);
        dragHandle(handle, step.drag);
        EXPECT_EQ(pane->width(), step.pane) << step.name;
        EXPECT_EQ(dialog.width(), step.dialogWidth) << step.name;
        EXPECT_EQ(grid->geometry(), step.grid) << step.name;
        EXPECT_EQ(fixed->geometry(), step.fixed) << step.name;
        EXPECT_EQ(button->geometry(), step.button) << step.name;
        EXPECT_EQ(handle->x(), pane->geometry().right() + 2) << step.name;
    }
    // The pane took 50 pixels more than it was made with.
    dialog.sizeTo(400, 300);
    EXPECT_EQ(dialog.width(), 450);
    EXPECT_EQ(button->x(), 380);
}
