/*
 * Keeps a width for each row and the widest of them beside the QListWidget rows, so the horizontal
 * scroll range follows text widths rather than the view's own sizing. Adding, inserting and
 * deleting update the widths one at a time and push the widest into SetHorizontalExtent, which
 * updateGeometries turns into the scroll bar's range. SetTabStops converts dialog units to pixels
 * and measures every row again. The first measurement sets a default stop itself, and m_bMeasuring
 * keeps that call from starting a full measurement inside it.
 */
#include "app/controls/kestListBox.h"

#include <QFontMetrics>
#include <QScrollBar>

namespace {

// The tab stop a box sets for itself before its first measurement, in dialog units.
constexpr int kFirstTabStop = 2;
// Without tab stops, and past the last of several, tabs fall every eight
// average characters.
constexpr int kDefaultTabChars = 8;

} // namespace

kestListBox::kestListBox(QWidget* parent) : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

kestListBox::~kestListBox() = default;

int kestListBox::AverageCharWidth() const
{
    const int cx = fontMetrics().horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters' total divided by 26 is twice the average, and (x + 1) / 2 rounds it half up:
    // a total of 364 gives 14, then 7.
    return (cx / 26 + 1) / 2;
}

int kestListBox::TextExtent(const QString& text) const
{
    const QFontMetrics metrics = fontMetrics();
    if (!m_bUseTabStops)
        return metrics.horizontalAdvance(text);
    const int defaultStep = std::max(1, kDefaultTabChars * AverageCharWidth());
    const QStringList pieces = text.split(QLatin1Char('\t'));
    int x = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        x += metrics.horizontalAdvance(pieces[i]);
        if (i + 1 == pieces.size())
            break;
        // One stop is a spacing; several are positions.
        if (m_tabStops.size() == 1 && m_tabStops[0] > 0) {
            // With one stop of spacing s, x moves to the next multiple of s strictly past it: with
            // s = 20, both 40 and 45 go to 60.
            x = (x / m_tabStops[0] + 1) * m_tabStops[0];
            continue;
        }
        int next = -1;
        for (int stop : m_tabStops) {
            if (stop > x) {
                next = stop;
                break;
            }
        }
        // The first stop beyond x is taken; past the last one, x moves to the next multiple of
        // eight average characters, 56 pixels for an average of 7.
        x = next >= 0 ? next : (x / defaultStep + 1) * defaultStep;
    }
    return x;
}

void kestListBox::measureItem(int index)
{
    if (!m_bTabStopsSet) {
        // This measurement goes on with the new stops by itself.
        m_bMeasuring = true;
        // Without the flag SetTabStops would call remeasureAll, which would measure this same row
        // again from inside measureItem.
        SetTabStops({kFirstTabStop});
        m_bMeasuring = false;
    }
    const int width = TextExtent(item(index)->text()) + kItemPadding;
    // Items added while the box was suspended have no width: the array may be shorter.
    m_itemWidths.insert(std::min<qsizetype>(index, m_itemWidths.size()), width);
    if (width > m_nWidest)
        m_nWidest = width;
}

void kestListBox::remeasureAll()
{
    m_itemWidths.clear();
    m_nWidest = 0;
    for (int index = 0; index < count(); ++index)
        measureItem(index);
}

int kestListBox::AddString(const QString& text)
{
    addItem(text);
    const int index = count() - 1;
    if (!m_bSuspended) {
        measureItem(index);
        SetHorizontalExtent(m_nWidest);
    }
    return index;
}

int kestListBox::InsertString(int index, const QString& text)
{
    // An index equal to count is accepted and appends, the same as -1.
    if (index < -1 || index > count())
        return LB_ERR;
    if (index == -1)
        index = count();
    insertItem(index, text);
    if (!m_bSuspended) {
        measureItem(index);
        SetHorizontalExtent(m_nWidest);
    }
    return index;
}

int kestListBox::DeleteString(int index)
{
    if (index < 0 || index >= count())
        return LB_ERR;
    // takeItem hands the row to the caller, so it is deleted here.
    delete takeItem(index);
    if (!m_bSuspended) {
        if (index < m_itemWidths.size()) {
            const int removed = m_itemWidths.takeAt(index);
            // Only losing the widest width forces a scan for the new maximum: from widths 40, 90
            // and 60, removing 90 leaves 60.
            if (removed == m_nWidest) {
                m_nWidest = 0;
                for (int width : m_itemWidths)
                    m_nWidest = std::max(m_nWidest, width);
            }
        }
        SetHorizontalExtent(m_nWidest);
    }
    return count();
}

QString kestListBox::GetText(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text() : QString();
}

void kestListBox::ResetContent()
{
    clear();
    m_itemWidths.clear();
    m_nWidest = 0;
    if (!m_bSuspended)
        SetHorizontalExtent(0);
}

bool kestListBox::SetTabStops(const QList<int>& positions)
{
    // Only a box that expands tabs takes tab stops.
    if (!m_bUseTabStops)
        return false;
    const int average = AverageCharWidth();
    m_tabStops.clear();
    for (int position : positions)
        m_tabStops.append((average * position + 2) / 4);
    m_bTabStopsSet = true;
    if (!m_bSuspended && !m_bMeasuring) {
        remeasureAll();
        SetHorizontalExtent(m_nWidest);
    }
    return true;
}

void kestListBox::SetHorizontalExtent(int extent)
{
    m_nHorizontalExtent = std::max(0, extent);
    updateGeometries();
}

void kestListBox::updateGeometries()
{
    // The base call sets the scroll bars from the view's own layout, so the range is set after it.
    QListWidget::updateGeometries();
    QScrollBar* bar = horizontalScrollBar();
    // The range is how far the extent passes the viewport: an extent of 500 in a 300-pixel
    // viewport scrolls 0 to 200, and a narrower one gives 0.
    bar->setRange(0, std::max(0, m_nHorizontalExtent - viewport()->width()));
    bar->setPageStep(viewport()->width());
}
