#include "app/controls/CResizingDialog.h"

#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSizeGrip>

#include <utility>

namespace {

// The pane's handle: a drag moves the pane's edge with the pointer.
class PaneSplitterHandle : public QWidget
{
public:
    PaneSplitterHandle(CResizingDialog* dialog, QWidget* area) : QWidget(area), m_pDialog(dialog)
    {
        setCursor(Qt::SplitHCursor);
        setObjectName(QString::number(CResizingDialog::kPaneSplitterId));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_nLastX = qRound(event->globalPosition().x());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const int x = qRound(event->globalPosition().x());
        m_nLastX += m_pDialog->MovePaneSplitter(x - m_nLastX);
    }

private:
    CResizingDialog* m_pDialog;
    int m_nLastX = 0;
};

} // namespace

CResizingDialog::CResizingDialog(unsigned int templateId, QWidget* parent)
    : CDialog(templateId, parent), m_bGripShown(templateId != kNoGripTemplateId)
{
    setSizeGripEnabled(m_bGripShown);
    if (QSizeGrip* sizeGrip = grip())
        sizeGrip->installEventFilter(this);
}

CResizingDialog::~CResizingDialog() = default;

void CResizingDialog::SetControlAnchor(unsigned int controlId, unsigned int flags)
{
    if ((flags & 0xFFFF) == 0)
        return;
    m_anchors.append(quint32((flags << 16) | (controlId & 0xFFFF)));
}

bool CResizingDialog::OnInitDialog()
{
    m_pRepaintWindow = nullptr;
    CDialog::OnInitDialog();
    return true;
}

void CResizingDialog::DestroyWindow()
{
    // A dialog shown again records its sizes anew.
    m_nMinWidth = m_nMinHeight = 0;
    m_nPrevWidth = m_nPrevHeight = 0;
    setMinimumSize(0, 0);
    CDialog::DestroyWindow();
}

QSizeGrip* CResizingDialog::grip() const
{
    return m_bGripShown ? findChild<QSizeGrip*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QRect CResizingDialog::GetGripRect() const
{
    const QSizeGrip* sizeGrip = grip();
    return sizeGrip ? sizeGrip->geometry() : QRect();
}

void CResizingDialog::SetSplitBases(int left20, int left40, int left200, int halfWidth, int quarterWidth)
{
    m_nLeft20 = left20;
    m_nLeft40 = left40;
    m_nLeft200 = left200;
    m_nHalfWidth = halfWidth;
    m_nQuarterWidth = quarterWidth;
}

void CResizingDialog::onCreated(const QSize& size)
{
    m_nMinWidth = size.width();
    m_nMinHeight = size.height();
    if (m_nMinWidth != 0)
        setMinimumSize(m_nMinWidth, m_nMinHeight);
}

void CResizingDialog::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    if (m_nMinWidth == 0)
        onCreated(event->size());
    OnSize(isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED, event->size().width(), event->size().height());
}

void CResizingDialog::takeSplitBases()
{
    // Each base not set by the dialog comes from the first control anchored
    // with its rule, as it stands at the creation size.
    for (quint32 anchor : std::as_const(m_anchors)) {
        const unsigned int flags = anchor >> 16;
        const QWidget* control = GetDlgItem(int(anchor & 0xFFFF));
        if (!control)
            continue;
        const QRect rect(control->mapTo(this, QPoint(0, 0)), control->size());
        if ((flags & ANCHOR_HALF_MOVE) && m_nLeft20 == 0)
            m_nLeft20 = rect.left();
        if ((flags & ANCHOR_HALF_RIGHT) && m_nLeft40 == 0)
            m_nLeft40 = rect.left();
        if ((flags & ANCHOR_QUARTER_RIGHT) && m_nLeft200 == 0)
            m_nLeft200 = rect.left();
        if ((flags & (ANCHOR_HALF_LEFT | ANCHOR_HALF_RIGHT)) && m_nHalfWidth == 0)
            m_nHalfWidth = rect.width();
        // The right quarter keeps a gap of 4 pixels to its neighbour.
        if ((flags & ANCHOR_QUARTER_LEFT) && m_nQuarterWidth == 0)
            m_nQuarterWidth = rect.width();
        else if ((flags & ANCHOR_QUARTER_RIGHT) && m_nQuarterWidth == 0)
            m_nQuarterWidth = rect.width() + 4;
    }
}

QRect CResizingDialog::anchoredRect(const QRect& rect, unsigned int flags, int dx, int dy, int width) const
{
    // Edges as the window system keeps them: right and bottom just outside.
    int left = rect.left();
    int top = rect.top();
    int right = left + rect.width();
    int bottom = top + rect.height();
    const int half = (width - m_nMinWidth) / 2;
    const int quarter = (width - m_nMinWidth) / 4;

    if (flags & ANCHOR_HALF_LEFT) {
        right = left + half + m_nHalfWidth;
    } else if (flags & ANCHOR_QUARTER_LEFT) {
        right = left + quarter + m_nQuarterWidth;
    } else if (flags & ANCHOR_QUARTER_RIGHT) {
        left = m_nLeft200 + quarter;
        right = left + quarter + m_nQuarterWidth - 4;
    } else if (flags & ANCHOR_HALF_MOVE) {
        const int controlWidth = right - left;
        left = half + m_nLeft20;
        right = left + controlWidth;
    } else if (flags & ANCHOR_HALF_RIGHT) {
        left = m_nLeft40 + half;
        right = left + half + m_nHalfWidth;
    } else if (flags & ANCHOR_SIZE_X) {
        right += dx;
    } else if (flags & ANCHOR_MOVE_X) {
        left += dx;
        right += dx;
    }

    if (flags & ANCHOR_SIZE_Y) {
        bottom += dy;
    } else if (flags & ANCHOR_MOVE_Y) {
        top += dy;
        bottom += dy;
    }
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void CResizingDialog::OnSize(int type, int width, int height)
{
    if (type == SIZE_MINIMIZED)
        return;
    const int dx = width - m_nPrevWidth;
    const int dy = height - m_nPrevHeight;
    if (m_nPrevWidth != 0) {
        for (quint32 anchor : std::as_const(m_anchors)) {
            const unsigned int flags = anchor >> 16;
            QWidget* control = GetDlgItem(int(anchor & 0xFFFF));
            if (!control || flags == 0)
                continue;
            const QPoint origin =
                control->parentWidget() ? control->parentWidget()->mapTo(this, QPoint(0, 0)) : QPoint(0, 0);
            const QRect rect(control->mapTo(this, QPoint(0, 0)), control->size());
            update(rect);
            control->setGeometry(anchoredRect(rect, flags, dx, dy, width).translated(-origin));
        }
    } else {
        takeSplitBases();
    }
    m_nPrevWidth = width;
    m_nPrevHeight = height;
    if (QSizeGrip* sizeGrip = grip())
        sizeGrip->update();
}

bool CResizingDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == grip() && m_pRepaintWindow)
        m_pRepaintWindow->update();
    return CDialog::eventFilter(watched, event);
}

void CResizingDialog::AddPaneSplitter(int paneId)
{
    QWidget* pane = GetDlgItem(paneId);
    // The handle lies beside the pane among its neighbours: in the
    // template's client area, or in the dialog itself.
    QWidget* area = pane ? pane->parentWidget() : nullptr;
    if (!area || (area != this && !isAncestorOf(area)) || GetDlgItem(kPaneSplitterId))
        return;
    m_nPaneId = paneId;
    auto* handle = new PaneSplitterHandle(this, area);
    const QRect edge = pane->geometry();
    handle->setGeometry(edge.right() + 2, edge.top(), 7, edge.height());
    handle->show();
    // The handle runs down the pane's edge however high the pane grows.
    SetControlAnchor(kPaneSplitterId, ANCHOR_SIZE_Y);
}

int CResizingDialog::MovePaneSplitter(int delta)
{
    QWidget* pane = m_nPaneId ? GetDlgItem(m_nPaneId) : nullptr;
    QWidget* handle = GetDlgItem(kPaneSplitterId);
    if (!pane || !handle)
        return 0;
    // The pane takes only the room the controls right of it have beyond
    // their least layout: the handle shares out the dialog as it stands.
    // Growing the dialog instead pushed its buttons off the screen.
    const int spare = std::max(0, width() - m_nMinWidth);
    const int dx = std::min(std::max(delta, kMinPaneWidth - pane->width()), spare);
    if (dx == 0)
        return 0;
    const int edge = pane->geometry().right() + 1;
    for (QWidget* control : pane->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control == pane || control->isWindow() || qobject_cast<QSizeGrip*>(control) ||
            control->geometry().left() < edge)
            continue;
        unsigned int flags = 0;
        bool numbered = false;
        const int id = control->objectName().toInt(&numbered);
        for (quint32 anchor : std::as_const(m_anchors))
            if (numbered && int(anchor & 0xFFFF) == (id & 0xFFFF))
                flags |= anchor >> 16;
        // Controls that follow the dialog's right edge stay with it.
        if (flags & ANCHOR_MOVE_X)
            continue;
        QRect rect = control->geometry();
        if (flags & ANCHOR_SIZE_X)
            rect.setLeft(rect.left() + dx);
        else
            rect.translate(dx, 0);
        control->setGeometry(rect);
    }
    pane->resize(pane->width() + dx, pane->height());
    // The right part needs as much more room as the pane took: the user
    // cannot make the dialog smaller than that.
    m_nMinWidth += dx;
    setMinimumSize(std::max(m_nMinWidth, 0), m_nMinHeight);
    return dx;
}
