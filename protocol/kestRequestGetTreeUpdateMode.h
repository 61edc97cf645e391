#pragma once
// Asks how the server updates the document tree.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetTreeUpdateMode : public kestRequestInfoNoParams
{
public:
    kestRequestGetTreeUpdateMode() : kestRequestInfoNoParams(81) {}
};
