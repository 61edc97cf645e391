// One revision, as the answer of a revision request and inside a check-in.

#include "FuzzRecordReader.h"

#include "model/kestDocRevInfo2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<kestDocRevInfo2>(data, size);
    return 0;
}
