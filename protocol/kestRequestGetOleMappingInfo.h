#pragma once
// Asks for the mapping of vault properties to OLE document properties.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetOleMappingInfo : public kestRequestInfoNoParams
{
public:
    explicit kestRequestGetOleMappingInfo(int requestCode) : kestRequestInfoNoParams(requestCode) {}
};
