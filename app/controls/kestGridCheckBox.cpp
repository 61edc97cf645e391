/*
 * Draws check-box cells: while the application is themed and the cell has a window, the base
 * control draws the box; otherwise a picture is cut from a strip loaded from the named bitmap, or
 * drawn here when none loads. The theme test can be replaced for the whole process, and the hover
 * state is removed, so the box never changes under the mouse.
 */
#include "app/controls/kestGridCheckBox.h"

#include <QPainter>
#include <qdrawutil.h>

namespace {

// One query is shared by every check-box cell; an empty query counts as themed.
kestGridCheckBox::ThemeQuery& themeQuery()
{
    static kestGridCheckBox::ThemeQuery query;
    return query;
}

constexpr int kStripSide = 13;
constexpr int kStripImages = 6;

// The strip the cells fall back on when no bitmap of the resource sets is
// named: unchecked and checked boxes, grey and white, then the inactive pair.
QPixmap drawnStrip()
{
    QPixmap strip(kStripSide * kStripImages, kStripSide);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int i = 0; i < kStripImages; ++i) {
        const QRect box(i * kStripSide, 0, kStripSide, kStripSide);
        // Pictures 1 and 3 are white and the rest grey; 4 and 5 get a grey outline, and 2, 3 and 5
        // get a tick.
        const bool white = i == 1 || i == 3;
        painter.fillRect(box.adjusted(1, 1, -1, -1), white ? Qt::white : QColor(0xD4, 0xD0, 0xC8));
        painter.setPen(i >= 4 ? QColor(0x80, 0x80, 0x80) : Qt::black);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        if (i == 2 || i == 3 || i == 5) {
            const QPoint a = box.topLeft();
            painter.drawPolyline(QPolygon({a + QPoint(3, 6), a + QPoint(5, 9), a + QPoint(10, 3)}));
        }
    }
    return strip;
}

} // namespace

kestGridCheckBox::kestGridCheckBox(CGridWnd* grid, bool draw3d, unsigned int bitmapId, unsigned int printBitmapId,
                                   unsigned int controlId)
    : CGridCheckBoxControl(grid, draw3d, bitmapId, printBitmapId, controlId)
{
}

void kestGridCheckBox::SetThemeQuery(ThemeQuery query)
{
    themeQuery() = std::move(query);
}

bool kestGridCheckBox::IsAppThemed()
{
    return themeQuery() ? themeQuery()() : true;
}

int kestGridCheckBox::StripImageIndex(unsigned int state)
{
    // Bit 0x2 picks the ticked pair and 0x4 the white picture of a pair; with neither 0x4 nor 0x8
    // set, picture 4 is used whatever else is set. State 0x6 gives 2 + 1 = 3; state 0x2 gives 4.
    int index = (state & 0x2) ? 2 : 0;
    if (state & 0x4)
        index += 1;
    if (!(state & 0x4) && !(state & 0x8))
        index = 4;
    return index;
}

QPixmap kestGridCheckBox::Strip(bool printing) const
{
    // Each strip is loaded on first use and kept in its mutable member; the print strip falls back
    // to the screen bitmap id when no print id is given.
    QPixmap& strip = printing ? m_printStrip : m_strip;
    if (strip.isNull()) {
        strip = LoadBitmap(printing && m_nPrintBitmapId ? m_nPrintBitmapId : m_nBitmapId);
        if (strip.isNull())
            strip = drawnStrip();
    }
    return strip;
}

bool kestGridCheckBox::MouseMoveOver(ROWCOL, ROWCOL) const
{
    return false;
}

void kestGridCheckBox::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem still = option;
    still.state &= ~QStyle::State_MouseOver;
    CGridCheckBoxControl::Draw(painter, still, index);
}

void kestGridCheckBox::DrawCheckBox(QPainter* painter, const QRect& rect, unsigned int state,
                                    const QStyleOptionViewItem& option) const
{
    if (IsAppThemed() && option.widget && option.widget->window()) {
        CGridCheckBoxControl::DrawCheckBox(painter, rect, state, option);
        return;
    }
    const bool printing = painter->device() && painter->device()->devType() == QInternal::Printer;
    const QPixmap strip = Strip(printing);
    const int side = strip.height();
    if (side <= 0)
        return;
    const int image = StripImageIndex(state);
    const QRect source(image * side, 0, side, side);
    // The target is never larger than one picture of the strip, so a smaller cell gets the picture
    // scaled down to fit.
    const QRect target(rect.topLeft(), QSize(std::min(rect.width(), side), std::min(rect.height(), side)));
    painter->drawPixmap(target, strip, source);
    if (m_bDraw3d && !printing)
        qDrawShadePanel(painter, target, option.palette, true, 1);
}
