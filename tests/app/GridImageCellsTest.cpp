// The themed check box and the two picture cells, drawn offscreen.

#include "app/controls/CGridWnd.h"
#include "app/controls/kestGCImage.h"
#include "app/controls/kestGCImageAndText.h"
#include "app/controls/kestGridCheckBox.h"
#include "platform/ui/CImageList.h"

#include <QPainter>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Default cell rectangle, 120 by 20. draw() sizes its image to the union of this and the rectangle
// it paints into, so even the one-pixel-high case yields a 120 by 20 image, and white counts
// compare against 120 * 20 = 2400.
const QRect kCell(0, 0, 120, 20);

// Each test gets a one-cell grid and a list of two solid 16-pixel images: red at index 0, blue at
// index 1.
class GridImageCellsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetColCount(1);
        grid.SetRowCount(1);
        // The 16-pixel size is what the counts of 16 * 16 = 256 coloured pixels below rest on.
        images.Create(16, 16, 0, 0, 0);
        // The order fixes the indexes: value "1" in an image cell picks blue, and
        // SetTextImage("Part", 0) picks red.
        for (QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
            QPixmap solid(16, 16);
            solid.fill(colour);
            images.Add(QIcon(solid));
        }
    }
    // The theme query is set through a static call and so outlives the fixture; clearing it keeps
    // one test's choice out of the next.
    void TearDown() override { kestGridCheckBox::SetThemeQuery({}); }

    // Replaces the whole style of cell (1,1) with value, item data, control id and a white
    // interior. The image cell reads its image list from the item data, so the tests pass that
    // list's address cast to an integer.
    void setCell(unsigned int controlId, const QString& value, quintptr itemData = 0)
    {
        CGridStyle style;
        style.value = value;
        style.itemData = itemData;
        style.look.controlId = controlId;
        style.look.interior = Qt::white;
        grid.SetStyleRange(CGridRange(1, 1), style);
    }
    // A picture-and-text cell showing the value, its look changed by edit.
    void setTextCell(const QString& value, const std::function<void(CGridLook&)>& edit)
    {
        // The style is set first and the edit applied after it, so the edit's changes are not
        // wiped by the fresh style.
        setCell(659, value);
        grid.Model()->ModifyLook(CGridRange(1, 1), edit);
    }
    // Paints cell (1,1) through the control registered for it onto a white ARGB32 image, as a view
    // would; extra is added to State_Enabled, as the hover test does with State_MouseOver.
    QImage draw(QStyle::State extra = {}, QRect rect = kCell)
    {
        QImage image(kCell.united(rect).size(), QImage::Format_ARGB32);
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
    // Counts exact colour matches. A null rectangle means the whole image; right() and bottom()
    // are inclusive, so QRect(0, 0, 19, 20) covers 380 pixels.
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
    // Value "1" picks index 1 of the list, so exactly one blue 16 by 16 square is expected at the
    // top left.
    setCell(658, "1", reinterpret_cast<quintptr>(&images));
    const QImage drawn = draw();
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(drawn.pixelColor(16, 16), QColor(Qt::blue));
    EXPECT_EQ(countColour(drawn, Qt::blue), 16 * 16);
    // 2400 - 256 = 2144 white pixels: besides the picture, nothing at all is drawn.
    EXPECT_EQ(countColour(drawn, Qt::white), kCell.width() * kCell.height() - 256) << "no text is drawn";

    struct Case
    {
        const char* name;
        QString value;
        quintptr list;
        QRect rect;
    };
    // Every case expects all 2400 pixels white: no value, no image list, or a cell only one pixel
    // high, shorter than the 16-pixel image, each leave the picture out entirely.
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
    // The text area starts at x = 19, after the 16-pixel icon and 3 more pixels, and takes the
    // rest of the 120: 101 wide.
    EXPECT_EQ(cell->GetCellRect(kCell, {}), QRect(19, 0, 101, 20));

    setCell(659, "Part");
    const QImage known = draw();
    // "Part" was bound to image 0 with SetTextImage, so the red square is drawn; "Unknown" has no
    // image, so none is.
    EXPECT_EQ(countColour(known, Qt::red), 256);
    EXPECT_EQ(known.pixelColor(1, 1), QColor(Qt::red));

    setCell(659, "Unknown");
    const QImage unknown = draw();
    EXPECT_EQ(countColour(unknown, Qt::red), 0);
    EXPECT_EQ(countColour(unknown, Qt::white, QRect(0, 0, 19, 20)), 19 * 20) << "the gap stays empty";
    EXPECT_LT(countColour(unknown, Qt::white, QRect(19, 0, 101, 20)), 101 * 20) << "the text is drawn";
}

TEST_F(GridImageCellsTest, BlackAndWhiteOutputDrawsTheTextBlackOnWhite)
{
    grid.RegisterControl(659, new kestGCImageAndText(&grid, &images));
    // Yellow background and red text, so both colours are checked and then found absent in
    // black-and-white output.
    setTextCell("Bracket", [](CGridLook& look) {
        look.interior = Qt::yellow;
        look.textColor = Qt::red;
    });
    const QImage coloured = draw();
    EXPECT_GT(countColour(coloured, Qt::yellow), 0);
    EXPECT_GT(countColour(coloured, Qt::red), 0);

    grid.SetBlackWhite(true);
    const QImage plain = draw();
    EXPECT_EQ(countColour(plain, Qt::yellow), 0);
    EXPECT_EQ(countColour(plain, Qt::red), 0);
    EXPECT_GT(countColour(plain, Qt::black), 0) << "the text is drawn";
    // Every pixel must be grey: each neighbouring pair of red, green and blue channels differs by
    // at most 8.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QColor c = plain.pixelColor(x, y);
            ASSERT_TRUE(std::abs(c.red() - c.green()) <= 8 && std::abs(c.green() - c.blue()) <= 8)
                << "a colour at " << x << "," << y;
        }
    grid.SetBlackWhite(false);
    // Switching back must give exactly the first picture, so black-and-white output leaves nothing
    // behind.
    EXPECT_EQ(draw(), coloured);
}

TEST_F(GridImageCellsTest, AFontWithAnOrientationTurnsTheText)
{
    grid.RegisterControl(659, new kestGCImageAndText(&grid, &images));
    // Room for the whole text level and upright; it starts heavy and ends light.
    const QRect cell(0, 0, 120, 200);
    const QRect text(19, 0, 101, 200);
    struct Ink
    {
        QRect box;
        QPointF centre;
    };
    // Finds the bounding box of all non-white pixels and their mean position. The W's carry more
    // ink than the dots, so the mean lies toward the start of the text.
    const auto inkOf = [&](const QImage& image) {
        Ink ink;
        qreal sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white)) {
                    ink.box |= QRect(x, y, 1, 1);
                    sx += x;
                    sy += y;
                    ++n;
                }
        // Guards the division; an empty box is caught by the assertion before the centre is used.
        if (n > 0)
            ink.centre = QPointF(sx / n, sy / n);
        return ink;
    };
    struct Case
    {
        const char* what;
        int tenths;
        bool upright;
        // Where the heavy beginning of the text lies from the centre of its ink box.
        int towardX;
        int towardY;
    };
    // Orientation is in tenths of a degree: 900 is a quarter turn. With y growing downward,
    // towardY +1 means the heavy start lies below the box centre, as for text reading upward. -900
    // is expected to match 2700, and 3600 to match 0.
    const Case cases[] = {
        {"level", 0, false, -1, 0},
        {"reading upward", 900, true, 0, +1},
        {"reading downward", 2700, true, 0, -1},
        {"upside down", 1800, false, +1, 0},
        {"a full turn is level", 3600, false, -1, 0},
        {"turned back by a quarter", -900, true, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setTextCell("WWW...", [&c](CGridLook& look) {
            look.fontOrientation = c.tenths;
            look.horizontal = Qt::AlignHCenter;
        });
        const QImage drawn = draw({}, cell);
        const Ink ink = inkOf(drawn);
        ASSERT_FALSE(ink.box.isEmpty());
        EXPECT_TRUE(text.contains(ink.box)) << "the text stays in its rectangle";
        EXPECT_EQ(ink.box.height() > ink.box.width(), c.upright);
        // The mean ink position relative to the box centre; multiplied by the expected sign it
        // must exceed one pixel.
        const QPointF from = ink.centre - QRectF(ink.box).center();
        if (c.towardX != 0) {
            EXPECT_GT(from.x() * c.towardX, 1.0);
        }
        if (c.towardY != 0) {
            EXPECT_GT(from.y() * c.towardY, 1.0);
        }
    }
}

// A text too long for its cell ends as the style's ellipsis attribute asks.
// What is drawn is compared with a plain cell showing the text that should
// stand, so the test finds which text that was.
TEST_F(GridImageCellsTest, TheEllipsisAttributeEndsATextTooLongForItsCell)
{
    grid.RegisterControl(659, new kestGCImageAndText(&grid, &images));
    const QString longText = "Bracket for the main frame of the left wing, drawn again";
    // The attribute is inserted only when one is given, so nullopt tests a look with no attribute
    // at all, apart from an explicit NoEllipsis.
    const auto drawWith = [&](const QString& value, bool wrap, std::optional<int> ellipsis) {
        setTextCell(value, [&](CGridLook& look) {
            look.wrapText = wrap;
            if (ellipsis)
                look.userAttributes.insert(kestGCImageAndText::kAttrEllipsis, *ellipsis);
        });
        return draw();
    };
    // The texts a plain cell draws exactly like the drawn one.
    const auto shownAs = [&](const QImage& drawn, bool wrap, const QStringList& candidates) {
        QStringList same;
        // Each candidate is redrawn with no attribute and the same wrapping; only pixel-for-pixel
        // equal images count, so a cut case must match some shortened text exactly.
        for (const QString& candidate : candidates)
            if (drawWith(candidate, wrap, std::nullopt) == drawn)
                same << candidate;
        return same;
    };
    // Candidates for dots: the whole text, then each prefix of 1 to size-1 characters, trimmed and
    // followed by U+2026.
    QStringList dotted{longText};
    QStringList pounds;
    for (qsizetype k = 1; k < longText.size(); ++k)
        dotted << longText.left(k).trimmed() + QChar(0x2026);
    for (int n = 1; n <= 40; ++n)
        pounds << QString(n, QLatin1Char('#'));

    struct Case
    {
        const char* what;
        QString value;
        bool wrap;
        std::optional<int> ellipsis;
        const QStringList* candidates;
        bool cut;
    };
    const Case cases[] = {
        {"without the attribute the text is cut at the edge", longText, false, std::nullopt, &dotted, false},
        {"no ellipsis asked", longText, false, kestGCImageAndText::NoEllipsis, &dotted, false},
        {"dots", longText, false, kestGCImageAndText::DotEllipsis, &dotted, true},
        {"dots after the lines that fit", longText, true, kestGCImageAndText::DotEllipsis, &dotted, true},
        {"number signs", longText, false, kestGCImageAndText::PoundEllipsis, &pounds, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage drawn = drawWith(c.value, c.wrap, c.ellipsis);
        const QStringList same = shownAs(drawn, c.wrap, *c.candidates);
        // A cut case must match some candidate other than the whole text; an uncut one must match
        // the whole text itself.
        if (c.cut) {
            EXPECT_FALSE(same.isEmpty());
            EXPECT_FALSE(same.contains(longText));
        } else {
            EXPECT_TRUE(same.contains(longText));
        }
    }
    // A text that fits is drawn as it is, whatever the attribute.
    for (int ellipsis : {kestGCImageAndText::DotEllipsis, kestGCImageAndText::PoundEllipsis})
        EXPECT_EQ(drawWith("Bracket", false, ellipsis), drawWith("Bracket", false, std::nullopt)) << ellipsis;
}

TEST_F(GridImageCellsTest, StripIndexFollowsTheStateBits)
{
    // Expected strip image for each state value, e.g. 0x8 gives 0 and 0xA gives 2; 0x0 and 0x2
    // both give 4.
    const std::pair<unsigned int, int> cases[] = {
        {0x0, 4}, {0x2, 4}, {0x4, 1}, {0x6, 3}, {0x8, 0}, {0xA, 2}, {0xC, 1}, {0xE, 3},
    };
    for (auto [state, index] : cases)
        EXPECT_EQ(kestGridCheckBox::StripImageIndex(state), index) << state;
}

TEST_F(GridImageCellsTest, UnthemedBoxIsCopiedFromTheStrip)
{
    // A query answering false sends drawing down the unthemed path, which copies from the image
    // strip.
    kestGridCheckBox::SetThemeQuery([] { return false; });
    auto* box = new kestGridCheckBox(&grid, false, 0, 0);
    grid.RegisterControl(650, box);
    setCell(650, "1");
    const QImage drawn = draw();
    const QRect square = box->ComputeCheckBoxRect(kCell);
    const QPixmap strip = box->Strip(false);
    const int side = strip.height();
    // Frames in the strip are squares as wide as the strip is high, frame k at x = k * side; value
    // "1" is expected as frame 3. Converting to ARGB32 gives it the same format as draw()'s image
    // for the comparison.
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
    // MouseMoveOver reports false, and under both theme answers a hovered draw must equal a plain
    // one.
    EXPECT_FALSE(box->MouseMoveOver(1, 1));
    for (bool themed : {true, false}) {
        kestGridCheckBox::SetThemeQuery([themed] { return themed; });
        EXPECT_EQ(draw(QStyle::State_MouseOver), draw()) << themed;
    }
}

} // namespace
