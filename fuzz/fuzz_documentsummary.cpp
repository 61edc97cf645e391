// The document summary in both of its forms. Byte 0 chooses: odd, the
// framework archive; even, the positional stream. The rest is the input.

#include "FuzzRecordReader.h"

#include "model/kestDocumentSummary.h"
#include "platform/CArchive.h"
#include "platform/CMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0) {
        FuzzRecordRead<kestDocumentSummary>(data + 1, size - 1);
        return 0;
    }
    QByteArray copy(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    CMemFile file(reinterpret_cast<quint8*>(copy.data()), size_t(copy.size()));
    kestDocumentSummary summary;
    try {
        CArchive ar(&file, CArchive::load);
        summary.Serialize(ar);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
