#pragma once
// An image list: equal-sized images addressed by index, made from bitmap
// strips of the resource sets (bitmaps/<id>.png) in which one colour stands
// for "transparent", as the framework's masked lists do. Slots added by
// SetImageCount stay empty until Replace fills them; overlay slots 1 to 15
// name images that trees draw over others.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

enum : unsigned int
{
    ILC_MASK = 0x0001,
    ILC_COLOR16 = 0x0010,
};

class CImageList
{
public:
    static constexpr int kOverlaySlots = 15;

    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // False when the size is not positive; an existing list is emptied.
    bool Create(int cx, int cy, unsigned int flags, int initial, int grow);
    bool IsCreated() const { return m_created; }
    void DeleteImageList();

    // Cuts the strip into images of the list's width (a last part narrower
    // than that is dropped) and appends them; with a mask colour the pixels
    // of that colour become transparent. The index of the first new image,
    // or -1 when the list was not created or the strip holds no image.
    int Add(const QPixmap& strip, const QColor& mask = QColor());
    // The bitmap of the resource sets with that id, as Add does.
    int AddBitmap(unsigned int bitmapId, const QColor& mask);
    int Add(const QIcon& icon);
    bool Replace(int index, const QIcon& icon);

    int GetImageCount() const { return int(m_images.size()); }
    // Grows with empty slots or cuts off the end.
    bool SetImageCount(int count);
    // An invalid colour stands for none: the images keep their transparency.
    void SetBkColor(const QColor& colour) { m_background = colour; }
    QColor GetBkColor() const { return m_background; }

    // Overlay slot 1 to 15 draws image index; false for a slot or image out of range.
    bool SetOverlayImage(int image, int overlay);
    // The image of an overlay slot, -1 when none.
    int GetOverlayImage(int overlay) const;

    QPixmap GetImage(int index) const;
    // The image as an icon; a null icon for an empty slot or a bad index.
    QIcon ExtractIcon(int index) const;

    int Width() const { return m_cx; }
    int Height() const { return m_cy; }

private:
    QPixmap fitted(const QPixmap& image) const;

    bool m_created = false;
    int m_cx = 0;
    int m_cy = 0;
    QList<QPixmap> m_images;
    QColor m_background;
    int m_overlays[kOverlaySlots + 1] = {};
};
