// The themed check box and the two picture cells, drawn offscreen.

#include "app/controls/CGridWnd.h"
#include "app/controls/kestGCImage.h"
#include "app/controls/kestGCImageAndText.h"
#include "app/controls/kestGridCheckBox.h"
#include "platform/ui/CImageList.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QRect kCell(0, 0, 120, 20);

class GridImageCellsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetColCount(1);
        grid.SetRowCount(1);
        images.Create(16, 16, 0, 0, 0);
        for (QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
            QPixmap solid(16, 16);
            solid.fill(colour);
            images.Add(QIcon(solid));
        }
    }
    void TearDown() override { kestGridCheckBox::SetThemeQuery({}); }

    void setCell(unsigned int controlId, const QString& value, quintptr itemData = 0)
    {
        CGridStyle style;
        style.value = value;
        style.itemData = itemData;
        style.look.controlId = controlId;
        style.look.interior = Qt::white;
        grid.SetStyleRange(CGridRange(1, 1), style);
    }
    QImage draw(QStyle::State extra = {}, QRect rect = kCell)
    {
        QImage image(kCell.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = rect;
        option.widget = &grid;
        option.palette = grid.palette();
        option.state = QStyle::State_Enabled | extra;
        grid.GetControl(1, 1)->paint(&painter, option, grid.Model()->IndexOf(1, 1));
        return image;
    }
    static int countColour(const QImage& image, QColor colour, QRect within = QRect())
    {
        const QRect area = within.isNull() ? image.rect() : within;
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    }

    CGridWnd grid;
    CImageList images;
};

TEST_F(GridImageCellsTest, ImageCellDrawsTheIndexedPictureOnly)
{
    grid.RegisterControl(658, new kestGCImage(&grid));
    setCell(658, "1", reinterpret_cast<quintptr>(&images));
    const QImage drawn = draw();
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(drawn.pixelColor(16, 16), QColor(Qt::blue));
    EXPECT_EQ(countColour(drawn, Qt::blue), 16 * 16);
    EXPECT_EQ(countColour(drawn, Qt::white), kCell.width() * kCell.height() - 256) << "no text is drawn";

    struct Case
    {
        const char* name;
        QString value;
        quintptr list;
        QRect rect;
    };
    const Case bare[] = {
        {"empty value", QString(), reinterpret_cast<quintptr>(&images), kCell},
        {"no image list", "1", 0, kCell},
        {"a cell one pixel high", "1", reinterpret_cast<quintptr>(&images), QRect(0, 0, 120, 1)},
    };
    for (const Case& c : bare) {
        SCOPED_TRACE(c.name);
        setCell(658, c.value, c.list);
        const QImage only = draw({}, c.rect);
        EXPECT_EQ(countColour(only, Qt::white), kCell.width() * kCell.height());
    }
}

TEST_F(GridImageCellsTest, ImageAndTextCellPutsTheTextAfterTheIconGap)
{
    auto* cell = new kestGCImageAndText(&grid, &images);
    cell->SetTextImage("Part", 0);
    grid.RegisterControl(659, cell);
    EXPECT_EQ(cell->GetCellRect(kCell, {}), QRect(19, 0, 101, 20));

    setCell(659, "Part");
    const QImage known = draw();
    EXPECT_EQ(countColour(known, Qt::red), 256);
    EXPECT_EQ(known.pixelColor(1, 1), QColor(Qt::red));

    setCell(659, "Unknown");
    const QImage unknown = draw();
    EXPECT_EQ(countColour(unknown, Qt::red), 0);
    EXPECT_EQ(countColour(unknown, Qt::white, QRect(0, 0, 19, 20)), 19 * 20) << "the gap stays empty";
    EXPECT_LT(countColour(unknown, Qt::white, QRect(19, 0, 101, 20)), 101 * 20) << "the text is drawn";
}

TEST_F(GridImageCellsTest, StripIndexFollowsTheStateBits)
{
    const std::pair<unsigned int, int> cases[] = {
        {0x0, 4}, {0x2, 4}, {0x4, 1}, {0x6, 3}, {0x8, 0}, {0xA, 2}, {0xC, 1}, {0xE, 3},
    };
    for (auto [state, index] : cases)
        EXPECT_EQ(kestGridCheckBox::StripImageIndex(state), index) << state;
}

TEST_F(GridImageCellsTest, UnthemedBoxIsCopiedFromTheStrip)
{
    kestGridCheckBox::SetThemeQuery([] { return false; });
    auto* box = new kestGridCheckBox(&grid, false, 0, 0);
    grid.RegisterControl(650, box);
    setCell(650, "1");
    const QImage drawn = draw();
    const QRect square = box->ComputeCheckBoxRect(kCell);
    const QPixmap strip = box->Strip(false);
    const int side = strip.height();
    const QImage expected = strip.copy(3 * side, 0, side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(drawn.copy(QRect(square.topLeft(), QSize(side, side))), expected);

    setCell(650, "0");
    EXPECT_NE(draw(), drawn);
}

TEST_F(GridImageCellsTest, HoverChangesNothing)
{
    auto* box = new kestGridCheckBox(&grid, true, 0, 0);
    grid.RegisterControl(650, box);
    setCell(650, "1");
    EXPECT_FALSE(box->MouseMoveOver(1, 1));
    for (bool themed : {true, false}) {
        kestGridCheckBox::SetThemeQuery([themed] { return themed; });
        EXPECT_EQ(draw(QStyle::State_MouseOver), draw()) << themed;
    }
}

} // namespace
