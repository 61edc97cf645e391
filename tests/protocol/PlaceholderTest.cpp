/*
 * Registers one empty test in the Protocol suite.
 */
#include <gtest/gtest.h>
TEST(Protocol, Placeholder) {}
