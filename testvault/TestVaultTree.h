#pragma once
// The vault's document tree as the server sends it inside the vault answers:
// a table of document records (documents of equal name, in any case, once),
// then one link record per node, numbered in pre-order from the root (1),
// naming its first child, next sibling and parent by number and its
// document by index.

#include "testvault/TestVaultState.h"

#include <QString>

#include <vector>

class TestVaultWriter;

struct TestVaultTreeNode
{
    QString Name;
    QString TextA;
    QString TextB;
    QString TextC;
    QString TextD;
    QString TextE;
    QString Owner;
    // 0 to 4; other values travel as 0.
    qint32 State1 = 0;
    qint32 State2 = 0;
    // -127 to 127: 1 for a project.
    qint32 Kind = 0;
    // 0 to 2.
    qint32 Mark = 0;
    quint16 LinkValue = 0;
    bool LinkFlag1 = false;
    bool LinkFlag2 = false;
    std::vector<TestVaultTreeNode> Children;
};

namespace TestVaultTree {

constexpr qint32 kProjectKind = 1;

// The root and everything under it (the root has no siblings).
void Write(TestVaultWriter& out, const TestVaultTreeNode& root);

// The vault as a tree: a root, the projects by their parents, and under each
// project its documents (description in TextA, number in TextB, the latest
// revision in TextC and its status in TextD, as a node declares them).
TestVaultTreeNode FromVault(TestVaultState& state);

} // namespace TestVaultTree
