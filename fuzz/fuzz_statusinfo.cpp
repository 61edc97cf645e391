// Reading the workflow record with its statuses and rules from arbitrary bytes.

#include "model/kestStatusInfo.h"

#include "FuzzRecordRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestStatusInfo>(data, size);
    return 0;
}
