#pragma once
// What the connection's preview operations need of the document readers:
// drawing preview data of a given kind into a bitmap, and making a playable
// metafile of metafile bits. The wire layer knows no drawing library, so the
// readers implement this and the application hands the connection one.
//
// Preview kinds, shared by the server's preview requests, the local preview
// readers and the drawer.

#include "protocol/kestPreviewBitmap.h"

#include <QByteArray>

class kestPreviewWindow;

namespace kestPreviewKind {
constexpr int none = 0;
constexpr int packedDib = 1;    // a BITMAPINFOHEADER, its colour table, then the pixel rows
constexpr int metafileBits = 2; // the bits of a 16-bit Windows metafile, no placeable header
constexpr int encoded = 3;      // the bytes of a PNG, BMP, GIF or JPEG file
} // namespace kestPreviewKind

class kestPreviewDrawer
{
public:
    virtual ~kestPreviewDrawer() = default;

    // Draws data of the given kind into a new bitmap of width x height, the
    // picture at (margin, margin) with its aspect ratio kept, on the preview
    // background, clipped to the window's client area. The data is taken over
    // (the value is the drawer's), so no caller frees anything on any path.
    // size is what the sender stated; when it is not the length of data
    // nothing is drawn and the result is false.
    //
    // Packed DIB: true with the bitmap in the slot; false when the data is no
    // valid picture (the slot is then null, or untouched when the header gives
    // a zero width or height). Metafile bits: played into the window's surface
    // within (0, 0, width, height), the slot untouched; false when the bits form
    // no metafile. Encoded picture: decoded and drawn as a packed DIB; false,
    // the slot untouched, when the bytes decode to no picture. Any other kind
    // draws nothing and gives true. No data or no window gives false.
    virtual bool DrawPreviewImage(int kind, QByteArray data, int size, kestPreviewWindow* window,
                                  kestPreviewBitmap& bitmap, int width, int height, int margin) = 0;

    // The metafile that the bits form, ready to be played; empty when they form
    // none (the null handle of a failed conversion).
    virtual QByteArray SetWinMetaFileBits(const QByteArray& bits) = 0;
};
