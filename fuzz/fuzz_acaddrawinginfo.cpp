// Reading the title-block definitions and search options from arbitrary
// bytes, into an owning payload as an answer would fill it.

#include "model/kestAcadDrawingData.h"
#include "model/kestAcadDrawingInfo.h"

#include "FuzzRecordRead.h"

namespace {

class OwningDrawingInfo : public kestAcadDrawingInfo
{
public:
    OwningDrawingInfo() { Init(nullptr, nullptr, 1); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRecordRead<OwningDrawingInfo>(data, size);
    return 0;
}
