#include "app/controls/kestGCImageAndText.h"

#include "app/controls/CGridWnd.h"
#include "platform/ui/CImageList.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <cmath>

namespace {

// The text turned by the angle (tenths of a degree, counter-clockwise) about
// the rectangle's centre. It is laid out along its baseline, so a text that
// stands more upright than level runs along the rectangle's height.
void drawRotatedText(QPainter* painter, const QRect& rect, int flags, const QString& text, int tenths)
{
    const qreal degrees = tenths / 10.0;
    const qreal radians = qDegreesToRadians(degrees);
    const bool upright = std::abs(std::sin(radians)) > std::abs(std::cos(radians));
    const QSizeF along = upright ? QSizeF(rect.height(), rect.width()) : QSizeF(rect.size());
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->translate(QRectF(rect).center());
    // The painter turns clockwise, as its y axis points down.
    painter->rotate(-degrees);
    painter->drawText(QRectF(QPointF(-along.width() / 2, -along.height() / 2), along), flags, text);
    painter->restore();
}

// The lines of a wrapped text that fit the rectangle's height, the last one
// ending in an ellipsis when lines were left over; the text itself when all fit.
QString elideWrapped(const QString& text, const QFont& font, const QRect& rect)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrap);
    QStringList lines;
    qreal height = 0;
    bool cut = false;
    int lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        if (height + metrics.height() > rect.height() && !lines.isEmpty()) {
            cut = true;
            break;
        }
        height += metrics.height();
        lastStart = line.textStart();
        lines << text.mid(lastStart, line.textLength());
    }
    layout.endLayout();
    if (!cut)
        return text;
    // The last line shown carries on with all that is left over.
    lines.back() = metrics.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, rect.width());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        lines[i] = lines[i].trimmed();
    return lines.join(QLatin1Char('\n'));
}

// The text as the ellipsis attribute asks for it in the rectangle: the text
// itself when it fits.
QString endedText(const QString& text, int ellipsis, const QFont& font, const QRect& rect, bool wrap)
{
    const QFontMetrics metrics(font);
    const int flags = wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QRect needed = metrics.boundingRect(QRect(0, 0, rect.width(), INT_MAX / 2), flags, text);
    if (needed.width() <= rect.width() && needed.height() <= rect.height())
        return text;
    switch (ellipsis) {
    case kestGCImageAndText::DotEllipsis:
        return wrap ? elideWrapped(text, font, rect) : metrics.elidedText(text, Qt::ElideRight, rect.width());
    case kestGCImageAndText::PoundEllipsis: {
        const int pound = std::max(1, metrics.horizontalAdvance(QLatin1Char('#')));
        return QString(std::max(1, rect.width() / pound), QLatin1Char('#'));
    }
    default:
        return text;
    }
}

} // namespace

kestGCImageAndText::kestGCImageAndText(CGridWnd* grid, const CImageList* imageList, unsigned int controlId)
    : CGridStaticControl(grid, controlId), m_pImageList(imageList)
{
}

QRect kestGCImageAndText::GetCellRect(const QRect& cell, const QModelIndex&) const
{
    return cell.adjusted(m_nIconWidth + 3, 0, 0, 0);
}

void kestGCImageAndText::Draw(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Output without colour draws the text black on white.
    const bool blackWhite = Grid()->GetBlackWhite();
    if (blackWhite)
        painter->fillRect(option.rect, Qt::white);
    else
        drawBackground(painter, option, index);
    const QRect cell = option.rect;
    if (cell.width() <= 1 || cell.height() <= 1)
        return;
    const QString value = index.data(Qt::EditRole).toString();
    if (value.isEmpty())
        return;
    if (m_pImageList && m_map.contains(value)) {
        const QIcon icon = m_pImageList->ExtractIcon(m_map.value(value));
        if (!icon.isNull())
            icon.paint(painter, QRect(cell.left() + 1, cell.top() + 1, 16, 16));
    }
    const CGridLook& look = lookOf(index);
    const QRect rect = GetCellRect(cell, index);
    // "&" is shown as itself: Qt underlines nothing unless asked to.
    const int flags =
        (look.horizontal | look.vertical).toInt() | (look.wrapText ? Qt::TextWordWrap : Qt::TextSingleLine);
    painter->save();
    if (blackWhite)
        painter->setPen(Qt::black);
    else
        painter->setPen(look.textColor.isValid() ? look.textColor : option.palette.color(QPalette::Text));
    if (look.userAttributes.value(kAttrRightToLeft).toInt() != 0)
        painter->setLayoutDirection(Qt::RightToLeft);
    if (look.fontOrientation % 3600 != 0) {
        drawRotatedText(painter, rect, flags, value, look.fontOrientation);
    } else if (look.userAttributes.contains(kAttrEllipsis)) {
        const int ellipsis = look.userAttributes.value(kAttrEllipsis).toInt();
        painter->drawText(rect, flags, endedText(value, ellipsis, painter->font(), rect, look.wrapText));
    } else {
        painter->drawText(rect, flags, value);
    }
    painter->restore();
}
