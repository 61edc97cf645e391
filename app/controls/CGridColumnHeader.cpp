/*
 * Draws and routes input for a horizontal header whose frozen sections, those CGridWnd lists in
 * FrozenSections within FrozenWidth pixels, stay pinned at the left while the rest scroll by
 * offset(). When painting, QHeaderView first draws the scrolled layout, and the frozen sections
 * are then repainted at their unscrolled positions over it. Mouse events over the frozen strip are
 * copied with their x shifted left by offset() before they reach QHeaderView, so it acts on the
 * frozen section; a drag keeps the strip decision made at its press. Dragging a frozen section's
 * edge is handled here directly, tracked in m_nResizing from press to release.
 */
#include "app/controls/CGridColumnHeader.h"

#include "app/controls/CGridWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cstdlib>

CGridColumnHeader::CGridColumnHeader(CGridWnd* grid) : QHeaderView(Qt::Horizontal, grid), m_pGrid(grid)
{
    // Clickable and highlighting, as the table's own header is.
    setSectionsClickable(true);
    setHighlightSections(true);
}

bool CGridColumnHeader::overFrozen(const QPoint& point) const
{
    // A point can lie over the frozen strip only while the header is scrolled (offset above 0);
    // unscrolled, the frozen sections sit where QHeaderView already puts them.
    return offset() > 0 && point.x() >= 0 && point.x() < m_pGrid->FrozenWidth();
}

int CGridColumnHeader::SectionAt(const QPoint& point) const
{
    // logicalIndexAt adds offset() back, so over the strip it sees the point's own x as a content
    // position: with offset 100 and x 30 it receives -70 and finds the section at content position
    // 30.
    return logicalIndexAt(overFrozen(point) ? point.x() - offset() : point.x());
}

int CGridColumnHeader::SectionViewportPosition(int logical) const
{
    const int position = sectionViewportPosition(logical);
    // For a frozen section, sectionViewportPosition subtracts the scroll; adding offset() back
    // gives where it is drawn, so a frozen section at position 0 with offset 100 reports 0, not
    // -100.
    if (logical >= 0 && m_pGrid->FrozenWidth() > 0 && m_pGrid->FrozenSections().contains(logical))
        return position + offset();
    return position;
}

void CGridColumnHeader::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    const int frozen = m_pGrid->FrozenWidth();
    // With nothing frozen or nothing scrolled, the base painting is already right.
    if (frozen == 0 || offset() == 0)
        return;
    QPainter painter(viewport());
    // Painting is clipped to the strip and to the damaged area, so the frozen sections cover what
    // scrolled beneath them and nothing beyond the strip.
    painter.setClipRect(QRect(0, 0, frozen, viewport()->height()) & event->rect());
    for (const int logical : m_pGrid->FrozenSections()) {
        // sectionPosition is the unscrolled content position, which over the strip equals the
        // viewport position.
        const QRect rect(sectionPosition(logical), 0, sectionSize(logical), viewport()->height());
        painter.save();
        paintSection(&painter, rect, logical);
        painter.restore();
    }
}

template <class Handler> void CGridColumnHeader::forward(QMouseEvent* event, bool frozen, Handler handler)
{
    if (!frozen) {
        handler(event);
        return;
    }
    // The copy moves the position left by offset() and keeps every other field, so QHeaderView
    // sees the hit at the section's scrolled-away place; acceptance is copied in and back so the
    // caller sees the handler's verdict.
    QMouseEvent moved(event->type(), event->position() - QPointF(offset(), 0), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                      event->pointingDevice());
    moved.setAccepted(event->isAccepted());
    handler(&moved);
    event->setAccepted(moved.isAccepted());
}

int CGridColumnHeader::frozenEdgeAt(const QPoint& point) const
{
    // Checking 2 pixels to the left as well lets a grip just right of the strip's boundary count.
    if (!overFrozen(point) && !overFrozen(point - QPoint(2, 0)))
        return -1;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    for (const int logical : m_pGrid->FrozenSections()) {
        const int edge = sectionPosition(logical) + sectionSize(logical);
        // Within the frozen strip, viewport and content x agree, so the edge is compared directly;
        // only Interactive sections can be dragged.
        if (std::abs(point.x() - edge) <= grip && sectionResizeMode(logical) == QHeaderView::Interactive)
            return logical;
    }
    return -1;
}

int CGridColumnHeader::ResizeEdgeAt(const QPoint& point) const
{
    const int frozen = frozenEdgeAt(point);
    // Over the strip only frozen edges count, which hides the edges of the sections scrolled
    // beneath it.
    if (frozen >= 0 || overFrozen(point))
        return frozen;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int at = logicalIndexAt(point.x());
    if (at < 0)
        return -1;
    int edgeOf = -1;
    // Near the right edge of the section under the point, that section is the one resized; near
    // its left edge, the nearest visible section before it in visual order is.
    if (std::abs(sectionViewportPosition(at) + sectionSize(at) - point.x()) <= grip) {
        edgeOf = at;
    } else if (point.x() - sectionViewportPosition(at) <= grip) {
        // The left edge of a section is the right edge of the one shown before it.
        for (int visual = visualIndex(at) - 1; visual >= 0 && edgeOf < 0; --visual)
            if (!isSectionHidden(logicalIndex(visual)))
                edgeOf = logicalIndex(visual);
    }
    return edgeOf >= 0 && sectionResizeMode(edgeOf) == QHeaderView::Interactive ? edgeOf : -1;
}

void CGridColumnHeader::DrawCellFace(QPainter* painter, const QStyleOptionHeader& option, const CGridLook& look) const
{
    if (!look.HasOwnEdges()) {
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        return;
    }
    painter->fillRect(option.rect, option.palette.button());
    CGridWnd::DrawCellEdges(painter, option.rect, look, option.palette);
}

void CGridColumnHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    // The look for a header section is taken from row 0 at column logical + 1.
    const CGridLook& look = m_pGrid->Model()->GetLook(0, ROWCOL(logical) + 1);
    // Without edges of its own, or for an invalid rect, the section is drawn by the base.
    if (!look.HasOwnEdges() || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logical;
    option.state |= QStyle::State_Raised;
    option.text = model()->headerData(logical, orientation(), Qt::DisplayRole).toString();
    const QVariant alignment = model()->headerData(logical, orientation(), Qt::TextAlignmentRole);
    // A missing alignment role falls back to the header's default alignment.
    option.textAlignment = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : defaultAlignment();
    painter->save();
    DrawCellFace(painter, option, look);
    // The label keeps clear of the frame.
    option.rect = rect.adjusted(2, 1, -2, -1);
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    painter->restore();
}

void CGridColumnHeader::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // A left press on a frozen edge starts this class's own resize, recording the section's width
    // and the press x. The press is not forwarded, so QHeaderView starts no resize or selection of
    // its own.
    if (event->button() == Qt::LeftButton && (m_nResizing = frozenEdgeAt(point)) >= 0) {
        m_nResizeFrom = sectionSize(m_nResizing);
        m_nResizeStartX = point.x();
        event->accept();
        return;
    }
    // Remembered so the moves and release that follow are shifted the same way as the press.
    m_bPressOverFrozen = overFrozen(point);
    forward(event, m_bPressOverFrozen, [this](QMouseEvent* e) { QHeaderView::mousePressEvent(e); });
}

void CGridColumnHeader::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_nResizing >= 0) {
        // The new width is the start width plus the distance moved, never below
        // minimumSectionSize: starting at width 80 at x 200 and moving to x 230 gives 110.
        resizeSection(m_nResizing,
                      std::max(minimumSectionSize(), m_nResizeFrom + point.x() - m_nResizeStartX));
        return;
    }
    // Hovering with no buttons over the strip sets the cursor here, since QHeaderView would judge
    // it by the scrolled layout.
    if (event->buttons() == Qt::NoButton && offset() > 0) {
        // Over the frozen sections the header would show the edges of the
        // ones scrolled beneath them.
        if (frozenEdgeAt(point) >= 0) {
            setCursor(Qt::SplitHCursor);
            return;
        }
        if (overFrozen(point)) {
            unsetCursor();
            return;
        }
    }
    // A drag keeps to the place its press was taken for.
    const bool frozen = event->buttons() != Qt::NoButton ? m_bPressOverFrozen : overFrozen(point);
    forward(event, frozen, [this](QMouseEvent* e) { QHeaderView::mouseMoveEvent(e); });
}

void CGridColumnHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_nResizing >= 0) {
        // The end of a frozen resize is not forwarded, just as its press was not.
        m_nResizing = -1;
        return;
    }
    forward(event, m_bPressOverFrozen, [this](QMouseEvent* e) { QHeaderView::mouseReleaseEvent(e); });
    // Cleared after forwarding, so the release itself is still shifted.
    m_bPressOverFrozen = false;
}

void CGridColumnHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click decides afresh from its own position.
    m_bPressOverFrozen = overFrozen(event->position().toPoint());
    forward(event, m_bPressOverFrozen, [this](QMouseEvent* e) { QHeaderView::mouseDoubleClickEvent(e); });
}
