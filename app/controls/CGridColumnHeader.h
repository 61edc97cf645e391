#pragma once
// The column header of a grid window. The sections of the grid's frozen
// columns stay at the left edge while the others scroll sideways beneath
// them: they are drawn there over what scrolled, and a press, a drag or a
// double click there reaches the frozen section itself, so sorting,
// resizing and the header menu treat it as any other section.

#include <QHeaderView>

class CGridWnd;
class QMouseEvent;
class QStyleOptionHeader;
struct CGridLook;

class CGridColumnHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit CGridColumnHeader(CGridWnd* grid);

    // The section drawn at a point of the header's viewport; -1 for none.
    int SectionAt(const QPoint& point) const;
    // Where the section is drawn in the header's viewport.
    int SectionViewportPosition(int logical) const;
    // The section whose right edge, one the user may drag to resize it,
    // lies at a point of the viewport; -1 for none.
    int ResizeEdgeAt(const QPoint& point) const;
    // Draws a header cell's face without its label: as the style draws a
    // section, or flat with the frame and edge lines of its look when the
    // look has them.
    void DrawCellFace(QPainter* painter, const QStyleOptionHeader& option, const CGridLook& look) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A header cell with a frame or edge lines of its own draws them.
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Whether a point of the viewport lies over the frozen sections.
    bool overFrozen(const QPoint& point) const;
    // Hands the event on as if it hit where the section it is over lies
    // among the scrolled ones.
    template <class Handler> void forward(QMouseEvent* event, bool frozen, Handler handler);
    // The frozen section whose right edge, one the user may drag, lies at
    // a point; -1 for none. Those edges are dragged here: the header takes
    // no drag to a place left of what it shows.
    int frozenEdgeAt(const QPoint& point) const;

    CGridWnd* m_pGrid;
    // The press the buttons held come from began over the frozen sections.
    bool m_bPressOverFrozen = false;
    // The frozen section being widened or narrowed, -1 for none, with its
    // width and the point where that began.
    int m_nResizing = -1;
    int m_nResizeFrom = 0;
    int m_nResizeStartX = 0;
};
