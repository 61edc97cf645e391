#pragma once
// A vault document as the copy-project suites seed it: owned by ann, one
// revision "A" whose configuration references the given documents.

#include "testvault/TestVaultDocuments.h"

#include <QStringList>

inline TestVaultDocument CopySourceDocument(const QString& name, const QString& project,
                                            const QStringList& references = {})
{
    TestVaultDocument d;
    d.Name = name;
    d.Project = project;
    d.Owner = QStringLiteral("ann");
    d.Description = name + QStringLiteral(" description");
    d.Number = QStringLiteral("N-") + name.left(4);
    TestVaultRevision revision;
    revision.Record.Rev = QStringLiteral("A");
    revision.Record.Configs.resize(1);
    TestVaultItemList items;
    for (const QString& reference : references) {
        TestVaultItem item;
        item.Name = reference;
        items.push_back(item);
    }
    if (!references.isEmpty())
        revision.Record.Configs[0].Lists[TestVaultConfig::Ref] = items;
    d.Revisions.append(revision);
    return d;
}
