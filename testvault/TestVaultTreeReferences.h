#pragma once
// Under a document node of the vault tree hang the documents its latest
// revision references, and under those theirs, each as a plain node wherever
// its project lies. A document shown again below the same document (used by
// two of its sub-assemblies, or by itself through a loop) is a link node at
// its second place, with nothing below it, so every reference tree is finite
// and shows each document's references once.

#include <QHash>
#include <QList>
#include <QString>

struct TestVaultDocument;
struct TestVaultTreeNode;

class TestVaultTreeReferences
{
public:
    // The documents by name, looked up without regard to case; all must
    // outlive this object.
    explicit TestVaultTreeReferences(const QList<TestVaultDocument>& all);

    // A document's node: its texts (latest revision, its status, description,
    // number), owner and referenced documents below it.
    TestVaultTreeNode DocumentNode(const TestVaultDocument& document) const;

private:
    void addReferences(TestVaultTreeNode& node, const TestVaultDocument& document,
                       QList<QString>& shown) const;

    QHash<QString, const TestVaultDocument*> m_byName;
};
