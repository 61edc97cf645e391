#pragma once
// Asks for the unused toolbox documents that are not revision-managed.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetUnusedNonRevManagedDocsInfo : public kestRequestInfoNoParams
{
public:
    kestRequestGetUnusedNonRevManagedDocsInfo() : kestRequestInfoNoParams(1501) {}
};
