#pragma once
// Asks for the title-block definitions and their options.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetAcadDrawingInfo : public kestRequestInfoNoParams
{
public:
    explicit kestRequestGetAcadDrawingInfo(int requestCode) : kestRequestInfoNoParams(requestCode) {}
};
