// The archive form of a string list, loaded from arbitrary bytes, the way a
// record reads it from the server's reply.

#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "protocol/kestStringUtils.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    CMemFile file(reinterpret_cast<quint8*>(body.data()), size_t(body.size()));
    QStringList list;
    try {
        CArchive ar(&file, CArchive::load);
        SerializeStringArray(list, ar);
        // A second list right behind the first, as records carry them.
        SerializeStringArray(list, ar);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
