// How the pages that fill from the largest lists grow with the vault: the
// workflow page at 100, 1,000 and 10,000 statuses (every status chaining to
// the next by name, so each rule names another status), loaded, saved and
// with one status moved; the users and groups page at 200, 2,000 and 20,000
// users in a tenth as many groups of ten members; the custom properties page
// at 500, 5,000 and 50,000 definitions, loaded and saved. Each step is timed
// beside its floor in the same run: the same admin requests made straight on
// the connection, plus a bare fill of the same widgets with the same texts.
// The counters give each median, the ratio to the floor and the growth from
// the size ten times smaller.

#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "app/controls/kestCListCtrl.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestStatusInfo.h"
#include "model/kestUserInfo.h"
#include "pages/projects/kestPropertiesPP.h"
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

// The vault of one size, made once. Every vault has its application object
// and the pages reach theirs through the global one, so the one in use is
// made current again. Its server keeps no record of the connections, as a
// real one keeps none: tens of thousands of exchanges per step.
template <typename Vault> Vault& vaultOfSize(int size)
{
    // The widget application first, so that it ends after the vaults' pages.
    PageBenchApplication();
    static auto& vaults = PageBenchKept<std::map<int, std::unique_ptr<Vault>>>();
    auto& vault = vaults[size];
    if (!vault) {
        vault = std::make_unique<Vault>(size);
        vault->server.SetRecording(false);
    }
    SetKestApp(&vault->app);
    return *vault;
}

// A page's step timed beside its floor, with the growth from the size ten
// times smaller (each benchmark keeps its own medians).
template <typename Step, typename Floor> void measureStep(benchmark::State& state, Step step, Floor floor)
{
    static std::map<long, double> medians;
    paired::Run(state, step, floor);
    paired::SetGrowth(state, medians);
}

// The page's load beside the replayed requests plus the bare fill. A page
// that did not show every row (no templates, a failed read) fails the run
// rather than time an empty page.
template <typename Vault, typename Fill>
void measureLoad(benchmark::State& state, Vault& vault, Fill bareFill)
{
    measureStep(
        state,
        [&] {
            vault.page->OnSetActive();
            return vault.shown() == vault.rows();
        },
        [&] {
            const bool ok = vault.replay();
            bareFill();
            return ok;
        });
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
    int rows() const { return int(names.size()); }
    int shown() const { return page->GetStatusCount(); }
};

WorkflowVault& workflowVault(int statuses)
{
    return vaultOfSize<WorkflowVault>(statuses);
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

// The save beside the same three requests sent with the workflow as read.
void BM_WorkflowPageSave(benchmark::State& state)
{
    WorkflowVault& vault = workflowVault(int(state.range(0)));
    vault.page->OnSetActive();
    kestAdminConnection& admin = vault.app.m_adminConnection;
    kestStatusInfo workflow;
    if (vault.shown() != vault.rows() || admin.GetStatusInfo(workflow) != 0) {
        state.SkipWithError("the workflow was not read");
        return;
    }
    measureStep(
        state, [&] { return vault.page->SaveWorkflow(); },
        [&] {
            kestGlobalSettings settings;
            return admin.SetStatusInfo(workflow) == 0 && admin.GetGlobalSettings(settings) == 0 &&
                   admin.SetGlobalSettings(settings) == 0;
        });
}

// One status in the middle moved up and back down, beside swapping the two
// texts in the list and in both status combos.
void BM_WorkflowMoveStatus(benchmark::State& state)
{
    WorkflowVault& vault = workflowVault(int(state.range(0)));
    kestWorkflowPP& page = *vault.page;
    page.OnSetActive();
    if (vault.shown() != vault.rows()) {
        state.SkipWithError("the workflow was not shown");
        return;
    }
    const int middle = page.GetStatusCount() / 2;
    QListWidget list;
    QComboBox checkIn, otherRevs;
    list.addItems(vault.names);
    checkIn.addItems(vault.names);
    otherRevs.addItems(vault.names);
    auto swapTexts = [](auto setText, auto text, int a, int b) {
        const QString first = text(a);
        setText(a, text(b));
        setText(b, first);
    };
    measureStep(
        state,
        [&] {
            page.SelectStatus(middle);
            page.OnMoveStatusUp();
            page.OnMoveStatusDown();
            return page.GetSelectedStatus() == middle;
        },
        [&] {
            for (int twice = 0; twice < 2; ++twice) {
                swapTexts([&](int row, const QString& text) { list.item(row)->setText(text); },
                          [&](int row) { return list.item(row)->text(); }, middle, middle - 1);
                for (QComboBox* combo : {&checkIn, &otherRevs})
                    swapTexts([&](int row, const QString& text) { combo->setItemText(row, text); },
                              [&](int row) { return combo->itemText(row); }, middle, middle - 1);
            }
            return true;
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
    // The users and the logged-in administrator.
    int rows() const { return int(users.size()) + 1; }
    int shown() const
    {
        const auto* list = page->GetDlgItemAs<kestCListCtrl>(1207);
        return list ? list->GetItemCount() : -1;
    }
};

UsersVault& usersVault(int users)
{
    return vaultOfSize<UsersVault>(users);
}

// The same rows in two plain lists of the page's columns.
void bareUserRows(QStandardItemModel& usersModel, QStandardItemModel& membersModel, const QStringList& users)
{
    usersModel.clear();
    membersModel.clear();
    usersModel.setColumnCount(5);
    membersModel.setColumnCount(2);
    for (const QString& user : users) {
        usersModel.appendRow({new QStandardItem(user), new QStandardItem, new QStandardItem,
                              new QStandardItem, new QStandardItem});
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

// --- custom properties ----------------------------------------------------------------

struct PropertiesVault : PageBenchVault
{
    std::unique_ptr<kestPropertiesPP> page;
    QStringList names;

    explicit PropertiesVault(int definitions)
    {
        names = NumberedNames(QStringLiteral("Property "), definitions);
        server.State().SetCustPropDefs(DefinitionsWithPickLists(names));
        page = std::make_unique<kestPropertiesPP>();
        page->Create();
    }

    bool replay()
    {
        kestCustPropDefsInfo defs;
        return app.m_adminConnection.GetCustPropInfo(defs) == 0 && defs.GetCount() == names.size();
    }
    int rows() const { return int(names.size()); }
    int shown() const { return int(page->Names().size()); }
};

PropertiesVault& propertiesVault(int definitions)
{
    return vaultOfSize<PropertiesVault>(definitions);
}

void BM_PropertiesPageLoad(benchmark::State& state)
{
    PropertiesVault& vault = propertiesVault(int(state.range(0)));
    QListWidget list;
    measureLoad(state, vault, [&] {
        list.clear();
        list.addItems(vault.names);
    });
}

// The save beside the definitions as read sent straight back.
void BM_PropertiesPageSave(benchmark::State& state)
{
    PropertiesVault& vault = propertiesVault(int(state.range(0)));
    vault.page->OnSetActive();
    kestCustPropDefsInfo defs;
    if (vault.shown() != vault.rows() || vault.app.m_adminConnection.GetCustPropInfo(defs) != 0) {
        state.SkipWithError("the definitions were not read");
        return;
    }
    measureStep(
        state, [&] { return vault.page->SaveProperties(); },
        [&] { return vault.app.m_adminConnection.SetCustPropInfo(defs) == 0; });
}

} // namespace

BENCHMARK(BM_WorkflowPageLoad)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UsersPageLoad)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkflowPageSave)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkflowMoveStatus)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertiesPageLoad)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertiesPageSave)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
