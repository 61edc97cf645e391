// A property list: a count, then label and value pairs.

#include "FuzzRecordReader.h"

#include "model/kestPropertyInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestPropertyInfo>(data, size);
    return 0;
}
