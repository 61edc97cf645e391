// The answer to the global-settings request read from arbitrary bytes, with
// no record lent, so the response makes its own.

#include "FuzzRecordRead.h"

#include "protocol/kestResponseGetGlobalSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestResponseGetGlobalSettings>(data, size);
    return 0;
}
