// An item list: referenced documents, each with its own configurations.

#include "FuzzRecordReader.h"

#include "model/kestConfigInfo.h"
#include "model/kestItemInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestItemInfo>(data, size);
    return 0;
}
