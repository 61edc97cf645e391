#pragma once
// The vault of the copy-project benchmarks: a project "Machine" with
// sub-projects "Unit 0000", ..., 50 documents in each; and one fixture per
// size, made on first use.

#include "PageBenchApplication.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "protocol/kestConnection.h"
#include "testvault/TestVaultState.h"

#include <QStringListModel>
#include <QTableView>

#include <map>
#include <memory>
#include <utility>
#include <vector>

constexpr int kCopyBenchDocumentsPerProject = 50;

// The vault tree into root, as the copy dialog reads it; false when the
// request fails.
inline bool ReadCopyBenchTree(kestConnection& connection, kestTreeItem& root)
{
    CTime serverTime;
    CStringArray none1, none2;
    kestProjects projects;
    kestGlobalSettings settings;
    int code = -1;
    const bool ok = connection.GetVaultTree(0, serverTime, &root, &projects, &settings, none1, none2, code);
    kestProjects::DeleteList(projects);
    return ok && code == 0;
}

// The floor of the rows benchmarks: the vault tree read, the new names of
// the source project's subtree indented by their levels, and a plain table's
// column fitted to them, as the rows fit their name column; false when the
// tree or its source project is missing.
template <class Source> bool ReadCopyBenchTreeAndFitNames(kestConnection& connection, Source source)
{
    kestTreeItem root;
    const kestTreeItem* project = ReadCopyBenchTree(connection, root) ? source(root) : nullptr;
    if (project) {
        QStringList names;
        std::vector<std::pair<const kestTreeItem*, int>> pending{{project->m_Child, 0}};
        while (!pending.empty()) {
            auto [node, level] = pending.back();
            pending.pop_back();
            for (; node; node = node->m_Sibling) {
                names.append(QString(2 * level, QLatin1Char(' ')) + node->Name() + QStringLiteral(" Copy"));
                if (node->m_Child)
                    pending.push_back({node->m_Child, level + 1});
            }
        }
        QStringListModel model(names);
        QTableView view;
        view.setModel(&model);
        view.resizeColumnToContents(0);
    }
    kestTreeItem::DeleteTree(&root, false);
    return project != nullptr;
}

// The number of documents seeded.
inline int SeedMachineWithUnits(TestVaultState& vault, int subProjects)
{
    TestVaultProjectInfo main;
    main.Description = QStringLiteral("Machine");
    vault.CreateProject("Machine", main);
    int documents = 0;
    for (int p = 0; p < subProjects; ++p) {
        const QString project = QStringLiteral("Unit %1").arg(p, 4, 10, QLatin1Char('0'));
        TestVaultProjectInfo info;
        info.Description = project + QStringLiteral(" parts");
        info.Parent = QStringLiteral("Machine");
        vault.CreateProject(project, info);
        for (int i = 0; i < kCopyBenchDocumentsPerProject; ++i) {
            TestVaultDocument d;
            d.Name = QStringLiteral("%1 Part %2.tvrprt").arg(project).arg(i, 3, 10, QLatin1Char('0'));
            d.Project = project;
            d.Owner = QStringLiteral("ann");
            d.Description = QStringLiteral("Part %1").arg(i);
            TestVaultRevision revision;
            revision.Record.Rev = QStringLiteral("A");
            d.Revisions.append(revision);
            vault.Documents().AddDocument(d);
            ++documents;
        }
    }
    return documents;
}

template <class Fixture> Fixture& CopyBenchFixture(int subProjects)
{
    static auto& fixtures = PageBenchKept<std::map<int, std::unique_ptr<Fixture>>>();
    auto& f = fixtures[subProjects];
    if (!f)
        f = std::make_unique<Fixture>(subProjects);
    return *f;
}
