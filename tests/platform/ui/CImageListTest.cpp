// The image list stand-in: strips cut into images, the mask colour made
// transparent, empty slots, replacement and overlay slots.
#include "platform/ui/CImageList.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Three 16-pixel images side by side on the mask colour, each with a
// coloured square in its middle; a last part narrower than an image.
QPixmap strip()
{
    QImage image(16 * 3 + 5, 16, QImage::Format_RGB32);
    image.fill(QColor(128, 0, 128));
    QPainter painter(&image);
    for (int i = 0; i < 3; ++i)
        painter.fillRect(16 * i + 4, 4, 8, 8, QColor(20 + 80 * i, 200, 40));
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

TEST(CImageList, StripsBecomeImagesWithTheMaskColourTransparent)
{
    CImageList list;
    EXPECT_EQ(list.Add(strip(), QColor(128, 0, 128)), -1); // not created yet
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0));
    EXPECT_EQ(list.Add(strip(), QColor(128, 0, 128)), 0);
    ASSERT_EQ(list.GetImageCount(), 3);
    const QImage second = list.GetImage(1).toImage();
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);
    EXPECT_EQ(QColor(second.pixel(8, 8)), QColor(100, 200, 40));
    EXPECT_EQ(qAlpha(second.pixel(8, 8)), 255);
    // Without a mask colour nothing becomes transparent.
    EXPECT_EQ(list.Add(strip()), 3);
    EXPECT_EQ(qAlpha(list.GetImage(3).toImage().pixel(0, 0)), 255);
}

TEST(CImageList, EmptySlotsAreFilledByReplaceAndOverlaysNameImages)
{
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0));
    list.Add(strip(), QColor(128, 0, 128));
    ASSERT_TRUE(list.SetImageCount(3 + 4));
    EXPECT_TRUE(list.ExtractIcon(5).isNull());
    QPixmap big(32, 32);
    big.fill(Qt::red);
    EXPECT_TRUE(list.Replace(5, QIcon(big)));
    EXPECT_EQ(list.GetImage(5).size(), QSize(16, 16));
    EXPECT_FALSE(list.Replace(7, QIcon(big)));
    EXPECT_FALSE(list.Replace(4, QIcon()));

    EXPECT_EQ(list.GetOverlayImage(1), -1);
    EXPECT_TRUE(list.SetOverlayImage(2, 1));
    EXPECT_EQ(list.GetOverlayImage(1), 2);
    EXPECT_FALSE(list.SetOverlayImage(2, 16));
    EXPECT_FALSE(list.SetOverlayImage(9, 2));

    list.DeleteImageList();
    EXPECT_FALSE(list.IsCreated());
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_EQ(list.GetOverlayImage(1), -1);
}
