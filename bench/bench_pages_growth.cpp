// How the two pages that fill from the largest lists grow with the vault:
// the workflow page at 100, 1,000 and 10,000 statuses (every status chaining
// to the next by name, so each rule names another status) and the users and
// groups page at 200, 2,000 and 20,000 users in a tenth as many groups of ten
// members. Each load is timed beside its floor in the same run: the same
// admin requests made straight on the connection, plus a bare fill of the
// same widgets with the same texts. The counters give each median, the ratio
// to the floor and the growth from the size ten times smaller.

#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestStatusInfo.h"
#include "model/kestUserInfo.h"
#include "pages/server/kestUsersGroupsPP.h"
#include "pages/server/kestWorkflowPP.h"
#include "testvault/TestVaultWorkflow.h"

#include <QComboBox>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// The measured median of each size, for the growth of the next.
double growth(std::map<long, double>& medians, long size, double measuredMs)
{
    medians[size] = measuredMs;
    const auto smaller = medians.find(size / 10);
    return smaller != medians.end() && smaller->second > 0 ? measuredMs / smaller->second : 0;
}

// The page's load timed beside its floor: the replayed requests plus the
// bare fill. Connections the test vault records are dropped after each.
template <typename Vault, typename Fill>
void measureLoad(benchmark::State& state, Vault& vault, Fill bareFill)
{
    static std::map<long, double> medians;
    paired::Run(
        state,
        [&] {
            vault.page->OnSetActive();
            vault.server.ClearConnections();
            return true;
        },
        [&] {
            const bool ok = vault.replay();
            bareFill();
            vault.server.ClearConnections();
            return ok;
        });
    state.counters["growth"] = growth(medians, state.range(0), state.counters["measured_ms"]);
}

// --- workflow ---------------------------------------------------------------------

struct WorkflowVault : PageBenchVault
{
    std::unique_ptr<kestWorkflowPP> page;
    QStringList names;

    explicit WorkflowVault(int statuses)
    {
        names = NumberedNames(QStringLiteral("Status "), statuses);
        TestVaultStatusInfo info;
        info.Active = 1;
        for (int i = 0; i < statuses; ++i) {
            TestVaultStatusItem item{names[i], {}};
            TestVaultStatusRule access;
            access.Type = 5;
            item.Rules.append(access);
            TestVaultStatusRule next;
            next.Type = 4;
            next.Behavior = 5;
            next.Text = names[(i + 1) % statuses];
            item.Rules.append(next);
            TestVaultStatusRule other;
            other.Type = 7;
            other.Behavior = 5;
            other.Text = names[statuses - 1];
            item.Rules.append(other);
            info.Items.append(item);
        }
        TestVaultWorkflow::Store(server.State(), info);
        page = std::make_unique<kestWorkflowPP>();
        page->Create();
    }

    // The page's own requests, made on the connection alone.
    bool replay()
    {
        kestAdminConnection& admin = app.m_adminConnection;
        kestStatusInfo workflow;
        kestProjects projects;
        QStringList users, groups;
        kestGlobalSettings settings;
        const int projectsReply = admin.GetProjects(projects);
        // An empty vault answers 304 for its projects, which the page accepts.
        const bool ok = admin.GetStatusInfo(workflow) == 0 && (projectsReply == 0 || projectsReply == 304) &&
                        admin.GetUsers(users) == 0 && admin.GetGroups(groups) == 0 &&
                        admin.GetGlobalSettings(settings) == 0;
        kestProjects::DeleteList(projects);
        return ok && workflow.GetItemCount() == names.size();
    }
};

WorkflowVault& workflowVault(int statuses)
{
    static std::map<int, std::unique_ptr<WorkflowVault>> vaults;
    auto& vault = vaults[statuses];
    if (!vault)
        vault = std::make_unique<WorkflowVault>(statuses);
    return *vault;
}

void BM_WorkflowPageLoad(benchmark::State& state)
{
    WorkflowVault& vault = workflowVault(int(state.range(0)));
    QListWidget list;
    QComboBox checkIn, otherRevs;
    measureLoad(state, vault, [&] {
        list.clear();
        checkIn.clear();
        otherRevs.clear();
        list.addItems(vault.names);
        checkIn.addItems(vault.names);
        otherRevs.addItems(vault.names);
    });
}

// --- users and groups -------------------------------------------------------------------

struct UsersVault : PageBenchVault
{
    std::unique_ptr<kestUsersGroupsPP> page;
    QStringList users;
    QStringList groups;

    explicit UsersVault(int userCount)
    {
        users = NumberedNames(QStringLiteral("user"), userCount);
        groups = NumberedNames(QStringLiteral("group"), qMax(1, userCount / 10));
        QList<std::pair<QString, QStringList>> members;
        for (int g = 0; g < groups.size(); ++g) {
            QStringList ten;
            for (int m = 0; m < 10; ++m)
                ten.append(users[(g * 10 + m * 7) % users.size()]);
            members.append({groups[g], ten});
        }
        server.State().AddUsersAndGroups(users, members);
        page = std::make_unique<kestUsersGroupsPP>();
        page->Create();
    }

    // The page's own requests: the users, each user's record, the groups and
    // every group's members (the chosen group's twice, as the page reads it).
    bool replay()
    {
        kestAdminConnection& admin = app.m_adminConnection;
        QStringList names, groupNames;
        if (admin.GetUsers(names) != 0 || admin.GetGroups(groupNames) != 0 || admin.GetUsers(names) != 0)
            return false;
        for (const QString& name : std::as_const(names)) {
            kestUserInfo record;
            if (!admin.GetUserInfo(name, record).IsOK())
                return false;
        }
        QStringList members, second;
        if (!groupNames.isEmpty() && admin.GetGroupMembers(groupNames.first(), members, second) != 0)
            return false;
        for (const QString& group : std::as_const(groupNames))
            if (admin.GetGroupMembers(group, members, second) != 0)
                return false;
        return true;
    }
};

UsersVault& usersVault(int users)
{
    static std::map<int, std::unique_ptr<UsersVault>> vaults;
    auto& vault = vaults[users];
    if (!vault)
        vault = std::make_unique<UsersVault>(users);
    return *vault;
}

// The same rows in two plain lists of the page's columns.
void bareUserRows(QStandardItemModel& usersModel, QStandardItemModel& membersModel, const QStringList& users)
{
    usersModel.clear();
    membersModel.clear();
    usersModel.setColumnCount(5);
    membersModel.setColumnCount(2);
    for (const QString& user : users) {
        usersModel.appendRow({new QStandardItem(user), new QStandardItem, new QStandardItem, new QStandardItem,
                              new QStandardItem});
        membersModel.appendRow({new QStandardItem(user), new QStandardItem});
    }
}

void BM_UsersPageLoad(benchmark::State& state)
{
    UsersVault& vault = usersVault(int(state.range(0)));
    QStandardItemModel usersModel, membersModel;
    QTreeView usersView, membersView;
    usersView.setModel(&usersModel);
    membersView.setModel(&membersModel);
    measureLoad(state, vault, [&] { bareUserRows(usersModel, membersModel, vault.users); });
}

} // namespace

BENCHMARK(BM_WorkflowPageLoad)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UsersPageLoad)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
