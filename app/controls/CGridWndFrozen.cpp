// The grid window's frozen columns. They stay in the table as every other
// column does, so one selection, one current cell, the keys, the editors and
// the column layout work across the frozen edge unchanged; the grid only
// draws them at the left edge over what scrolled beneath, and answers for
// that place (hit tests, cell rectangles, editors) with them.

#include "app/controls/CGridWnd.h"

#include "app/controls/CGridColumnHeader.h"
#include "app/controls/CGridControl.h"

#include <QCursor>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

void CGridWnd::SetFrozenCols(ROWCOL frozenCols, ROWCOL headerCols)
{
    m_nFrozenCols = frozenCols;
    m_nHeaderCols = std::min(headerCols, frozenCols);
    // The others slide beneath the frozen ones a pixel at a time; scrolled
    // a column at a time, those at the far right could never come clear.
    if (frozenCols > 0)
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

QList<int> CGridWnd::FrozenSections() const
{
    QList<int> sections;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count() && ROWCOL(sections.size()) < m_nFrozenCols; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            sections.append(logical);
    }
    return sections;
}

int CGridWnd::FrozenWidth() const
{
    const QList<int> sections = FrozenSections();
    if (sections.isEmpty())
        return 0;
    const QHeaderView* header = horizontalHeader();
    const int width = header->sectionPosition(sections.back()) + header->sectionSize(sections.back());
    return width < viewport()->width() ? width : 0;
}

ROWCOL CGridWnd::HeaderColumnAt(const QPoint& point) const
{
    const int section = static_cast<const CGridColumnHeader*>(horizontalHeader())->SectionAt(point);
    return section < 0 ? 0 : ROWCOL(section) + 1;
}

int CGridWnd::HeaderSectionPosition(ROWCOL col) const
{
    return static_cast<const CGridColumnHeader*>(horizontalHeader())->SectionViewportPosition(int(col) - 1);
}

QModelIndex CGridWnd::indexAt(const QPoint& point) const
{
    const int frozen = FrozenWidth();
    if (frozen == 0 || point.x() < 0 || point.x() >= frozen)
        return QTableView::indexAt(point);
    // The frozen cells lie where they would with nothing scrolled.
    const int row = rowAt(point.y());
    const int column = horizontalHeader()->logicalIndexAt(point.x() - horizontalOffset());
    return row < 0 || column < 0 ? QModelIndex() : m_pModel->index(row, column);
}

QRect CGridWnd::visualRect(const QModelIndex& index) const
{
    const QRect rect = QTableView::visualRect(index);
    if (rect.isValid() && FrozenWidth() > 0 && FrozenSections().contains(index.column()))
        return rect.translated(horizontalOffset(), 0);
    return rect;
}

void CGridWnd::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int frozen = FrozenWidth();
    if (frozen == 0 || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    if (FrozenSections().contains(index.column())) {
        // A frozen cell is always in sight across; only the rows scroll.
        const int across = bar->value();
        QTableView::scrollTo(index, hint);
        bar->setValue(across);
        return;
    }
    QTableView::scrollTo(index, hint);
    // Clear of the frozen cells, not beneath them.
    const int left = QTableView::visualRect(index).left();
    if (left < frozen)
        bar->setValue(bar->value() - (frozen - left));
}

bool CGridWnd::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const int frozen = FrozenWidth();
    if (frozen > 0 && index.isValid() && state() != EditingState && (index.flags() & Qt::ItemIsEditable) &&
        QTableView::visualRect(index).left() < frozen && !FrozenSections().contains(index.column()))
        scrollTo(index);
    return QTableView::edit(index, trigger, event);
}

bool CGridWnd::isHeaderStyleColumn(int section) const
{
    return m_nHeaderCols > 0 && FrozenSections().mid(0, qsizetype(m_nHeaderCols)).contains(section);
}

void CGridWnd::drawHeaderStyleCell(QPainter* painter, QStyleOptionViewItem& option) const
{
    QStyleOptionHeader header;
    header.initFrom(this);
    header.rect = option.rect;
    header.orientation = Qt::Vertical;
    header.position = QStyleOptionHeader::Middle;
    header.state = QStyle::State_Enabled | QStyle::State_Raised;
    // A row's header cells show its selection as the row header does.
    if (option.state & QStyle::State_Selected)
        header.state |= QStyle::State_On | QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);
    option.state &= ~QStyle::State_Selected;
}

void CGridWnd::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (horizontalOffset() > 0 && FrozenWidth() > 0)
        paintFrozenCells(event);
    paintCellEdges(event);
}

void CGridWnd::paintFrozenCells(QPaintEvent* event)
{
    const int frozen = FrozenWidth();
    const QRect area = QRect(0, 0, frozen, viewport()->height()) & event->rect();
    if (area.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setClipRect(area);
    painter.fillRect(area, viewport()->palette().brush(viewport()->backgroundRole()));
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const int grid = showGrid() ? 1 : 0;
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    const QList<int> sections = FrozenSections();
    const QModelIndex hover = hoveredIndex();
    const auto [first, last] = visualRowsIn(area);
    for (int visual = first; visual <= last; ++visual) {
        const int row = rows->logicalIndex(visual);
        if (row < 0 || rows->isSectionHidden(row))
            continue;
        const int y = rows->sectionViewportPosition(row);
        const int height = rows->sectionSize(row);
        for (const int column : sections) {
            QStyleOptionViewItem option = base;
            option.rect = QRect(columns->sectionPosition(column), y, columns->sectionSize(column) - grid,
                                height - grid);
            paintCell(painter, option, m_pModel->index(row, column), visual, hover);
        }
    }
    // Lines go as far down as the rows do, as the table draws its own.
    const int bottom = std::min(area.bottom(), rows->length() - rows->offset() - 1);
    if (grid) {
        QStyleOptionViewItem option = base;
        const QColor colour =
            QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        painter.setPen(QPen(colour, 1, gridStyle()));
        for (const int column : sections) {
            const int x = columns->sectionPosition(column) + columns->sectionSize(column) - 1;
            painter.drawLine(x, area.top(), x, bottom);
        }
        for (int visual = first; visual <= last; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (row < 0 || rows->isSectionHidden(row))
                continue;
            const int y = rows->sectionViewportPosition(row) + rows->sectionSize(row) - 1;
            painter.drawLine(area.left(), y, frozen - 1, y);
        }
    }
    // The edge the others slide beneath.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(frozen - 1, area.top(), frozen - 1, bottom);
}

std::pair<int, int> CGridWnd::visualRowsIn(const QRect& area) const
{
    const QHeaderView* rows = verticalHeader();
    const int first = rows->visualIndexAt(area.top());
    const int last = rows->visualIndexAt(area.bottom());
    return {std::max(first, 0), last < 0 ? rows->count() - 1 : last};
}

QModelIndex CGridWnd::hoveredIndex() const
{
    return viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
}

void CGridWnd::paintCell(QPainter& painter, QStyleOptionViewItem option, const QModelIndex& index, int visual,
                         const QModelIndex& hover)
{
    if (alternatingRowColors() && (visual & 1))
        option.features |= QStyleOptionViewItem::Alternate;
    if (selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    if (index == hover)
        option.state |= QStyle::State_MouseOver;
    if (!(index.flags() & Qt::ItemIsEnabled)) {
        option.state &= ~QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    if (index == currentIndex() && (hasFocus() || viewport()->hasFocus()))
        option.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    itemDelegateForIndex(index)->paint(&painter, option, index);
}

void CGridWnd::updateFrozenArea()
{
    if (m_nFrozenCols == 0)
        return;
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void CGridWnd::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // What was moved sideways moved the frozen cells too, and what they
    // covered came out beside them: both are drawn afresh, and an editor
    // goes back to its cell.
    if (dx != 0 && m_nFrozenCols > 0) {
        updateFrozenArea();
        updateEditorGeometries();
    }
}

void CGridWnd::updateEditorGeometries()
{
    QTableView::updateEditorGeometries();
    const int frozen = FrozenWidth();
    for (CGridControl* control : allControls()) {
        QWidget* editor = control->ActiveEditor();
        if (!editor)
            continue;
        // An editor of a cell slid beneath the frozen ones is hidden where
        // they cover it.
        const int covered = frozen - editor->x();
        const QModelIndex index = currentIndex();
        if (frozen == 0 || covered <= 0 || (index.isValid() && FrozenSections().contains(index.column()))) {
            editor->clearMask();
        } else if (covered >= editor->width()) {
            // A mask of nothing counts as no mask at all: the editor steps
            // out of the cells' area instead, still open with what is typed
            // and the focus, and comes back to its cell when it comes clear.
            editor->clearMask();
            editor->move(-editor->width(), editor->y());
        } else {
            editor->setMask(QRegion(covered, 0, editor->width() - covered, editor->height()));
        }
    }
}

void CGridWnd::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    // The table redraws a selection where its cells lie among the scrolled ones.
    if (horizontalOffset() > 0 && FrozenWidth() > 0)
        viewport()->update(QRect(0, 0, FrozenWidth(), viewport()->height()));
}

void CGridWnd::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (horizontalOffset() > 0 && FrozenWidth() > 0)
        viewport()->update(QRect(0, 0, FrozenWidth(), viewport()->height()));
}
