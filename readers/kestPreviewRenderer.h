#pragma once
// Draws preview data into a bitmap of the size in which it will be shown: the
// picture scaled onto the preview background with its aspect ratio kept,
// clipped to the client area of the window that shows it. Both the local
// preview readers and the server's preview requests draw through it.

#include "protocol/kestPreviewDrawer.h"

#include <QImage>

class kestPreviewRenderer : public kestPreviewDrawer
{
public:
    // COLORREF 0x00DACECE: red 206, green 206, blue 218.
    static constexpr QRgb kBackground = 0xFFCECEDA;
    // What a window shows before anything was played into it.
    static constexpr QRgb kWindowBackground = 0xFFFFFFFF;

    bool DrawPreviewImage(int kind, QByteArray data, int size, kestPreviewWindow* window,
                          kestPreviewBitmap& bitmap, int width, int height, int margin) override;
    QByteArray SetWinMetaFileBits(const QByteArray& bits) override;

    // A packed 24-bit DIB of the bitmap; false, with the buffer empty, for a
    // null bitmap or without a window.
    static bool BitmapToPackedDib(const QImage& bitmap, const kestPreviewWindow* window, QByteArray& buffer);

    // The size a w x h picture takes in a W x H target with its aspect ratio kept.
    static QSize FitSize(int w, int h, int W, int H);

    static QImage ToImage(const kestPreviewBitmap& bitmap);
    static kestPreviewBitmap FromImage(const QImage& image);
    // Encoded pictures are laid over opaque white, as their transparent parts show.
    static QImage DecodeEncodedPicture(const QByteArray& data);

private:
    // The picture into a new width x height bitmap; false when nothing can be made.
    static bool DrawPicture(const QImage& picture, const kestPreviewWindow& window, kestPreviewBitmap& bitmap,
                            int width, int height, int margin);
};
