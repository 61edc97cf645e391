// The property names of a sample document, as the project page's property
// search reads them from a file the user picks. Only reads.
//
// The bytes go to a temporary file first, as the reader only opens paths.

#include "readers/kestSamplePropertyNames.h"

#include "FuzzGsfLeaks.h"
#include "FuzzInputFile.h"

#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = FuzzInputPath("fuzz_samplepropertynames", "tvrprt");
    if (!WriteFuzzInput(path, data, size))
        return 0;
    QStringList names;
    ReadSamplePropertyNames(path, names);
    QFile::remove(path);
    return 0;
}
