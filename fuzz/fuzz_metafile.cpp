// The metafile player over arbitrary bytes: the document thumbnails and the
// server's previews of kind 2 are played by it. Whatever the bytes, the
// check, the renderer's acceptance and the play agree, and a play ends.
//
// Input: byte 0 picks the target's size (low nibble: width step, high:
// height step), the rest is the metafile.

#include "readers/kestMetafilePlayer.h"
#include "readers/kestPreviewRenderer.h"

#include <QImage>
#include <QPainter>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int width = 8 + 8 * (data[0] & 0x0F);
    const int height = 8 + 8 * (data[0] >> 4);
    const QByteArray bits(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const bool metafile = kestMetafilePlayer::IsMetafile(bits);
    if (kestPreviewRenderer().SetWinMetaFileBits(bits).isEmpty() == metafile)
        __builtin_trap();

    // Drawn as the preview window draws it: clipped to its client area.
    QImage surface(width, height, QImage::Format_RGB32);
    surface.fill(Qt::white);
    bool played = false;
    {
        QPainter painter(&surface);
        painter.setClipRect(surface.rect());
        played = kestMetafilePlayer::Play(bits, painter, surface.rect());
    }
    if (played != metafile)
        __builtin_trap();
    return 0;
}
