// The main of the suites without widgets: every test program runs with
// homes and a state folder of its own, so no test reads or leaves anything
// (settings, reports, notes of kept copies) in the developer's real ones,
// whatever it writes.
#include "support/BuiltLooker.h"
#include "support/PrivateHomes.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const PrivateHomes homes;
    UseBuiltLooker();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
