// Reading a status set from arbitrary bytes, then checking it.

#include "model/kestStatusSet.h"

#include "FuzzRecordRead.h"

namespace {

class CheckedStatusSet : public kestStatusSet
{
public:
    int Read(XMLStore& store) override
    {
        const int result = kestStatusSet::Read(store);
        Validate();
        return result;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<CheckedStatusSet>(data, size);
    return 0;
}
