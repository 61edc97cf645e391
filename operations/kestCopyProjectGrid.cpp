/*
 * Adapts the general grid to the copy rows: it passes cell edits, check-box clicks, keys and
 * header clicks to a kestCopyProjectGridOwner and otherwise behaves as the base grid. The header
 * viewport is watched through eventFilter, which overlays one check box across the leading
 * columns, freezes those columns against dragging and turns header clicks into owner calls or
 * drop-down lists. Editing is tracked in m_editing so that each OnGridStartEditing the owner
 * receives is followed by exactly one OnGridEndEditing or OnGridCancelEditing. Header clicks that
 * open a modal window or a list are deferred with zero-delay timers until the mouse event is over.
 */
#include "operations/kestCopyProjectGrid.h"

#include "app/controls/CGridColumnHeader.h"
#include "app/controls/kestGCImage.h"
#include "app/controls/kestGridCheckBox.h"
#include "operations/kestCopyProjectGridOwner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QToolTip>

kestCopyProjectGrid::kestCopyProjectGrid(QWidget* parent) : CGridWnd(parent)
{
    RegisterControl(kComboControl, new kestCopyProjectCGXComboBoxWnd(this));
    RegisterControl(kCheckBoxControl, new kestGridCheckBox(this, true, 0, 0, kCheckBoxControl));
    RegisterControl(kImageControl, new kestGCImage(this, kImageControl));
    RegisterControl(kEditControl, new CGridEditControl(this, kEditControl));
    RegisterControl(kHeaderCheckControl, new CGridCheckBoxControl(this, true, 0, 0, kHeaderCheckControl));
    // The header's viewport, not the header itself, receives paint and mouse events, so the filter
    // goes there.
    horizontalHeader()->viewport()->installEventFilter(this);
    // A check box reports its click once the value has changed.
    connect(Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Only single-cell changes count, and none while an editor is open, so values
                // stored by an edit or by a multi-cell update are not reported as clicks.
                if (!m_pOwner || topLeft != bottomRight)
                    return;
                const ROWCOL row = CGridModel::RowOf(topLeft);
                const ROWCOL col = CGridModel::ColOf(topLeft);
                if (Model()->GetLook(row, col).controlId == kCheckBoxControl && !m_editing.isValid())
                    m_pOwner->OnCheckClicked(row, col);
            });
}

ROWCOL kestCopyProjectGrid::frozenEnd() const
{
    // ColumnIndexById gives 0 when the id is not placed; the id itself then serves as the
    // position.
    const ROWCOL col = ColumnIndexById(kNewNameColumn);
    return col ? col : kNewNameColumn;
}

ROWCOL kestCopyProjectGrid::OnColumnDropped(ROWCOL from, ROWCOL dest)
{
    // The check box, the icon and the new name lead every row; nothing moves
    // in front of them and they move nowhere.
    if (from <= frozenEnd())
        return 0;
    // Example: with the frozen end at 14, a column dropped on position 13 lands on 15, while one
    // dropped on 16 stays at 16.
    return dest <= frozenEnd() ? frozenEnd() + 1 : dest;
}

bool kestCopyProjectGrid::OnMouseMoveOver(ROWCOL, ROWCOL, Qt::KeyboardModifiers, const QPoint&)
{
    // No hover handling: the grid reacts to nothing while the mouse only moves.
    return false;
}

bool kestCopyProjectGrid::ProcessKeys(QKeyEvent* event)
{
    // The owner's key rules replace the grid's own ones.
    return m_pOwner && m_pOwner->OnGridKey(event);
}

bool kestCopyProjectGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Decided before the base call, because a successful edit changes state() to EditingState.
    const bool opening = m_pOwner && index.isValid() && state() != EditingState &&
                         (trigger == AllEditTriggers || (editTriggers() & trigger)) &&
                         (Model()->flags(index) & Qt::ItemIsEditable);
    const ROWCOL row = CGridModel::RowOf(index);
    const ROWCOL col = CGridModel::ColOf(index);
    // The owner hears of the start first, so it can prepare the cell before the editor reads it.
    if (opening)
        m_pOwner->OnGridStartEditing(row, col);
    const bool opened = CGridWnd::edit(index, trigger, event);
    // A start that did not become an editor is cancelled at once, keeping start and end or cancel
    // paired.
    if (opening) {
        if (opened && state() == EditingState)
            m_editing = index;
        else
            m_pOwner->OnGridCancelEditing(row, col);
    }
    return opened;
}

bool kestCopyProjectGrid::OnEndEditing(ROWCOL row, ROWCOL col)
{
    // Cleared before closeEditor checks it, so a stored edit is reported only as an end and not
    // also as a cancel.
    m_editing = QModelIndex();
    if (m_pOwner)
        m_pOwner->OnGridEndEditing(row, col);
    return true;
}

void kestCopyProjectGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Taken before the base call, which may store the value and clear m_editing through
    // OnEndEditing.
    const QModelIndex index = m_editing;
    CGridWnd::closeEditor(editor, hint);
    // Editing that ends without storing still ends for the owner.
    if (index.isValid() && m_editing == index) {
        m_editing = QModelIndex();
        if (m_pOwner)
            m_pOwner->OnGridCancelEditing(CGridModel::RowOf(index), CGridModel::ColOf(index));
    }
}

QString kestCopyProjectGrid::CellTooltip(ROWCOL row, ROWCOL col) const
{
    return Model()->GetLook(row, col).userAttributes.value(kTooltipAttribute).toString();
}

bool kestCopyProjectGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip =
            index.isValid() ? CellTooltip(CGridModel::RowOf(index), CGridModel::ColOf(index)) : QString();
        // A cell without a tip of its own shows its text whole when cut.
        if (tip.isEmpty())
            return CGridWnd::viewportEvent(event);
        QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return CGridWnd::viewportEvent(event);
}

void kestCopyProjectGrid::paintHeaderCheck(QWidget* area)
{
    // The check box's header covers the headers up to the new name: one
    // box and the check column's label across them.
    const ROWCOL col = ColumnIndexById(kCheckColumn);
    const ROWCOL last = frozenEnd();
    if (col == 0 || IsColHidden(col) || Model()->GetLook(0, col).controlId != kHeaderCheckControl)
        return;
    QHeaderView* header = horizontalHeader();
    const int left = HeaderSectionPosition(col);
    // Sections count from 0 while columns count from 1, hence the minus one for the frozen end's
    // width.
    const int right = HeaderSectionPosition(last) + header->sectionSize(int(last) - 1);
    const QRect rect(left, 0, right - left, header->height());
    QPainter painter(area);
    QStyleOptionHeader option;
    option.initFrom(header);
    option.rect = rect;
    // The header cell's choice list carries the label text for this control.
    option.text = Model()->GetLook(0, col).choiceList;
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    static_cast<CGridColumnHeader*>(header)->DrawCellFace(&painter, option, Model()->GetLook(0, col));
    QStyleOptionButton box;
    box.initFrom(header);
    const QString value = Model()->GetValue(0, col);
    // Any value other than "1" or "0" draws the partly checked state.
    box.state |= value == QLatin1String("1")   ? QStyle::State_On
                 : value == QLatin1String("0") ? QStyle::State_Off
                                               : QStyle::State_NoChange;
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, &box, header);
    box.rect = QRect(rect.left() + 3, rect.center().y() - size / 2, size, size);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, header);
    // The label starts eight pixels past the box, leaving room between them.
    painter.drawText(rect.adjusted(size + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, option.text);
}

bool kestCopyProjectGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Sending the event on re-enters this filter; the flag lets that pass through to the header's
    // own painting, after which the box is drawn on top.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::Paint && !m_bPaintingHeader) {
        // The header paints itself first; the check box goes over it.
        m_bPaintingHeader = true;
        QCoreApplication::sendEvent(watched, event);
        m_bPaintingHeader = false;
        paintHeaderCheck(horizontalHeader()->viewport());
        return true;
    }
    if (watched == horizontalHeader()->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint point = mouse->position().toPoint();
            // HeaderColumnAt gives 0 outside any column, and such points only go to the base
            // filter.
            const ROWCOL col = HeaderColumnAt(point);
            // An edge the user may drag resizes its column, as anywhere else.
            if (event->type() != QEvent::MouseButtonRelease &&
                static_cast<CGridColumnHeader*>(horizontalHeader())->ResizeEdgeAt(point) >= 0)
                return CGridWnd::eventFilter(watched, event);
            // Releases are never swallowed: after onHeaderRelease they still reach the base
            // filter.
            if (event->type() == QEvent::MouseButtonRelease) {
                // The header still ends its own press.
                if (col > 0)
                    onHeaderRelease(col, point);
            } else if (col > 0 && event->type() == QEvent::MouseButtonDblClick) {
                // Clearing the pressed column keeps the double-click's release from counting as a
                // click.
                m_nPressedHeaderCol = 0;
                // Its first click has opened the columns that open on one.
                m_bSkipHeaderRelease = opensOnOneClick(col);
                if (m_pOwner && !m_bSkipHeaderRelease)
                    m_pOwner->OnHeaderDoubleClick(0, col);
                return true;
            } else if (col > 0) {
                m_nPressedHeaderCol = col;
                m_pressedHeaderPoint = point;
                // Frozen columns swallow the press so the header never starts dragging them; other
                // columns pass it on so they can be dragged.
                onHeaderPress(col, point);
                // Only columns right of the new name may be dragged.
                if (col <= frozenEnd())
                    return true;
            }
        }
    }
    return CGridWnd::eventFilter(watched, event);
}

void kestCopyProjectGrid::onHeaderPress(ROWCOL col, const QPoint&)
{
    const CGridLook& look = Model()->GetLook(0, col);
    if (look.controlId == kHeaderCheckControl && look.enabled && !look.readOnly) {
        // Any value other than "1", partial included, becomes "1".
        Model()->SetValue(0, col,
                          Model()->GetValue(0, col) == QLatin1String("1") ? QStringLiteral("0")
                                                                          : QStringLiteral("1"));
        if (m_pOwner)
            m_pOwner->OnCheckClicked(0, col);
    } else if (look.controlId == kComboControl && !look.readOnly) {
        // Dropped once the press is over, so the list keeps the mouse.
        QTimer::singleShot(0, this, [this, col] { DropHeaderList(col); });
    }
}

bool kestCopyProjectGrid::opensOnOneClick(ROWCOL col) const
{
    // The header cell's item data is the column id, so the test holds wherever the column has been
    // moved.
    const ROWCOL id = ROWCOL(GetCellItemData(0, col));
    return id == kNewNumberColumn || id == kNewDescriptionColumn;
}

void kestCopyProjectGrid::onHeaderRelease(ROWCOL col, const QPoint& point)
{
    // Reset on every release, so each press is weighed at most once.
    const ROWCOL pressed = m_nPressedHeaderCol;
    m_nPressedHeaderCol = 0;
    if (m_bSkipHeaderRelease) {
        m_bSkipHeaderRelease = false;
        return;
    }
    // A press that became a drag moves the column and opens nothing.
    if (pressed != col || !opensOnOneClick(col) || !m_pOwner || m_bHeaderOpenPending ||
        (point - m_pressedHeaderPoint).manhattanLength() >= QApplication::startDragDistance())
        return;
    // Once the click is over: the window it opens is modal.
    m_bHeaderOpenPending = true;
    QTimer::singleShot(0, this, [this, col] {
        m_bHeaderOpenPending = false;
        if (m_pOwner)
            m_pOwner->OnHeaderDoubleClick(0, col);
    });
}

bool kestCopyProjectGrid::DropHeaderList(ROWCOL col)
{
    const CGridLook& look = Model()->GetLook(0, col);
    // Only a header cell in range with an editable drop-down list opens; anything else returns
    // false without creating a list.
    if (col < 1 || col > GetColCount() || look.controlId != kComboControl || look.readOnly)
        return false;
    auto* control = static_cast<kestCopyProjectCGXComboBoxWnd*>(GetRegisteredControl(kComboControl));
    QHeaderView* header = horizontalHeader();
    // The list goes once it closes, with or without a choice.
    class HeaderList : public CGridComboBox
    {
    public:
        using CGridComboBox::CGridComboBox;
        // The list lives only while open: hiding the popup, chosen or not, deletes the widget once
        // control returns to the event loop.
        void hidePopup() override
        {
            CGridComboBox::hidePopup();
            deleteLater();
        }
    };
    auto* combo = new HeaderList(control, header->viewport());
    combo->setObjectName(QStringLiteral("headerList"));
    // Empty lines of the choice list are dropped, so indexes count only the non-empty entries.
    combo->addItems(look.choiceList.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    // No entry is preselected, so any choice, even the first, fires activated.
    combo->setCurrentIndex(-1);
    const int section = int(col) - 1;
    // The combo sits exactly over the column's header section.
    combo->setGeometry(HeaderSectionPosition(col), 0, header->sectionSize(section),
                       header->height());
    connect(combo, &QComboBox::activated, this,
            [control, col](int index) { control->OnStoreDroppedList(0, col, index); });
    combo->show();
    combo->showPopup();
    return true;
}

kestCopyProjectCGXComboBoxWnd::kestCopyProjectCGXComboBoxWnd(CGridWnd* grid)
    : CGridComboControl(grid, kestCopyProjectGrid::kComboControl, CBS_DROPDOWNLIST)
{
}

QWidget* kestCopyProjectCGXComboBoxWnd::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    QWidget* editor = CGridComboControl::createEditor(parent, option, index);
    // The list drops at once; there is nothing to type.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    return editor;
}

bool kestCopyProjectCGXComboBoxWnd::OnStoreDroppedList(ROWCOL row, ROWCOL col, int index)
{
    if (row == 0) {
        // The owner instance applies the choice to the column's rows; with no open owner the
        // choice is ignored.
        if (kestCopyProjectGridOwner* owner = kestCopyProjectGridOwner::GetInstance())
            owner->ApplyHeaderChoice(col, index);
        return false;
    }
    // Body rows split without skipping empty lines, so index matches the entry order of the cell's
    // own list.
    const QStringList entries = Grid()->Model()->GetLook(row, col).choiceList.split(QLatin1Char('\n'));
    // An index outside the list, such as -1, stores nothing and returns false.
    if (index < 0 || index >= entries.size())
        return false;
    Grid()->Model()->SetValue(row, col, entries[index]);
    return true;
}
