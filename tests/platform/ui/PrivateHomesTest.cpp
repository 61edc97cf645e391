// A widget test program reads and writes nothing of the user's own
// configuration, data, state or cache (the toolkit's dialog settings among
// them): its main gave it homes of its own before the application started.

#include "support/PrivateHomes.h"

#include <gtest/gtest.h>

TEST(PrivateHomes, TheWidgetTestProgramKeepsOutOfTheUsersHome)
{
    EXPECT_EQ(PlacesInTheUsersHome(), QStringList());
}

// Not the toolkit's runtime-<user> in the temporary folder, left behind.
TEST(PrivateHomes, TheWidgetTestProgramsRuntimeFolderIsItsOwn)
{
    EXPECT_EQ(RuntimeFolderOutsideTheHomes().toStdString(), "");
}
