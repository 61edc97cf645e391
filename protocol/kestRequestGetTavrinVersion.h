#pragma once
// Asks for the CAD version that saved one revision.

#include "protocol/kestRequestDocRev.h"

class kestRequestGetTavrinVersion : public kestRequestDocRev<103>
{
};
