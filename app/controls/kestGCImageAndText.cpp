#include "app/controls/kestGCImageAndText.h"

#include "platform/ui/CImageList.h"

#include <QPainter>

kestGCImageAndText::kestGCImageAndText(CGridWnd* grid, const CImageList* imageList, unsigned int controlId)
    : CGridStaticControl(grid, controlId), m_pImageList(imageList)
{
}

QRect kestGCImageAndText::GetCellRect(const QRect& cell, const QModelIndex&) const
{
    return cell.adjusted(m_nIconWidth + 3, 0, 0, 0);
}

void kestGCImageAndText::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    drawBackground(painter, option, index);
    const QRect cell = option.rect;
    if (cell.width() <= 1 || cell.height() <= 1)
        return;
    const QString value = index.data(Qt::EditRole).toString();
    if (value.isEmpty())
        return;
    if (m_pImageList && m_map.contains(value)) {
        const QIcon icon = m_pImageList->ExtractIcon(m_map.value(value));
        if (!icon.isNull())
            icon.paint(painter, QRect(cell.left() + 1, cell.top() + 1, 16, 16));
    }
    painter->save();
    if (lookOf(index).userAttributes.value(kAttrRightToLeft).toInt() != 0)
        painter->setLayoutDirection(Qt::RightToLeft);
    drawText(painter, option, index, GetCellRect(cell, index));
    painter->restore();
}
