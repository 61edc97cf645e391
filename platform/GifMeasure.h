#pragma once
// What playing a GIF animation costs, read from its blocks without decoding
// a pixel: each frame is painted onto a picture of the logical screen (grown
// to a frame that reaches past it), so the pixels painted over the whole
// animation are its frames' count times their areas. A small file may name
// a huge screen and many frames; its cost is known before any is decoded.

#include <QByteArrayView>
#include <QtGlobal>

struct GifMeasure
{
    int width = 0;  // the logical screen
    int height = 0;
    qint64 frames = 0;
    qint64 pixels = 0; // painted over all frames
};

// False when the bytes are no GIF. Frames are counted up to the trailer, or
// up to where the bytes end or stop making sense, as a player stops there.
bool MeasureGif(QByteArrayView bytes, GifMeasure& measure);
