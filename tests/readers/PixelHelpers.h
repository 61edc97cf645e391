/*
 * Shared opaque colours in QRgb form, a solid-colour image maker, and a pixel look-up that renders
 * a kestPreviewBitmap to a QImage through the preview renderer before sampling.
 */
#pragma once
// Colours and pixel look-ups the reader tests share.

#include "readers/kestPreviewRenderer.h"

#include <QImage>

inline constexpr QRgb kRed = 0xFFFF0000;
inline constexpr QRgb kGreen = 0xFF00FF00;
inline constexpr QRgb kBlue = 0xFF0000FF;
inline constexpr QRgb kBlack = 0xFF000000;
inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kGrey = 0xFF808080;

inline QImage Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

inline QRgb At(const kestPreviewBitmap& bitmap, int x, int y)
{
    return kestPreviewRenderer::ToImage(bitmap).pixel(x, y);
}
