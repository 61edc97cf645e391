// The grid base window's frozen columns: they stay at the left edge while
// the others scroll sideways, and clicks, keys, selection, editing and the
// header treat them as the cells and sections drawn there.

#include "AppFixture.h"
#include "Screenshot.h"

#include "app/controls/CGridControl.h"
#include "app/controls/CGridWnd.h"
#include "platform/ui/CMenu.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

class GridFrozenColumnsTest : public AppTest
{
protected:
    static constexpr ROWCOL kCols = 8;
    static constexpr ROWCOL kRows = 40;
    static constexpr int kWidth = 110;

    void SetUp() override
    {
        AppTest::SetUp();
        grid.resize(500, 260);
        grid.SetColCount(kCols);
        grid.SetRowCount(kRows);
        for (ROWCOL col = 1; col <= kCols; ++col) {
            grid.SetColumnHeader(col, QStringLiteral("C%1").arg(col), true);
            grid.setColumnWidth(int(col) - 1, kWidth);
        }
        for (ROWCOL row = 1; row <= kRows; ++row)
            for (ROWCOL col = 1; col <= kCols; ++col)
                grid.SetValueRange(CGridRange(row, col), QStringLiteral("r%1c%2").arg(row).arg(col));
        grid.SetFrozenCols(2, 1);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    QModelIndex cell(ROWCOL row, ROWCOL col) const { return grid.Model()->IndexOf(row, col); }
    QPoint centre(ROWCOL row, ROWCOL col) const { return grid.visualRect(cell(row, col)).center(); }
    void scrollFarRight()
    {
        QScrollBar* bar = grid.horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the columns must not fit, or nothing scrolls";
        bar->setValue(bar->maximum());
    }
    // The frozen cells as drawn, short of the edge line that shows once
    // the others scroll beneath them.
    QImage frozenStrip() const
    {
        return grid.viewport()->grab(QRect(0, 0, 2 * kWidth - 2, grid.viewport()->height())).toImage();
    }
    ROWCOL currentCol() const
    {
        ROWCOL row = 0, col = 0;
        grid.GetCurrentCell(row, col);
        return col;
    }
    ROWCOL currentRow() const
    {
        ROWCOL row = 0, col = 0;
        grid.GetCurrentCell(row, col);
        return row;
    }

    CGridWnd grid;
};

TEST_F(GridFrozenColumnsTest, TheFrozenColumnsStayInPlaceWithTheirRowsWhenTheOthersScroll)
{
    EXPECT_EQ(grid.FrozenSections(), (QList<int>{0, 1}));
    EXPECT_EQ(grid.FrozenWidth(), 2 * kWidth);
    grid.verticalScrollBar()->setValue(7);
    const QImage before = frozenStrip();
    scrollFarRight();
    EXPECT_EQ(grid.visualRect(cell(9, 1)).left(), 0);
    EXPECT_EQ(grid.visualRect(cell(9, 2)).left(), kWidth);
    EXPECT_TRUE(frozenStrip() == before) << "the frozen cells still show the same rows' values";
    // The last column comes wholly clear of them, and the others pass beneath.
    const QRect last = grid.visualRect(cell(9, kCols));
    EXPECT_LE(last.right(), grid.viewport()->width());
    EXPECT_GE(last.left(), grid.FrozenWidth());
    EXPECT_EQ(grid.indexAt(QPoint(kWidth + 5, 3)), cell(8, 2));
    EXPECT_GE(CGridModel::ColOf(grid.indexAt(QPoint(2 * kWidth + 5, 3))), 3u);
    SaveScreenshot(&grid, QStringLiteral("grid_frozen_columns_scrolled"));

    // A grid too narrow for anything beside them scrolls them with the rest.
    grid.resize(2 * kWidth, 260);
    EXPECT_EQ(grid.FrozenWidth(), 0);
    EXPECT_TRUE(grid.FrozenSections().size() == 2);
}

TEST_F(GridFrozenColumnsTest, AClickOrAKeyInTheFrozenColumnsActsOnTheRightRow)
{
    grid.setFocus();
    // Where the cells are drawn before anything scrolls, and so afterwards.
    const QPoint frozenCell = centre(5, 2);
    scrollFarRight();
    const int across = grid.horizontalScrollBar()->value();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, frozenCell);
    EXPECT_EQ(currentRow(), 5u);
    EXPECT_EQ(currentCol(), 2u);
    EXPECT_TRUE(grid.selectionModel()->isSelected(cell(5, 2)));
    EXPECT_EQ(grid.horizontalScrollBar()->value(), across) << "a frozen cell needs no scrolling";

    const struct
    {
        Qt::Key key;
        ROWCOL row;
        ROWCOL col;
    } moves[] = {
        {Qt::Key_Down, 6, 2}, {Qt::Key_Right, 6, 3},   {Qt::Key_Left, 6, 2},
        {Qt::Key_Left, 6, 1}, {Qt::Key_End, 6, kCols}, {Qt::Key_Home, 6, 1},
    };
    for (const auto& move : moves) {
        QTest::keyClick(&grid, move.key);
        EXPECT_EQ(currentRow(), move.row) << move.key;
        EXPECT_EQ(currentCol(), move.col) << move.key;
        const QRect shown = grid.visualRect(cell(move.row, move.col));
        EXPECT_TRUE(grid.viewport()->rect().contains(shown.center())) << move.key;
        if (move.col > 2) {
            EXPECT_GE(shown.left(), grid.FrozenWidth()) << "clear of the frozen cells: " << move.key;
        }
    }

    // A selection stretched from a frozen cell to a scrolled one takes
    // everything between.
    scrollFarRight();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, frozenCell - QPoint(0, 2 * grid.rowHeight(0)));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(5, kCols));
    for (ROWCOL col : {2u, 4u, kCols})
        EXPECT_TRUE(grid.selectionModel()->isSelected(cell(4, col))) << col;
    EXPECT_FALSE(grid.selectionModel()->isSelected(cell(4, 1)));
}

TEST_F(GridFrozenColumnsTest, AFrozenCellIsEditedWhereItIsDrawn)
{
    grid.setFocus();
    scrollFarRight();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(3, 2));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, centre(3, 2));
    auto* edit = qobject_cast<QLineEdit*>(grid.GetControl(3, 2)->ActiveEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(
        QRect(0, 0, grid.FrozenWidth(), grid.viewport()->height()).contains(edit->geometry().center()));
    // Scrolling meanwhile leaves the editor over its cell.
    grid.horizontalScrollBar()->setValue(0);
    scrollFarRight();
    EXPECT_EQ(edit->geometry().center(), grid.visualRect(cell(3, 2)).center());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("bolt"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.GetControl(3, 2)->ActiveEditor() == nullptr; }, 30000));
    EXPECT_EQ(grid.GetValueRowCol(3, 2), "bolt");
    EXPECT_EQ(grid.GetValueRowCol(3, 4), "r3c4");

    // Typing into a current cell scrolled beneath them brings it out first.
    grid.SetCurrentCell(3, 4);
    scrollFarRight();
    ASSERT_LT(grid.visualRect(cell(3, 4)).left(), grid.FrozenWidth());
    QTest::keyClick(&grid, Qt::Key_N);
    QWidget* editor = grid.GetControl(3, 4)->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(grid.visualRect(cell(3, 4)).left(), grid.FrozenWidth());
    EXPECT_EQ(editor->geometry().left(), grid.visualRect(cell(3, 4)).left());
    EXPECT_TRUE(editor->mask().isEmpty()) << "nothing of it hidden";
}

TEST_F(GridFrozenColumnsTest, AnEditorSlidWhollyBeneathTheFrozenCellsNeitherShowsNorTakesTheirClicks)
{
    // Column 5 passes wholly beneath the frozen ones on the way to the far right.
    const ROWCOL col = 5;
    grid.setFocus();
    grid.SetCurrentCell(3, col);
    scrollFarRight();
    const QRect beneath = grid.visualRect(cell(3, col));
    ASSERT_GE(beneath.left(), 0);
    ASSERT_LT(beneath.right(), grid.FrozenWidth());
    const QImage untouched = frozenStrip();

    grid.horizontalScrollBar()->setValue(0);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(grid.GetControl(3, col)->ActiveEditor());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("typed here"));
    scrollFarRight();
    EXPECT_TRUE(frozenStrip() == untouched) << "nothing of the editor over the frozen cells";
    SaveScreenshot(&grid, QStringLiteral("grid_frozen_columns_editor_beneath"));

    // Still open with what is typed, and back over its cell once clear.
    grid.horizontalScrollBar()->setValue(0);
    ASSERT_EQ(grid.GetControl(3, col)->ActiveEditor(), edit);
    EXPECT_EQ(edit->geometry().topLeft(), grid.visualRect(cell(3, col)).topLeft());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(grid.GetCellText(3, col), "typed here");

    // A click on the frozen cell drawn over the editor's place, sent to the
    // window as the screen sends it, is the grid's; the edit goes to its
    // own row.
    scrollFarRight();
    ASSERT_EQ(grid.indexAt(beneath.center()), cell(3, 1));
    QTest::mouseClick(grid.windowHandle(), Qt::LeftButton, {},
                      grid.viewport()->mapTo(&grid, beneath.center()));
    EXPECT_EQ(currentRow(), 3u);
    EXPECT_EQ(currentCol(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.GetControl(3, col)->ActiveEditor() == nullptr; }, 10000));
    EXPECT_EQ(grid.GetValueRowCol(3, col), "typed here");
    EXPECT_EQ(grid.GetValueRowCol(3, 1), "r3c1");
}

TEST_F(GridFrozenColumnsTest, TheFrozenHeaderSectionsAnswerForTheirPlace)
{
    app.HeaderMenu().LoadMenu(111);
    grid.m_nFixedColumnCount = 1;
    QList<bool> hideOffered;
    grid.SetMenuTracker([&](CMenu& menu, const QPoint&) {
        hideOffered.append(menu.FindCommand(40051) && menu.FindCommand(40051)->isEnabled());
        return 0u;
    });
    scrollFarRight();
    QHeaderView* header = grid.horizontalHeader();
    const QPoint first(kWidth / 2, header->height() / 2);
    const QPoint second(kWidth + kWidth / 2, header->height() / 2);
    EXPECT_EQ(grid.HeaderColumnAt(first), 1u);
    EXPECT_EQ(grid.HeaderColumnAt(second), 2u);
    EXPECT_EQ(grid.HeaderSectionPosition(2), kWidth);
    ROWCOL row = 9, col = 9;
    ASSERT_TRUE(grid.HitTest(header->mapTo(&grid, second), row, col));
    EXPECT_EQ(row, 0u);
    EXPECT_EQ(col, 2u);

    // The header menu, and its hide command, go by the section clicked.
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, first);
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, second);
    EXPECT_EQ(hideOffered, (QList<bool>{false, true}));

    // Double clicks (which sort) and widths go to the frozen section too.
    QSignalSpy doubleClicked(header, &QHeaderView::sectionDoubleClicked);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, second);
    ASSERT_EQ(doubleClicked.size(), 1);
    EXPECT_EQ(doubleClicked.front().front().toInt(), 1);
    const QPoint edge(2 * kWidth - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QMouseEvent drag(QEvent::MouseMove, edge - QPoint(30, 0),
                     header->viewport()->mapToGlobal(edge - QPoint(30, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &drag);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge - QPoint(30, 0));
    EXPECT_EQ(grid.columnWidth(1), kWidth - 30);
    EXPECT_EQ(grid.columnWidth(2), kWidth);
}

TEST_F(GridFrozenColumnsTest, TheFirstShownColumnsAreFrozenWhateverWasHiddenOrMoved)
{
    grid.HideCols(1, 1);
    EXPECT_EQ(grid.FrozenSections(), (QList<int>{1, 2}));
    grid.HideCols(1, 1, false);
    ASSERT_TRUE(grid.MoveCols(6, 6, 1));
    EXPECT_EQ(grid.FrozenSections(), (QList<int>{0, 1}));
    EXPECT_EQ(grid.GetCellItemData(0, 1), 6u) << "the moved column is the first frozen one";
    grid.SetLayoutId(139);
    grid.ApplyColumnLayout(QStringLiteral("\t8\t7"), {QStringLiteral("8")});
    EXPECT_EQ(grid.FrozenSections(), (QList<int>{1, 2}));
    EXPECT_EQ(grid.GetCellItemData(0, 2), 7u);
    scrollFarRight();
    EXPECT_EQ(grid.visualRect(cell(1, 2)).left(), 0) << "the first shown column stands at the edge";
}

TEST_F(GridFrozenColumnsTest, HeaderColumnsAreDrawnAsHeaders)
{
    scrollFarRight();
    const QImage shown = grid.viewport()->grab().toImage();
    // Right of each cell's short text, where only its background shows.
    auto background = [&](ROWCOL col) {
        const QRect rect = grid.visualRect(cell(2, col));
        return shown.pixelColor(rect.right() - 6, rect.center().y());
    };
    EXPECT_NE(background(1), background(2)) << "the first frozen column is a header column";
    EXPECT_EQ(background(2), background(5)) << "the second is a plain one";
}

} // namespace
