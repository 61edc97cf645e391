// The main of the suites without widgets: every test program runs with a
// state folder of its own, so no test reads or leaves notes of kept copies
// in the developer's real one, whatever it writes.
#include "support/TempStateFolder.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const TempStateFolder state;
    return RUN_ALL_TESTS();
}
