#pragma once
// Under a document node of the vault tree hang the documents its latest
// revision references, and under those theirs, as the vault shows them: as
// link nodes, since each document's own place is below its project. A
// document met again on its own path ends the chain there, so a reference
// loop gives a finite tree.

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
                       QList<QString>& path) const;

    QHash<QString, const TestVaultDocument*> m_byName;
};
