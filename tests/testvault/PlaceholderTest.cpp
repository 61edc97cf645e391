/*
 * Registers one empty test in the TestVault suite, which passes whenever it runs.
 */
#include <gtest/gtest.h>
TEST(TestVault, Placeholder) {}
