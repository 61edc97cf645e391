#pragma once
// The property names the vault keeps for itself, with their kind: 2 for the
// names whose values are never checked, 1 for the others. One set lives for
// the whole process; names are matched without regard to case.

#include "model/kestStringSet.h"

class kestCustPropReserved : public kestStringSet
{
public:
    kestCustPropReserved();
};

// The process's one reserved-name set, built on first use and destroyed at exit.
kestCustPropReserved& GetCustPropReserved();
