/*
 * Keeps equally sized pixmaps addressed by index, plus overlay slots that point into them. Create
 * sets the cell size and must come first, because every Add returns -1 before it. Strips are cut
 * into cells from left to right, icons are rendered at the cell size, and fitted scales an image
 * whose size differs. Each Create first runs DeleteImageList, which empties the images and the
 * overlay slots.
 */
#include "platform/ui/CImageList.h"

#include "platform/ui/ResourceBitmap.h"

#include "platform/ResourceSet.h"

#include <QBitmap>

#include <algorithm>

bool CImageList::Create(int cx, int cy, unsigned int, int, int)
{
    DeleteImageList();
    if (cx <= 0 || cy <= 0)
        return false;
    m_cx = cx;
    m_cy = cy;
    m_created = true;
    return true;
}

void CImageList::DeleteImageList()
{
    m_created = false;
    m_images.clear();
    m_background = QColor();
    std::fill(std::begin(m_overlays), std::end(m_overlays), -1);
}

int CImageList::Add(const QPixmap& strip, const QColor& mask)
{
    // A strip narrower than one cell yields nothing.
    if (!m_created || strip.isNull() || strip.width() < m_cx)
        return -1;
    QPixmap source = strip;
    // Pixels of the mask color become transparent.
    if (mask.isValid())
        source.setMask(strip.createMaskFromColor(mask, Qt::MaskInColor));
    const int first = int(m_images.size());
    // Leftover columns narrower than a cell are dropped: a 100-pixel strip at cx 16 gives 6 images
    // and loses 4 columns.
    for (int x = 0; x + m_cx <= source.width(); x += m_cx)
        m_images.append(fitted(source.copy(x, 0, m_cx, std::min(m_cy, source.height()))));
    // This is the index of the first new image; the rest follow it in order.
    return first;
}

int CImageList::AddBitmap(unsigned int bitmapId, const QColor& mask)
{
    const QPixmap bitmap = LoadResourceBitmap(bitmapId);
    if (bitmap.isNull())
        return -1;
    return Add(bitmap, mask);
}

int CImageList::Add(const QIcon& icon)
{
    if (!m_created || icon.isNull())
        return -1;
    m_images.append(icon.pixmap(m_cx, m_cy));
    return int(m_images.size()) - 1;
}

bool CImageList::Replace(int index, const QIcon& icon)
{
    if (!m_created || index < 0 || index >= m_images.size() || icon.isNull())
        return false;
    m_images[index] = fitted(icon.pixmap(m_cx, m_cy));
    return true;
}

bool CImageList::SetImageCount(int count)
{
    if (!m_created || count < 0)
        return false;
    // Growing appends null pixmaps, which GetImage returns as they are.
    m_images.resize(count);
    return true;
}

bool CImageList::SetOverlayImage(int image, int overlay)
{
    if (overlay < 1 || overlay > kOverlaySlots || image < 0 || image >= m_images.size())
        return false;
    m_overlays[overlay] = image;
    return true;
}

int CImageList::GetOverlayImage(int overlay) const
{
    if (!m_created || overlay < 1 || overlay > kOverlaySlots)
        return -1;
    // After DeleteImageList every slot reads -1 until SetOverlayImage fills it.
    return m_overlays[overlay];
}

QPixmap CImageList::GetImage(int index) const
{
    if (index < 0 || index >= m_images.size())
        return QPixmap();
    return m_images[index];
}

QIcon CImageList::ExtractIcon(int index) const
{
    const QPixmap image = GetImage(index);
    return image.isNull() ? QIcon() : QIcon(image);
}

QPixmap CImageList::fitted(const QPixmap& image) const
{
    if (image.isNull() || (image.width() == m_cx && image.height() == m_cy))
        return image;
    // KeepAspectRatio fits the image inside the cell, so a 32x16 image in a 16x16 cell becomes
    // 16x8.
    return image.scaled(m_cx, m_cy, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
