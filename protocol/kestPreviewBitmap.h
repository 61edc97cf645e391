#pragma once
// A drawn preview picture as plain pixels, so that the wire layer can hold and
// pass one without knowing any drawing library: 32 bits per pixel, 0xFFRRGGBB
// in host order, rows top first, four bytes per pixel with no row padding.
// A bitmap of no width or height is the null bitmap, the "no object" of a slot.

#include <QByteArray>
#include <QSize>

#include <utility>

class kestPreviewBitmap
{
public:
    kestPreviewBitmap() = default;
    // Pixels that do not fill width x height make the null bitmap.
    kestPreviewBitmap(int width, int height, QByteArray pixels)
    {
        if (width > 0 && height > 0 && pixels.size() == qsizetype(width) * height * 4) {
            m_width = width;
            m_height = height;
            m_pixels = std::move(pixels);
        }
    }

    bool IsNull() const { return m_width == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    QSize Size() const { return QSize(m_width, m_height); }
    const QByteArray& Pixels() const { return m_pixels; }
    void Clear() { *this = kestPreviewBitmap(); }

private:
    int m_width = 0;
    int m_height = 0;
    QByteArray m_pixels;
};
