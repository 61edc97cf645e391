// The bulk load's reading of a DWG or DXF drawing it adds: whether it is a
// binary DWG (which the add log notes), and its external references through
// the references reader. Only reads: a fuzzed file is never written.
//
// The bytes go to a temporary file first, as the reader only opens paths;
// once named as a DWG drawing and once as a DXF one.

#include "platform/DxfDrawing.h"
#include "readers/kestAutoCADReferencesUtils.h"

#include "FuzzInputFile.h"

#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* suffix : {"dwg", "dxf"}) {
        const QString path = FuzzInputPath("fuzz_dwgreferences", suffix);
        if (!WriteFuzzInput(path, data, size))
            return 0;
        DxfDrawing::IsBinaryDwg(path);
        QList<DwgReference> references;
        kestAutoCADReferencesUtils(path).GetReferences(&references);
        QFile::remove(path);
    }
    return 0;
}
