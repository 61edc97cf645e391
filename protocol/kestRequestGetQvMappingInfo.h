#pragma once
// Asks for the mapping of vault properties to CAD document properties.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetQvMappingInfo : public kestRequestInfoNoParams
{
public:
    explicit kestRequestGetQvMappingInfo(int requestCode) : kestRequestInfoNoParams(requestCode) {}
};
