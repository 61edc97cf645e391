// The packed DIB reader and the metafile player over arbitrary bytes, and the
// preview drawing that puts both behind one call.
//
// Input: byte 0 picks the preview kind (low two bits), the rest is the data.

#include "protocol/kestPreviewWindow.h"
#include "readers/kestDibDecoder.h"
#include "readers/kestPreviewRenderer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] & 3;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QImage image;
    kestDibDecoder::Decode(bytes, image);

    kestPreviewRenderer renderer;
    kestPreviewWindow window(QSize(48, 40));
    kestPreviewBitmap bitmap;
    renderer.DrawPreviewImage(kind, bytes, int(bytes.size()), &window, bitmap, 64, 48, 2);
    return 0;
}
