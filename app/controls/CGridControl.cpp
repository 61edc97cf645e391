/*
 * Provides the base delegate for grid cells, and its edit, drop-down, static and check-box kinds.
 * Painting goes from paint to the virtual Draw. GetCellRect narrows the area used for drawing, for
 * the editor's geometry and for the cut-text test alike. Each editor made by createEditor passes
 * through activate, which records it in m_pActiveEditor and filters its focus events. Editor
 * signals and focus changes become notification codes sent to the virtual OnCommand, where
 * subclasses post command ids with PostCommand. setModelData writes only a changed value, and then
 * calls OnModifyCell.
 */
#include "app/controls/CGridControl.h"

#include "app/controls/CGridWnd.h"
#include "platform/ResourceSet.h"
#include "platform/ui/ResourceBitmap.h"
#include "platform/ui/CCmdTarget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>
#include <QKeyEvent>
#include <QStyleOption>
#include <QToolTip>

namespace {

// Refuses every keystroke that leaves a text its control does not accept.
class ControlValidator : public QValidator
{
public:
    ControlValidator(const CGridControl* control, QObject* parent) : QValidator(parent), m_pControl(control) {}
    State validate(QString& input, int&) const override
    {
        // Returning Invalid rather than Intermediate makes the line edit reject the keystroke
        // outright, so a text the control refuses can never be typed, even as a partial step.
        return m_pControl->ValidateString(input) ? Acceptable : Invalid;
    }

private:
    const CGridControl* m_pControl;
};

} // namespace

CGridControl::CGridControl(CGridWnd* grid, unsigned int controlId)
    : QStyledItemDelegate(grid), m_pGrid(grid), m_nControlId(controlId)
{
}

CGridControl::~CGridControl() = default;

void CGridControl::PostCommand(QObject* window, unsigned int id)
{
    // An id of 0 or a null window posts nothing, which is how an unset id stays silent.
    if (id == 0 || !window)
        return;
    // The call is queued, so it runs after the current event. If the window has been destroyed by
    // then, the guarded pointer is null, dynamic_cast of null is null, and nothing runs.
    QPointer<QObject> target(window);
    QMetaObject::invokeMethod(
        window,
        [target, id] {
            // A window that is not a CCmdTarget receives nothing.
            if (auto* commands = dynamic_cast<CCmdTarget*>(target.data()))
                commands->OnCmdMsg(id);
        },
        Qt::QueuedConnection);
}

QRect CGridControl::GetCellRect(const QRect& cell, const QModelIndex&) const
{
    // The base uses the whole cell; an override changes drawing, editor placement and IsTextCut
    // together.
    return cell;
}

const CGridLook& CGridControl::lookOf(const QModelIndex& index) const
{
    return m_pGrid->Model()->GetLook(CGridModel::RowOf(index), CGridModel::ColOf(index));
}

void CGridControl::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shown = option;
    // The copy is filled from the index first and only its rect is narrowed, so text and colours
    // still come from the model.
    initStyleOption(&shown, index);
    shown.rect = GetCellRect(option.rect, index);
    QStyledItemDelegate::paint(painter, shown, index);
}

void CGridControl::drawText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                            const QRect& rect) const
{
    const CGridLook& look = lookOf(index);
    painter->save();
    // The look's text colour wins when it is valid; otherwise the palette's text colour is used.
    painter->setPen(look.textColor.isValid() ? look.textColor : option.palette.color(QPalette::Text));
    // The alignment flags are combined with word wrap or single line, as the look says.
    const int flags = (look.horizontal | look.vertical).toInt() | (look.wrapText ? Qt::TextWordWrap : Qt::TextSingleLine);
    painter->drawText(rect, flags, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QPixmap CGridControl::LoadBitmap(unsigned int bitmapId)
{
    // An id of 0 means no bitmap and yields a null pixmap without a lookup.
    if (bitmapId == 0)
        return QPixmap();
    return LoadResourceBitmap(bitmapId);
}

void CGridControl::DrawBitmapButton(QPainter* painter, const QRect& cell, const QPixmap& bitmap)
{
    // The button sits at the cell's left and is centred vertically: a 16-high button in a 20-high
    // cell would start 2 pixels below the top.
    const QRect button(cell.left(), cell.top() + (cell.height() - kBitmapButtonHeight) / 2, kBitmapButtonWidth,
                       kBitmapButtonHeight);
    painter->save();
    // Clipping keeps a button taller than the cell from drawing outside it.
    painter->setClipRect(cell);
    QStyleOptionButton option;
    option.rect = button;
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &option, painter);
    // A null bitmap leaves an empty button; any other bitmap is centred on the button.
    if (!bitmap.isNull())
        painter->drawPixmap(button.center() - QPoint(bitmap.width() / 2, bitmap.height() / 2), bitmap);
    painter->restore();
}

void CGridControl::drawBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const CGridLook& look = lookOf(index);
    // A look colour takes precedence over the selection highlight; with neither, nothing is
    // filled.
    if (look.interior.isValid())
        painter->fillRect(option.rect, look.interior);
    else if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
}

void CGridControl::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // paint only hands off to the virtual Draw, so subclasses replace a single method.
    Draw(painter, option, index);
}

bool CGridControl::IsTextCut(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Wrapped text never counts as cut; otherwise the preferred width is compared with the
    // narrowed cell.
    return !lookOf(index).wrapText && sizeHint(option, index).width() > GetCellRect(option.rect, index).width();
}

bool CGridControl::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    // A tooltip over text that fits is hidden and the event marked handled, so only cut text shows
    // its full value; hideText also removes a tooltip still showing from another cell.
    if (event->type() == QEvent::ToolTip && index.isValid() && !IsTextCut(option, index)) {
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool CGridControl::ValidateString(const QString&) const
{
    // The default accepts any text, so plain edit cells have no typing limit.
    return true;
}

bool CGridControl::OnCommand(int, QObject*)
{
    // The base acts on no code and returns false.
    return false;
}

bool CGridControl::MouseMoveOver(ROWCOL, ROWCOL) const
{
    return false;
}

bool CGridControl::GetCurrentText(QString& text) const
{
    // Only a line-edit editor has text here; with no open editor, or an editor of another kind,
    // text is left untouched and false is returned.
    if (auto* edit = qobject_cast<QLineEdit*>(m_pActiveEditor.data())) {
        text = edit->text();
        return true;
    }
    return false;
}

QWidget* CGridControl::activate(QWidget* editor) const
{
    // Recording the editor lets subclasses compare a notification's source with it; the const_cast
    // is needed because createEditor is const.
    m_pActiveEditor = editor;
    editor->installEventFilter(const_cast<CGridControl*>(this));
    return editor;
}

bool CGridControl::eventFilter(QObject* watched, QEvent* event)
{
    // Only the editors this control made are watched. Opening a drop-down's
    // own list does not count as leaving the cell.
    if (event->type() == QEvent::FocusIn) {
        // FocusInCode and FocusOutCode supply the codes, so each kind reports focus in its own
        // terms.
        OnCommand(FocusInCode(), watched);
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        OnCommand(FocusOutCode(), watched);
    }
    // Returning false lets the editor handle the focus event as usual.
    return false;
}

void CGridControl::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // The editor covers only GetCellRect, so any area an override leaves out, such as a bitmap
    // button strip, stays visible.
    editor->setGeometry(GetCellRect(option.rect, index));
}

void CGridControl::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Cleared only while this is still the recorded editor, since a newer one may already have
    // replaced it.
    if (editor == m_pActiveEditor.data())
        m_pActiveEditor.clear();
    QStyledItemDelegate::destroyEditor(editor, index);
}

// --- edit cells

CGridEditControl::CGridEditControl(CGridWnd* grid, unsigned int controlId) : CGridControl(grid, controlId) {}

QWidget* CGridEditControl::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setValidator(new ControlValidator(this, edit));
    auto* self = const_cast<CGridEditControl*>(this);
    // textEdited fires for user edits only, not for text set by code, and sends EN_UPDATE before
    // EN_CHANGE.
    connect(edit, &QLineEdit::textEdited, self, [self, edit] {
        self->OnCommand(EN_UPDATE, edit);
        self->OnCommand(EN_CHANGE, edit);
    });
    return activate(edit);
}

void CGridEditControl::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    // An unchanged text writes nothing and does not call OnModifyCell, so leaving a cell untouched
    // raises no notification.
    if (!edit || edit->text() == index.data(Qt::EditRole).toString())
        return;
    model->setData(index, edit->text(), Qt::EditRole);
    const_cast<CGridEditControl*>(this)->OnModifyCell();
}

// --- drop-down cells

CGridComboBox::CGridComboBox(CGridComboControl* control, QWidget* parent) : QComboBox(parent), m_pControl(control)
{
}

void CGridComboBox::showPopup()
{
    // The base opens and places the popup first; its geometry is then adjusted.
    QComboBox::showPopup();
    QWidget* popup = view() ? view()->window() : nullptr;
    // Without a separate popup window there is nothing to resize or watch.
    if (!popup || popup == window())
        return;
    // The item count is passed so the control can size the popup by how many entries there are.
    popup->setGeometry(m_pControl->DropDownRect(popup->geometry(), count()));
    // A left button still held down means a press opened the list; the filters watch where that
    // press is let go.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        m_bOpeningPress = true;
        popup->installEventFilter(this);
        view()->viewport()->installEventFilter(this);
    }
}

bool CGridComboBox::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* popup = view() ? view()->window() : nullptr;
    const bool ours = popup && (watched == popup || watched == view()->viewport());
    // The filters stay installed, but they act only while the opening press is pending.
    if (ours && m_bOpeningPress) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            m_bOpeningPress = false;
            // Let go beside the list, the press only opened it; let go on an
            // entry after dragging there, it picks that entry as the list's
            // own release does.
            if (watched == popup && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                return true;
            break;
        // A new press, or the list closing, ends the opening press with no other effect.
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            m_bOpeningPress = false;
            break;
        default:
            break;
        }
    }
    // Every event also goes on to QComboBox's own handling, unless it was swallowed above.
    return QComboBox::eventFilter(watched, event);
}

CGridComboControl::CGridComboControl(CGridWnd* grid, unsigned int controlId, unsigned int windowStyle)
    : CGridControl(grid, controlId), m_nWindowStyle(windowStyle)
{
}

QRect CGridComboControl::DropDownRect(const QRect& rect, int) const
{
    // The base leaves the popup where QComboBox put it.
    return rect;
}

bool CGridComboControl::GetCurrentText(QString& text) const
{
    if (auto* combo = qobject_cast<QComboBox*>(ActiveEditor())) {
        text = combo->currentText();
        return true;
    }
    return false;
}

void CGridComboControl::fillList(CGridComboBox* combo, const QModelIndex& index) const
{
    // choiceList holds entries separated by newlines; an empty list adds nothing, and a trailing
    // newline adds an empty entry.
    const QString choices = lookOf(index).choiceList;
    if (!choices.isEmpty())
        combo->addItems(choices.split(QLatin1Char('\n')));
}

QWidget* CGridComboControl::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const
{
    auto* combo = new CGridComboBox(const_cast<CGridComboControl*>(this), parent);
    // Only the low two style bits matter: if they equal CBS_DROPDOWN, the combo can be typed into;
    // any other value gives a pick-only list without a line edit.
    combo->setEditable((m_nWindowStyle & 0x3) == CBS_DROPDOWN);
    // The list comes from the index's look, or from a subclass's own entries.
    fillList(combo, index);
    auto* self = const_cast<CGridComboControl*>(this);
    // lineEdit exists only for editable combos, so pick-only lists get no validator and send no
    // typing codes.
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->setValidator(new ControlValidator(this, edit));
        // Typing sends CBN_EDITUPDATE before EN_CHANGE, both with the combo as the source.
        connect(edit, &QLineEdit::textEdited, self, [self, combo] {
            self->OnCommand(CBN_EDITUPDATE, combo);
            self->OnCommand(EN_CHANGE, combo);
        });
    }
    // A pick from the open list comes from the list, not the window itself.
    connect(combo, &QComboBox::activated, self, [self, combo] { self->OnCommand(CBN_SELCHANGE, combo->view()); });
    return activate(combo);
}

void CGridComboControl::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const QString value = index.data(Qt::EditRole).toString();
    const int found = combo->findText(value);
    // A value found in the list is selected; an unknown value is typed in only when the combo is
    // editable, and otherwise the selection stays where filling left it.
    if (found >= 0)
        combo->setCurrentIndex(found);
    else if (combo->isEditable())
        combo->setEditText(value);
}

void CGridComboControl::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    // As with edit cells, only a changed current text is written, and then followed by
    // OnModifyCell.
    if (!combo || combo->currentText() == index.data(Qt::EditRole).toString())
        return;
    model->setData(index, combo->currentText(), Qt::EditRole);
    const_cast<CGridComboControl*>(this)->OnModifyCell();
}

QRect CGridComboControl::ButtonRect(const QRect& cell) const
{
    // The button is a square at most 18 pixels across, right-aligned and vertically centred: a
    // 24-high cell whose right is 199 gives x 182, 3 below the top, 18 by 18.
    const int side = qMin(cell.height(), 18);
    return QRect(cell.right() - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
}

void CGridComboControl::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    CGridControl::paint(painter, option, index);
    // Cells that are not editable show no drop button.
    if (!(index.flags() & Qt::ItemIsEditable))
        return;
    painter->save();
    // Clipping keeps the button inside the cell.
    painter->setClipRect(option.rect);
    QStyleOptionButton button;
    button.rect = ButtonRect(option.rect);
    button.palette = option.palette;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    QStyle* style = QApplication::style();
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter);
    QStyleOption arrow;
    // The arrow is inset 4 pixels from each side of the button.
    arrow.rect = button.rect.adjusted(4, 4, -4, -4);
    arrow.palette = option.palette;
    arrow.state = QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter);
    painter->restore();
}

bool CGridComboControl::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    // Only a left press on the drawn button of an editable cell is taken here; it is consumed, so
    // the view starts no other action.
    if (event->type() == QEvent::MouseButtonPress && (index.flags() & Qt::ItemIsEditable)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && ButtonRect(option.rect).contains(mouse->position().toPoint())) {
            // The list opens at once, as a drop-down list's button opens it.
            Grid()->setCurrentIndex(index);
            Grid()->DropDownCurrentCell();
            return true;
        }
    }
    return CGridControl::editorEvent(event, model, option, index);
}

// --- static cells

CGridStaticControl::CGridStaticControl(CGridWnd* grid, unsigned int controlId) : CGridControl(grid, controlId) {}

// --- check-box cells

CGridCheckBoxControl::CGridCheckBoxControl(CGridWnd* grid, bool draw3d, unsigned int bitmapId,
                                           unsigned int printBitmapId, unsigned int controlId)
    : CGridControl(grid, controlId), m_bDraw3d(draw3d), m_nBitmapId(bitmapId), m_nPrintBitmapId(printBitmapId)
{
}

QRect CGridCheckBoxControl::ComputeCheckBoxRect(const QRect& cell) const
{
    // The box is at most 13 pixels square and keeps a 2-pixel margin, never going below 0: a 100
    // by 10 cell gives 8, placed at left + 2 and top + 1.
    const int side = std::max(0, std::min({13, cell.width() - 2, cell.height() - 2}));
    return QRect(cell.left() + 2, cell.top() + (cell.height() - side) / 2, side, side);
}

void CGridCheckBoxControl::DrawCheckBox(QPainter* painter, const QRect& rect, unsigned int state,
                                        const QStyleOptionViewItem& option) const
{
    QStyleOptionButton box;
    box.rect = rect;
    // The state bits map to style flags, and mouse-over is taken from the view's option.
    box.state = (state & kStateChecked) ? QStyle::State_On : QStyle::State_Off;
    if (state & kStateEnabled)
        box.state |= QStyle::State_Enabled;
    if (state & kStatePressed)
        box.state |= QStyle::State_Sunken;
    box.state |= option.state & QStyle::State_MouseOver;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

void CGridCheckBoxControl::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CGridLook& look = lookOf(index);
    if (look.interior.isValid())
        painter->fillRect(option.rect, look.interior);
    unsigned int state = 0;
    // Only the text "1" draws as checked; any other value, the empty one included, draws
    // unchecked.
    if (index.data(Qt::EditRole).toString() == QLatin1String("1"))
        state |= kStateChecked;
    // The box is enabled only when the look is enabled and not read-only.
    if (look.enabled && !look.readOnly)
        state |= kStateEnabled;
    DrawCheckBox(painter, ComputeCheckBoxRect(option.rect), state, option);
}

bool CGridCheckBoxControl::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                                       const QModelIndex& index)
{
    const CGridLook& look = lookOf(index);
    // Disabled or read-only cells ignore the event and leave it to the view.
    if (!look.enabled || look.readOnly)
        return false;
    // A left-button release or the space key toggles the box; presses and other keys are passed
    // on.
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const bool key = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    if (!click && !key)
        return false;
    const bool checked = index.data(Qt::EditRole).toString() == QLatin1String("1");
    // "1" becomes "0", and any other value becomes "1".
    model->setData(index, checked ? QStringLiteral("0") : QStringLiteral("1"), Qt::EditRole);
    // The value is stored before OnModifyCell and OnClickedButton run, so both see the new state.
    OnModifyCell();
    OnClickedButton();
    return true;
}
