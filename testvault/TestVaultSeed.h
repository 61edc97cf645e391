#pragma once
// Ready-made vault contents: the demo vault of the run script.

class TestVaultState;

class TestVaultSeed
{
public:
    // Users admin (password "admin", administrator), alice and bob; groups
    // Engineering and Purchasing; a few projects and workflow statuses.
    static void Demo(TestVaultState& state);
};
