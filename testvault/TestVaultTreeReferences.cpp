/*
 * Builds a document's node and, recursively, nodes for the documents its revision references
 * through each configuration's Ref and ExtRef lists. Lookups go through a case-insensitive name
 * index that holds pointers into the caller's document list. A shared list of names already
 * expanded turns a document's second appearance anywhere below the same top document into a
 * childless link node.
 */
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
    // If no revision is found, TextC and TextD stay empty.
    if (const TestVaultRevision* latest = document.FindRevision(QString())) {
        node.TextC = latest->Name();
        node.TextD = latest->Status;
    }
    return node;
}

} // namespace

TestVaultTreeReferences::TestVaultTreeReferences(const QList<TestVaultDocument>& all)
{
    // When names are equal without case, the last document inserted is kept.
    for (const TestVaultDocument& document : all)
        m_byName.insert(document.Name.toLower(), &document);
}

TestVaultTreeNode TestVaultTreeReferences::DocumentNode(const TestVaultDocument& document) const
{
    TestVaultTreeNode node = leaf(document);
    // Starting with the document's own name makes a reference back to itself a link.
    QList<QString> shown{document.Name.toLower()};
    addReferences(node, document, shown);
    return node;
}

void TestVaultTreeReferences::addReferences(TestVaultTreeNode& node, const TestVaultDocument& document,
                                            QList<QString>& shown) const
{
    const TestVaultRevision* latest = document.FindRevision(QString());
    if (!latest)
        return;
    // added is kept per node, so a name listed in several configurations, or in both lists, gives
    // one child. shown is shared across the whole tree below the top document, so a document
    // reached by two branches is expanded only at its first place.
    QList<QString> added;
    for (const TestVaultConfig& config : latest->Record.Configs) {
        for (int list : {TestVaultConfig::Ref, TestVaultConfig::ExtRef}) {
            if (!config.Lists[list])
                continue;
            for (const TestVaultItem& item : *config.Lists[list]) {
                const QString key = item.Name.toLower();
                // Names missing from the index are skipped.
                const TestVaultDocument* referenced = m_byName.value(key);
                // One configuration's list or another's naming it again
                // shows it once below this document.
                if (!referenced || added.contains(key))
                    continue;
                added.append(key);
                TestVaultTreeNode child = leaf(*referenced);
                if (shown.contains(key)) {
                    // Its second place below the same document: a link.
                    child.LinkFlag1 = true;
                } else {
                    shown.append(key);
                    addReferences(child, *referenced, shown);
                }
                node.Children.push_back(std::move(child));
            }
        }
    }
}
