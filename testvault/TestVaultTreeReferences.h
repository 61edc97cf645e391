#pragma once
// Under a document node of the vault tree hang the documents its latest
// revision references, and under those theirs, as the vault shows them. A
// document met again on its own path ends the chain there, so a reference
// loop gives a finite tree.

#include <QList>

struct TestVaultDocument;
struct TestVaultTreeNode;

namespace TestVaultTreeReferences {

// A document's node: its texts (latest revision, its status, description,
// number), owner and referenced documents below it.
TestVaultTreeNode DocumentNode(const TestVaultDocument& document, const QList<TestVaultDocument>& all);

} // namespace TestVaultTreeReferences
