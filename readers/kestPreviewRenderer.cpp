/*
 * Turns preview data of three kinds into something a window can show. A packed DIB or an encoded
 * picture is decoded to a QImage, then DrawPicture scales it onto a new bitmap. A metafile is
 * played straight onto the window's own surface, which is read back with ToImage and stored again
 * with FromImage. IsDrawableSize bounds every size before pixels are allocated.
 */
#include "readers/kestPreviewRenderer.h"

#include "protocol/kestPreviewWindow.h"
#include "readers/kestDibDecoder.h"
#include "readers/kestMetafilePlayer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace {

// Both sides must be positive and the pixel count within the decoder's limit. The product is taken
// in 64 bits because 50000 x 50000 would overflow an int.
bool IsDrawableSize(int width, int height)
{
    return width > 0 && height > 0 && qint64(width) * height <= kestDibDecoder::kMaxPixels;
}

} // namespace

bool kestPreviewRenderer::DrawPreviewImage(int kind, QByteArray data, int size, kestPreviewWindow* window,
                                           kestPreviewBitmap& bitmap, int width, int height, int margin)
{
    if (data.isEmpty() || !window)
        return false;
    // The count a sender states and the bytes that arrived must agree before
    // anything is read; a picture is never drawn from a part of its bytes.
    if (size != data.size())
        return false;

    switch (kind) {
    case kestPreviewKind::packedDib: {
        QImage picture;
        const kestDibDecoder::Result result = kestDibDecoder::Decode(data, picture);
        // A zero-sized DIB returns false but leaves the caller's bitmap as it was; every other
        // decode failure empties it.
        if (result == kestDibDecoder::zeroSize)
            return false;
        if (result != kestDibDecoder::ok) {
            bitmap.Clear();
            return false;
        }
        return DrawPicture(picture, *window, bitmap, width, height, margin);
    }
    case kestPreviewKind::metafileBits: {
        if (!kestMetafilePlayer::IsMetafile(data))
            return false;
        // The metafile is played over whatever the window already shows. Only a window with no
        // surface yet gets a fresh one of its client size, filled with the window background.
        QImage surface = ToImage(window->Surface());
        if (surface.isNull()) {
            const QSize client = window->ClientSize();
            if (!IsDrawableSize(client.width(), client.height()))
                return true; // played into a window with no area: nothing to see
            surface = QImage(client, QImage::Format_RGB32);
            surface.fill(kWindowBackground);
        }
        {
            // The painter lives in its own scope so it has finished with the surface before the
            // surface is handed back to the window.
            QPainter painter(&surface);
            painter.setClipRect(QRect(QPoint(0, 0), window->ClientSize()));
            // The picture is played into the requested width x height. The clip keeps it inside
            // the client area.
            kestMetafilePlayer::Play(data, painter, QRect(0, 0, width, height));
        }
        window->SetSurface(FromImage(surface));
        return true;
    }
    case kestPreviewKind::encoded: {
        // A picture that does not decode is reported, not shown as an empty success.
        const QImage picture = DecodeEncodedPicture(data);
        if (picture.isNull())
            return false;
        return DrawPicture(picture, *window, bitmap, width, height, margin);
    }
    // Kinds this renderer does not know are passed over as done, not as failures.
    default:
        return true;
    }
}

QByteArray kestPreviewRenderer::SetWinMetaFileBits(const QByteArray& bits)
{
    // Recognised metafile bits come back unchanged; anything else gives an empty array.
    return kestMetafilePlayer::IsMetafile(bits) ? bits : QByteArray();
}

bool kestPreviewRenderer::DrawPicture(const QImage& picture, const kestPreviewWindow& window,
                                      kestPreviewBitmap& bitmap, int width, int height, int margin)
{
    if (!IsDrawableSize(width, height)) {
        bitmap.Clear();
        return false;
    }
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull()) {
        bitmap.Clear();
        return false;
    }
    // Only the client area is painted; the rest keeps a defined black.
    canvas.fill(Qt::black);
    {
        const QRect client(QPoint(0, 0), window.ClientSize());
        QPainter painter(&canvas);
        painter.setClipRect(client);
        painter.fillRect(client, QColor::fromRgb(kBackground));
        // The fit is worked out against the full width and height. The margin only moves the
        // picture's top-left corner.
        const QSize fitted = FitSize(picture.width(), picture.height(), width, height);
        if (!fitted.isEmpty())
            painter.drawImage(QRect(QPoint(margin, margin), fitted), picture);
    }
    bitmap = FromImage(canvas);
    return true;
}

// Example: a 200 x 100 picture in a 50 x 50 target gives 100/50 = 2, which is not above 200/50 =
// 4, so the result is full width: 50 x (100*50/200) = 50 x 25. A 100 x 300 picture in 60 x 90
// gives 3.33 > 1.67, so the result is (100*90/300) x 90 = 30 x 90. An empty QSize comes back when
// any side is zero or negative.
QSize kestPreviewRenderer::FitSize(int w, int h, int W, int H)
{
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return QSize();
    // Taller than the target in proportion: full height. Otherwise, ties
    // included, full width. The other side is truncated toward zero.
    if (double(h) / H > double(w) / W)
        return QSize(int(std::trunc(double(qint64(w) * H) / h)), H);
    return QSize(W, int(std::trunc(double(qint64(h) * W) / w)));
}

bool kestPreviewRenderer::BitmapToPackedDib(const QImage& bitmap, const kestPreviewWindow* window,
                                            QByteArray& buffer)
{
    // The buffer is emptied first, so every false return leaves it empty.
    buffer.clear();
    if (!window || bitmap.isNull())
        return false;
    buffer = kestDibDecoder::Encode24(bitmap);
    return !buffer.isEmpty();
}

QImage kestPreviewRenderer::ToImage(const kestPreviewBitmap& bitmap)
{
    if (bitmap.IsNull())
        return QImage();
    // The QImage only wraps the bitmap's bytes, with four bytes per pixel and no row padding.
    // copy() gives the result its own pixels, independent of the bitmap's buffer.
    return QImage(reinterpret_cast<const uchar*>(bitmap.Pixels().constData()), bitmap.Width(), bitmap.Height(),
                  qsizetype(bitmap.Width()) * 4, QImage::Format_RGB32)
        .copy();
}

kestPreviewBitmap kestPreviewRenderer::FromImage(const QImage& image)
{
    if (image.isNull())
        return kestPreviewBitmap();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const qsizetype rowBytes = qsizetype(rgb.width()) * 4;
    // Rows are copied one at a time, so the bitmap holds exactly width*4 bytes per row whatever
    // line stride the image uses.
    QByteArray pixels(rowBytes * rgb.height(), Qt::Uninitialized);
    for (int y = 0; y < rgb.height(); ++y)
        memcpy(pixels.data() + rowBytes * y, rgb.constScanLine(y), size_t(rowBytes));
    return kestPreviewBitmap(rgb.width(), rgb.height(), std::move(pixels));
}

QImage kestPreviewRenderer::DecodeEncodedPicture(const QByteArray& data)
{
    QBuffer device;
    device.setData(data);
    if (!device.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&device);
    // The size announced in the file header is checked before decoding, so an oversized picture is
    // refused before its pixels are allocated. A header with no size goes on to decoding, and the
    // decoded size is checked instead.
    const QSize announced = reader.size();
    if (announced.isValid() && !IsDrawableSize(announced.width(), announced.height()))
        return QImage();
    const QImage decoded = reader.read();
    if (decoded.isNull() || !IsDrawableSize(decoded.width(), decoded.height()))
        return QImage();
    QImage opaque(decoded.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, decoded);
    return opaque;
}
