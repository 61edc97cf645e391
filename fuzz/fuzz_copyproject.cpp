// Reading the copy-project request record from arbitrary bytes.

#include "model/kestCopyProjectInfo.h"

#include "FuzzRecordRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestCopyProjectInfo>(data, size);
    return 0;
}
