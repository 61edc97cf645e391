/*
 * Draws an image-list cell: after the background, the cell's text is read as a picture index into
 * the image list held in the cell's item data, and that picture is painted at 16 x 16 inside a
 * one-pixel margin.
 */
#include "app/controls/kestGCImage.h"

#include "app/controls/CGridWnd.h"
#include "platform/ui/CImageList.h"

#include <QPainter>

kestGCImage::kestGCImage(CGridWnd* grid, unsigned int controlId) : CGridStaticControl(grid, controlId) {}

void kestGCImage::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    drawBackground(painter, option, index);
    const QRect cell = option.rect;
    // A cell one pixel wide or high gets only its background.
    if (cell.width() <= 1 || cell.height() <= 1)
        return;
    const QString value = index.data(Qt::EditRole).toString();
    const auto* images = reinterpret_cast<const CImageList*>(
        Grid()->Model()->GetItemData(CGridModel::RowOf(index), CGridModel::ColOf(index)));
    if (value.isEmpty() || !images)
        return;
    const QIcon icon = images->ExtractIcon(value.toInt());
    if (!icon.isNull())
        icon.paint(painter, QRect(cell.left() + 1, cell.top() + 1, 16, 16));
}
