#include "operations/kestRefInfo.h"

// Known by name, never made from an archive.
const CRuntimeClass kestRefInfo::classkestRefInfo = {"kestRefInfo", 0xFFFF, nullptr};
