/*
 * Checks the text of number edit cells against a mode or a range, and tracks typing so that
 * leaving the cell posts its kill-focus id once. The base class checks by mode; the subclasses
 * replace that check entirely with their own rule. The bitmap cells narrow the cell's area by the
 * button's room and draw the button after the usual content.
 */
#include "app/controls/CNumericEdit.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

namespace {

// Only the ASCII digits count, not digits from other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// The text is trimmed, and strtod reads the longest number at its start, so "12abc" gives 12 and
// "abc" gives 0.
double LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

CNumericEdit::CNumericEdit(CGridWnd* grid, unsigned int controlId) : CGridEditControl(grid, controlId) {}

bool CNumericEdit::ValidateString(const QString& text) const
{
    bool point = false;
    // The "." and "-" rules hold in every mode, even an unknown one. In mode 2, "-12" passes,
    // "1-2" fails at "-", and "1.5" fails at ".". An empty text passes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            if (point)
                return false;
            point = true;
        }
        if (c == QLatin1Char('-') && i != 0)
            return false;
        const bool sign = c == QLatin1Char('-');
        const bool dot = c == QLatin1Char('.');
        switch (m_nMode) {
        case kModeSigned:
        case kModeSignedToo:
            if (!isDigit(c) && !sign && !dot)
                return false;
            break;
        case kModeInteger:
            if (!isDigit(c) && !sign)
                return false;
            break;
        case kModeNoSignOrPoint:
            if (sign || dot)
                return false;
            break;
        case kModeUnsigned:
            if (!isDigit(c) && !dot)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool CNumericEdit::OnCommand(int code, QObject* source)
{
    switch (code) {
    case EN_UPDATE:
        // Typing marks the cell as changed since it last took the focus.
        m_bPending = true;
        break;
    case EN_SETFOCUS:
        // Without a change id, a mark left from earlier typing lives on across focus changes.
        if (m_nChangeId != 0)
            m_bPending = false;
        break;
    case EN_CHANGE:
        PostCommand(m_pNotifyWnd, m_nChangeId);
        break;
    case EN_KILLFOCUS:
        // After the id is posted, the mark is cleared so another focus loss posts nothing until
        // more typing.
        if (m_bPending && m_nKillFocusId != 0) {
            PostCommand(m_pNotifyWnd, m_nKillFocusId);
            m_bPending = false;
        }
        break;
    default:
        break;
    }
    // Each code reaches the base class after this handling.
    return CGridEditControl::OnCommand(code, source);
}

CMaxMinNumericEdit::CMaxMinNumericEdit(CGridWnd* grid, unsigned int controlId)
    : CNumericEdit(grid, controlId), m_dMax(DBL_MAX), m_dMin(-DBL_MAX)
{
}

bool CMaxMinNumericEdit::ValidateString(const QString& text) const
{
    // With a minimum of 5, "3" is refused; an empty text reads as 0, so it is refused whenever the
    // minimum is above 0.
    const double value = LeadingNumber(text);
    if (value > m_dMax || value < m_dMin)
        return false;
    // Here the range is checked first; then any "-" is refused.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isDigit(c) || c == QLatin1Char('.'); });
}

CPosNegNumericEdit::CPosNegNumericEdit(CGridWnd* grid, unsigned int controlId) : CNumericEdit(grid, controlId) {}

bool CPosNegNumericEdit::ValidateString(const QString& text) const
{
    // One "-" in front is skipped, and the rest must be digits or ".".
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype i = start; i < text.size(); ++i)
        if (!isDigit(text[i]) && text[i] != QLatin1Char('.'))
            return false;
    return true;
}

CBitmapNumericEdit::CBitmapNumericEdit(CGridWnd* grid, unsigned int controlId, unsigned int bitmapId)
    : CNumericEdit(grid, controlId), m_bitmap(LoadBitmap(bitmapId))
{
}

QRect CBitmapNumericEdit::GetCellRect(const QRect& cell, const QModelIndex&) const
{
    // The content starts after the button's room at the left edge.
    return cell.adjusted(kBitmapButtonRoom, 0, 0, 0);
}

void CBitmapNumericEdit::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    CNumericEdit::Draw(painter, option, index);
    // The button is drawn over the whole cell's rectangle, after the content.
    DrawBitmapButton(painter, option.rect, m_bitmap);
}

CBitmapStatic::CBitmapStatic(CGridWnd* grid, unsigned int, unsigned int bitmapId)
    : CGridStaticControl(grid, 0), m_bitmap(LoadBitmap(bitmapId))
{
}

QRect CBitmapStatic::GetCellRect(const QRect& cell, const QModelIndex&) const
{
    return cell.adjusted(kBitmapButtonRoom, 0, 0, 0);
}

void CBitmapStatic::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    CGridStaticControl::Draw(painter, option, index);
    DrawBitmapButton(painter, option.rect, m_bitmap);
}
