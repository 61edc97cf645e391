#include "testvault/TestVaultTreeReferences.h"

#include "testvault/TestVaultDocuments.h"
#include "testvault/TestVaultTree.h"

#include <QSet>

namespace {

TestVaultTreeNode leaf(const TestVaultDocument& document)
{
    TestVaultTreeNode node;
    node.Name = document.Name;
    node.Owner = document.Owner;
    node.TextC = document.Description;
    node.TextD = document.Number;
    if (const TestVaultRevision* latest = document.FindRevision(QString())) {
        node.TextA = latest->Name();
        node.TextB = latest->Status;
    }
    return node;
}

void addReferences(TestVaultTreeNode& node, const TestVaultDocument& document,
                   const QList<TestVaultDocument>& all, QSet<QString>& path)
{
    path.insert(document.Name.toLower());
    for (const TestVaultDocument& other : all) {
        if (path.contains(other.Name.toLower()) || !document.References(other.Name))
            continue;
        TestVaultTreeNode child = leaf(other);
        addReferences(child, other, all, path);
        node.Children.push_back(std::move(child));
    }
    path.remove(document.Name.toLower());
}

} // namespace

namespace TestVaultTreeReferences {

TestVaultTreeNode DocumentNode(const TestVaultDocument& document, const QList<TestVaultDocument>& all)
{
    TestVaultTreeNode node = leaf(document);
    QSet<QString> path;
    addReferences(node, document, all, path);
    return node;
}

} // namespace TestVaultTreeReferences
