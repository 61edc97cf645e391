#pragma once
// Asks for the update stamp of one revision.

#include "protocol/kestRequestDocRev.h"

class kestRequestGetUpdateStamp : public kestRequestDocRev<83>
{
};
