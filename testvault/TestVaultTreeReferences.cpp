#include "testvault/TestVaultTreeReferences.h"

#include "testvault/TestVaultDocuments.h"
#include "testvault/TestVaultTree.h"

namespace {

TestVaultTreeNode leaf(const TestVaultDocument& document)
{
    TestVaultTreeNode node;
    node.Name = document.Name;
    // The node's texts in their declared order: description, number,
    // revision, owner, status.
    node.TextA = document.Description;
    node.TextB = document.Number;
    node.Owner = document.Owner;
    node.State2 = document.TreeState;
    if (const TestVaultRevision* latest = document.FindRevision(QString())) {
        node.TextC = latest->Name();
        node.TextD = latest->Status;
    }
    return node;
}

} // namespace

TestVaultTreeReferences::TestVaultTreeReferences(const QList<TestVaultDocument>& all)
{
    for (const TestVaultDocument& document : all)
        m_byName.insert(document.Name.toLower(), &document);
}

TestVaultTreeNode TestVaultTreeReferences::DocumentNode(const TestVaultDocument& document) const
{
    TestVaultTreeNode node = leaf(document);
    QList<QString> path;
    addReferences(node, document, path);
    return node;
}

void TestVaultTreeReferences::addReferences(TestVaultTreeNode& node, const TestVaultDocument& document,
                                            QList<QString>& path) const
{
    const TestVaultRevision* latest = document.FindRevision(QString());
    if (!latest)
        return;
    path.append(document.Name.toLower());
    QList<QString> added;
    for (const TestVaultConfig& config : latest->Record.Configs) {
        for (int list : {TestVaultConfig::Ref, TestVaultConfig::ExtRef}) {
            if (!config.Lists[list])
                continue;
            for (const TestVaultItem& item : *config.Lists[list]) {
                const QString key = item.Name.toLower();
                const TestVaultDocument* referenced = m_byName.value(key);
                if (!referenced || path.contains(key) || added.contains(key))
                    continue;
                added.append(key);
                // Shown again below the document that references it: a link.
                // Its own place is below its project.
                TestVaultTreeNode child = leaf(*referenced);
                child.LinkFlag1 = true;
                addReferences(child, *referenced, path);
                node.Children.push_back(std::move(child));
            }
        }
    }
    path.removeLast();
}
