/*
 * Defines three drop-down cell kinds built on CGridComboControl, plus a numeric variant. In
 * OnCommand, each kind reacts to notification codes by posting its command ids to m_pNotifyWnd,
 * and then always passes the code on to the base class. A pick from the list is told apart because
 * the combo editor reports CBN_SELCHANGE with its list view as the source, not the active editor.
 * The geometry overrides narrow the cell for the editor and enlarge the popup the combo opens.
 * COwnerDrawnDropList keeps its own entry list, which fills each new editor and is used again when
 * painting the closed cell.
 */
#include "app/controls/CCustDropList.h"

#include <algorithm>
#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QStyledItemDelegate>

CCustDropList::CCustDropList(CGridWnd* grid, unsigned int controlId, unsigned int windowStyle)
    : CGridComboControl(grid, controlId, windowStyle)
{
}

QRect CCustDropList::GetCellRect(const QRect& cell, const QModelIndex&) const
{
    // The editor and text start 2 pixels in from the cell's left edge; a cell spanning x 0 to 99
    // gives 2 to 99.
    return cell.adjusted(2, 0, 0, 0);
}

QRect CCustDropList::DropDownRect(const QRect& rect, int itemCount) const
{
    // An empty list keeps the popup's geometry; any entries make the popup 8 pixels taller at the
    // bottom.
    return itemCount < 1 ? rect : rect.adjusted(0, 0, 0, 8);
}

bool CCustDropList::OnCommand(int code, QObject* source)
{
    // own is the editor currently open for this control, or null when none is open.
    QObject* own = ActiveEditor();
    switch (code) {
    case EN_CHANGE:
        // Typing counts only when it comes from the open editor while the cell is active.
        if (source && source == own && IsActive())
            PostCommand(m_pNotifyWnd, m_nChangeId);
        break;
    case CBN_SELCHANGE:
        // The combo editor reports picks with its list view as the source, so they differ from own
        // and are posted.
        if (source != own)
            PostCommand(m_pNotifyWnd, m_nSelectId);
        break;
    case CBN_SETFOCUS:
        PostCommand(m_pNotifyWnd, m_nFocusId);
        break;
    case CBN_EDITUPDATE:
        // Typing only marks an edit as pending, and only when an edit-done id is set.
        // CBN_KILLFOCUS then posts once and clears the mark, so typing "12" and then leaving posts
        // one edit-done, and leaving again without typing posts none.
        if (m_nEditDoneId != 0)
            m_bEditPending = true;
        break;
    case CBN_KILLFOCUS:
        if (m_nEditDoneId != 0 && m_bEditPending)
            PostCommand(m_pNotifyWnd, m_nEditDoneId);
        m_bEditPending = false;
        break;
    default:
        break;
    }
    return CGridComboControl::OnCommand(code, source);
}

CNumericCombo::CNumericCombo(CGridWnd* grid, unsigned int controlId, unsigned int windowStyle)
    : CCustDropList(grid, controlId, windowStyle)
{
}

bool CNumericCombo::ValidateString(const QString& text) const
{
    // Every character must be a digit or a dot, in any number and order, so "1.2.3" passes and so
    // does the empty text.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'); });
}

namespace {

// Entries of the owner-drawn list: one fixed height, bitmap then text.
class OwnerDrawnItems : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the width the style computes and forces every row to kItemHeight.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), COwnerDrawnDropList::kItemHeight);
    }
};

} // namespace

// The window style argument is ignored; the base always gets a vertically scrolling, fixed
// owner-drawn drop-down list style.
COwnerDrawnDropList::COwnerDrawnDropList(CGridWnd* grid, unsigned int controlId, unsigned int)
    : CGridComboControl(grid, controlId, WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED)
{
}

void COwnerDrawnDropList::AddItem(const QString& text, unsigned int bitmapId)
{
    m_items.append(Item{text, bitmapId});
}

void COwnerDrawnDropList::fillList(CGridComboBox* combo, const QModelIndex&) const
{
    // The delegate is parented to the combo, so each new editor gets and owns its own.
    combo->setItemDelegate(new OwnerDrawnItems(combo));
    combo->setMaxVisibleItems(kMaxDroppedRows);
    // A bitmap id of 0 gives a null pixmap, and so an empty icon.
    for (const Item& item : m_items)
        combo->addItem(QIcon(LoadBitmap(item.bitmapId)), item.text);
}

QRect COwnerDrawnDropList::DropDownRect(const QRect& rect, int itemCount) const
{
    // Only a list of exactly two entries gets a popup 10 pixels taller; every other count keeps
    // the geometry.
    return itemCount == 2 ? rect.adjusted(0, 0, 0, 10) : rect;
}

bool COwnerDrawnDropList::OnCommand(int code, QObject* source)
{
    if (code == CBN_SELCHANGE && source != ActiveEditor())
        PostCommand(m_pNotifyWnd, m_nSelectId);
    return CGridComboControl::OnCommand(code, source);
}

void COwnerDrawnDropList::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The inactive cell looks like a closed drop-down with its own arrow.
    const CGridLook& look = lookOf(index);
    QStyleOptionComboBox box;
    box.rect = option.rect;
    box.state = option.state;
    // A look that is not enabled clears the enabled flag, so the style draws the cell greyed.
    if (!look.enabled)
        box.state &= ~QStyle::State_Enabled;
    box.palette = option.palette;
    box.currentText = index.data(Qt::DisplayRole).toString();
    // All entries are scanned; the last one whose text matches the cell's and has a bitmap
    // supplies the icon, and no match leaves no icon.
    for (const Item& item : m_items)
        if (item.text == box.currentText && item.bitmapId != 0)
            box.currentIcon = QIcon(LoadBitmap(item.bitmapId));
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The frame and arrow are drawn first, then the label with its text and icon on top.
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, widget);
}

// The bitmap is loaded once here and reused on every paint.
CBitmapCustDropList::CBitmapCustDropList(CGridWnd* grid, unsigned int controlId, unsigned int bitmapId,
                                         unsigned int windowStyle)
    : CGridComboControl(grid, controlId, windowStyle), m_bitmap(LoadBitmap(bitmapId))
{
}

QRect CBitmapCustDropList::GetCellRect(const QRect& cell, const QModelIndex&) const
{
    // The editor and text start kBitmapButtonRoom pixels in, leaving the left strip to the bitmap
    // button.
    return cell.adjusted(kBitmapButtonRoom, 0, 0, 0);
}

QRect CBitmapCustDropList::DropDownRect(const QRect& rect, int itemCount) const
{
    // The popup is shifted by the same room, then made 8 pixels taller when the list has entries.
    QRect dropped = rect.adjusted(kBitmapButtonRoom, 0, 0, 0);
    if (itemCount > 0)
        dropped.adjust(0, 0, 0, 8);
    return dropped;
}

bool CBitmapCustDropList::OnCommand(int code, QObject* source)
{
    if (code == CBN_SELCHANGE && source != ActiveEditor())
        PostCommand(m_pNotifyWnd, m_nSelectId);
    return CGridComboControl::OnCommand(code, source);
}

void CBitmapCustDropList::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The button is painted after the cell, so it lies over the cell's left strip.
    CGridComboControl::Draw(painter, option, index);
    DrawBitmapButton(painter, option.rect, m_bitmap);
}
