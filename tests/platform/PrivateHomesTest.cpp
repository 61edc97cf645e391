// A test program reads and writes nothing of the user's own configuration,
// data, state or cache: its main gave it homes of its own.

#include "support/PrivateHomes.h"

#include <gtest/gtest.h>

TEST(PrivateHomes, TheTestProgramKeepsOutOfTheUsersHome)
{
    EXPECT_EQ(PlacesInTheUsersHome(), QStringList());
}

// Not the toolkit's runtime-<user> in the temporary folder, left behind.
TEST(PrivateHomes, TheTestProgramsRuntimeFolderIsItsOwn)
{
    EXPECT_EQ(RuntimeFolderOutsideTheHomes().toStdString(), "");
}
