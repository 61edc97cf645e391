/*
 * Builds the compressed container with zlib: a header of two int32 lengths, then the deflated
 * bytes. An empty image gets the header alone. A compression failure throws.
 */
#include "testvault/TestVaultNetContainer.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultWriter.h"

#include <zlib.h>

namespace TestVaultNetContainer {

QByteArray Pack(const QByteArray& image, int level)
{
    TestVaultWriter out;
    if (image.isEmpty()) {
        out.Int(0);
        out.Int(0);
        return out.Bytes();
    }
    // compressBound gives the worst-case size; compress2 lowers packedLength to the bytes actually
    // used, and truncate keeps only those.
    uLongf packedLength = compressBound(uLong(image.size()));
    QByteArray packed(qsizetype(packedLength), '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                  reinterpret_cast<const Bytef*>(image.constData()), uLong(image.size()), level) != Z_OK)
        throw TestVaultError("server file does not compress");
    packed.truncate(qsizetype(packedLength));
    out.Int(qint32(image.size()));
    out.Int(qint32(packed.size()));
    out.Raw(packed);
    return out.Bytes();
}

} // namespace TestVaultNetContainer
