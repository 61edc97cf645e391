// A configuration list with its optional item and property lists, nested to any depth.

#include "FuzzRecordReader.h"

#include "model/kestConfigInfo.h"
#include "model/kestItemInfo.h"
#include "model/kestPropertyInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestConfigInfo>(data, size);
    return 0;
}
