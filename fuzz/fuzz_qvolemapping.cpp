// Reading the property mapping record from arbitrary bytes.

#include "model/kestQvOleMappingInfo.h"

#include "FuzzRecordRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestQvOleMappingInfo>(data, size);
    return 0;
}
