#pragma once
// The compressed container the server sends bulk data in: U (the image's
// length) and P (the body's length) as int32, then P bytes of a zlib stream
// whose inflated form is the U-byte image. An empty image is the header
// (0, 0) alone.

#include <QByteArray>

namespace TestVaultNetContainer {

QByteArray Pack(const QByteArray& image, int level = 1);

} // namespace TestVaultNetContainer
