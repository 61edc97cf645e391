/*
 * Cells with a push button drawn by the widget's style. A click is a left-button release inside
 * the button while the cell's look is enabled; it posts the click id. In an edit cell, a release
 * anywhere else goes to the usual edit handling. The multi-line cell edits in a plain text editor,
 * reports typing as update and change commands, and writes back only a changed text, posting the
 * modify id.
 */
#include "app/controls/CPushButtonEdit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

void drawButton(QPainter* painter, const QRect& rect, const QString& text, const QStyleOptionViewItem& cell)
{
    QStyleOptionButton button;
    button.rect = rect;
    button.text = text;
    button.palette = cell.palette;
    // The button is always drawn raised, and enabled only as the cell is.
    button.state = QStyle::State_Raised | (cell.state & QStyle::State_Enabled);
    const QWidget* widget = cell.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool isLeftRelease(const QEvent* event, const QRect& rect)
{
    // A press alone does nothing; the click happens on release, so dragging away from the button
    // before letting go cancels it.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && rect.contains(mouse->position().toPoint());
}

} // namespace

CPushButton::CPushButton(CGridWnd* grid, unsigned int controlId) : CGridControl(grid, controlId) {}

void CPushButton::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    drawButton(painter, option.rect, m_strButtonText, option);
}

bool CPushButton::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    // Returning false leaves the event to the view.
    if (!lookOf(index).enabled || !isLeftRelease(event, option.rect))
        return false;
    OnClickedButton();
    return true;
}

void CPushButton::OnClickedButton()
{
    PostCommand(m_pNotifyWnd, m_nClickId);
}

CPushButtonEdit::CPushButtonEdit(CGridWnd* grid, unsigned int controlId) : CGridEditControl(grid, controlId) {}

QRect CPushButtonEdit::ButtonRect(const QRect& cell) const
{
    // The button is centred down the cell. For a cell with top 10 and height 21, its top is 10 +
    // (21 - 15) / 2 = 13.
    const int top = cell.top() + (cell.height() - kButtonHeight) / 2;
    // For a cell with left 0 and width 100, right() is 99, so the button takes x 80 to 97 at the
    // right, or 2 to 19 at the left.
    const int left = ButtonAtRight() ? cell.right() + 1 - kButtonMargin - kButtonWidth : cell.left() + kButtonMargin;
    return QRect(left, top, kButtonWidth, kButtonHeight);
}

QRect CPushButtonEdit::GetCellRect(const QRect& cell, const QModelIndex&) const
{
    // The 21 pixels taken away cover the 2-pixel margin and the 18-pixel button, with 1 pixel to
    // spare.
    return ButtonAtRight() ? cell.adjusted(0, 0, -kButtonRoom, 0) : cell.adjusted(kButtonRoom, 0, 0, 0);
}

void CPushButtonEdit::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    CGridEditControl::Draw(painter, option, index);
    drawButton(painter, ButtonRect(option.rect), m_strButtonText, option);
}

bool CPushButtonEdit::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (lookOf(index).enabled && isLeftRelease(event, ButtonRect(option.rect))) {
        OnClickedButton();
        return true;
    }
    return CGridEditControl::editorEvent(event, model, option, index);
}

void CPushButtonEdit::OnClickedButton()
{
    PostCommand(m_pNotifyWnd, m_nClickId);
}

void CPushButtonEdit::OnModifyCell()
{
    PostCommand(m_pNotifyWnd, m_nModifyId);
}

void CPushButtonEdit::OnCanceledEditing()
{
    PostCommand(m_pNotifyWnd, m_nModifyId);
}

CMultiLinePushButtonEdit::CMultiLinePushButtonEdit(CGridWnd* grid, unsigned int controlId)
    : CPushButtonEdit(grid, controlId)
{
}

bool CMultiLinePushButtonEdit::GetCurrentText(QString& text) const
{
    // False when the active editor is not a plain text editor, as when none is open.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(ActiveEditor())) {
        text = edit->toPlainText();
        return true;
    }
    return false;
}

QWidget* CMultiLinePushButtonEdit::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex&) const
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* self = const_cast<CMultiLinePushButtonEdit*>(this);
    // Each text change reaches the control as an update, then a change, so the pending mark is set
    // before the change id is posted.
    connect(edit, &QPlainTextEdit::textChanged, self, [self, edit] {
        self->OnCommand(EN_UPDATE, edit);
        self->OnCommand(EN_CHANGE, edit);
    });
    return activate(edit);
}

void CMultiLinePushButtonEdit::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(editor)) {
        // Loading the cell's text must not look like typing and post a change.
        const QSignalBlocker quiet(edit);
        edit->setPlainText(index.data(Qt::EditRole).toString());
    }
}

void CMultiLinePushButtonEdit::setModelData(QWidget* editor, QAbstractItemModel* model,
                                            const QModelIndex& index) const
{
    auto* edit = qobject_cast<QPlainTextEdit*>(editor);
    // An unchanged text writes nothing and posts no modify id.
    if (!edit || edit->toPlainText() == index.data(Qt::EditRole).toString())
        return;
    model->setData(index, edit->toPlainText(), Qt::EditRole);
    const_cast<CMultiLinePushButtonEdit*>(this)->OnModifyCell();
}
