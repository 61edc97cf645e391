#pragma once
// A small player of 16-bit Windows metafiles: enough of the record set to show
// the thumbnails and previews that documents and the server carry (window
// origin and extent, pens and brushes, lines, rectangles, ellipses, polygons
// and stretched device-independent bitmaps). Records it does not know are
// stepped over, so such a picture shows what the known records draw.
//
// The bits come from outside, so they are walked and checked before anything
// is drawn: every record must lie inside the buffer, and every parameter is
// read only after its record was found long enough to hold it.

#include <QByteArray>
#include <QRect>

class QPainter;

class kestMetafilePlayer
{
public:
    static constexpr int kHeaderSize = 18;

    // True when the bits are a metafile: a memory or disk metafile header of
    // nine words, version 1 or 3, then records that fill the buffer up to the
    // end-of-file record or to its last byte.
    static bool IsMetafile(const QByteArray& bits);

    // Plays the metafile into target: the window extent, when the metafile sets
    // one, is stretched onto the target rectangle. False when the bits are no
    // metafile; nothing is drawn then.
    static bool Play(const QByteArray& bits, QPainter& painter, const QRect& target);
};
