// The lines a cell draws along its own edges and the frame of a header
// cell. A cell's line replaces the grid's line on that edge: a null pen
// leaves the edge without any, so neighbouring cells run into each other.

#include "app/controls/CGridWnd.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

namespace {

const std::optional<CGridPen>& border(const CGridLook& look, CGridLook::Border edge)
{
    return look.borders[size_t(edge)];
}

void drawLine(QPainter* painter, const std::optional<CGridPen>& pen, const QPoint& from, const QPoint& to)
{
    if (!pen || pen->IsNull())
        return;
    // Square ends cover both end pixels: a flat end stops one short, and
    // the lines of cells one below (or beside) the other would not meet.
    painter->setPen(QPen(pen->colour, pen->width, pen->PenStyle(), Qt::SquareCap));
    painter->drawLine(from, to);
}

} // namespace

void CGridWnd::DrawCellEdges(QPainter* painter, const QRect& cell, const CGridLook& look, const QPalette& palette,
                             int grid)
{
    if (cell.isEmpty())
        return;
    const bool right = border(look, CGridLook::kBorderRight).has_value();
    const bool bottom = border(look, CGridLook::kBorderBottom).has_value();
    // The cell's own lines lie where the grid draws its lines.
    const QRect rect = cell.adjusted(0, 0, right ? grid : 0, bottom ? grid : 0);
    painter->save();
    if (look.frame == CGridLook::kFrameRaised) {
        // Lit from the top left.
        painter->setPen(palette.color(QPalette::Light));
        painter->drawLine(rect.topLeft(), rect.topRight());
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->setPen(palette.color(QPalette::Dark));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->drawLine(rect.topRight(), rect.bottomRight());
    }
    drawLine(painter, border(look, CGridLook::kBorderLeft), rect.topLeft(), rect.bottomLeft());
    drawLine(painter, border(look, CGridLook::kBorderTop), rect.topLeft(), rect.topRight());
    // A line in place of the grid's goes on, as the grid's does, through
    // the crossing with the grid's line across its end.
    drawLine(painter, border(look, CGridLook::kBorderRight), rect.topRight(),
             QPoint(rect.right(), cell.bottom() + grid));
    drawLine(painter, border(look, CGridLook::kBorderBottom), rect.bottomLeft(),
             QPoint(cell.right() + grid, rect.bottom()));
    painter->restore();
}

void CGridWnd::paintCellEdges(QPaintEvent* event)
{
    if (m_pModel->rowCount() == 0)
        return;
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    const int grid = showGrid() ? 1 : 0;
    const QList<int> frozenSections = FrozenSections();
    // The frozen cells are drawn over what scrolled beneath them.
    const int frozen = horizontalOffset() > 0 ? FrozenWidth() : 0;
    const QRect area = event->rect();
    const QRect frozenArea(0, 0, frozen, viewport()->height());
    const QRect scrolledArea(frozen, 0, viewport()->width() - frozen, viewport()->height());
    const auto [first, last] = visualRowsIn(area);
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex hover = hoveredIndex();
    for (int visual = first; visual <= last; ++visual) {
        const int row = rows->logicalIndex(visual);
        if (row < 0 || rows->isSectionHidden(row))
            continue;
        for (int column = 0; column < columns->count(); ++column) {
            if (columns->isSectionHidden(column))
                continue;
            const CGridLook& look = m_pModel->GetLook(ROWCOL(row) + 1, ROWCOL(column) + 1);
            if (!look.HasOwnEdges())
                continue;
            const bool isFrozen = frozenSections.contains(column);
            const int x = isFrozen && frozen > 0 ? columns->sectionPosition(column) : columns->sectionViewportPosition(column);
            const QRect cell(x, rows->sectionViewportPosition(row), columns->sectionSize(column) - grid,
                             rows->sectionSize(row) - grid);
            // The cell's own lines lie where the grid draws its lines.
            const bool right = border(look, CGridLook::kBorderRight).has_value();
            const bool bottom = border(look, CGridLook::kBorderBottom).has_value();
            const QRect edges = cell.adjusted(0, 0, right ? grid : 0, bottom ? grid : 0);
            const QRect shown = area & (frozen == 0 ? area : isFrozen ? frozenArea : scrolledArea);
            // The lines may reach the crossing of the grid's lines beyond the
            // cell's corner; what the cell paints stops short of it.
            const QRect lines = (right || bottom ? cell.adjusted(0, 0, grid, grid) : edges) & shown;
            const QRect clip = edges & shown;
            if (lines.isEmpty())
                continue;
            painter.save();
            const bool headerStyle = isHeaderStyleColumn(column);
            if ((right || bottom) && (grid > 0 || headerStyle) && !clip.isEmpty()) {
                // The cell goes on over the grid's line; a header cell's own
                // separator falls beyond it.
                const int beyond = headerStyle ? 3 : 0;
                QStyleOptionViewItem option = base;
                option.rect = cell.adjusted(0, 0, right ? grid + beyond : 0, bottom ? grid + beyond : 0);
                painter.setClipRect(clip);
                painter.fillRect(edges, viewport()->palette().brush(viewport()->backgroundRole()));
                paintCell(painter, option, m_pModel->index(row, column), visual, hover);
            }
            painter.setClipRect(lines);
            DrawCellEdges(&painter, cell, look, palette(), grid);
            painter.restore();
        }
    }
}
