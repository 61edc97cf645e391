#pragma once
// Ready-made vault contents: the demo vault of the run script, and the same
// vault at the size of a large site, to try the pages on.

#include <QtGlobal>

class TestVaultState;

class TestVaultSeed
{
public:
    // Users admin (password "admin", administrator), alice and bob; groups
    // Engineering and Purchasing; a few projects and workflow statuses.
    static void Demo(TestVaultState& state);

    // The demo vault with, after its own, kLargeStatuses more workflow
    // statuses, whose rules name other statuses, users and groups, and
    // kLargeUsers more users, each in one of the groups of kLargeGroupSize,
    // and a project of kLargeProjectDocuments documents to copy (assemblies
    // of kLargeAssemblyParts parts each). Takes well under a second.
    static constexpr int kLargeStatuses = 10000;
    static constexpr int kLargeUsers = 20000;
    static constexpr int kLargeGroupSize = 10;
    static constexpr const char* kLargeProject = "Plant";
    static constexpr int kLargeProjectDocuments = 2000;
    static constexpr int kLargeAssemblyParts = 9;
    static void Large(TestVaultState& state);

private:
    // Dates every document the state holds as in a vault in use, counted
    // back from start (seconds since 1970, UTC).
    static void DateDocuments(TestVaultState& state, qint64 start);
};
