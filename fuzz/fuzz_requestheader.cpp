// The request header read from arbitrary bytes in both of its forms: the
// positional block of the request port and the archive of the admin port.

#include "FuzzRecordRead.h"

#include "platform/CArchive.h"
#include "platform/CMemFile.h"
#include "protocol/kestRequestHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestRequestHeader>(data, size);

    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CMemFile file(reinterpret_cast<quint8*>(bytes.data()), size_t(bytes.size()));
    kestRequestHeader header;
    try {
        CArchive ar(&file, CArchive::load);
        header.Serialize(ar);
        qint32 mode = 0;
        ar >> mode;
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
