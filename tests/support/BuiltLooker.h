#pragma once
// The test and benchmark programs lie apart from the looking program, which
// the program runs only from beside itself: their mains name the one this
// build made, before any look.

#include "platform/ShellLookProgram.h"

inline void UseBuiltLooker()
{
    ShellLook::UseLooker(QByteArrayLiteral(KEST_LOOKER_BUILT));
}
