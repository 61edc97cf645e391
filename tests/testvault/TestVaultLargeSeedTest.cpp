// The large demo vault as the program sees it: the lists it serves have
// their full size, and every name a workflow rule holds is one the vault
// knows, so the workflow page's lookups all find something.

#include "model/kestStatusInfo.h"
#include "model/kestStatusRule.h"
#include "protocol/kestAdminConnection.h"
#include "testvault/TestVaultDocuments.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultServer.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Folds each name's case into a set. A set smaller than its list shows two names that differ only
// in case, and lookups in the set ignore case.
QSet<QString> folded(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& name : names)
        set.insert(name.toCaseFolded());
    return set;
}

} // namespace

TEST(TestVaultLargeSeed, ServesTheDemoVaultWithThousandsOfStatusesUsersAndGroups)
{
    TestVaultServer server;
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    // The seed goes into the running server's state, and the admin connection then reads it back.
    TestVaultSeed::Large(server.State());
    kestAdminConnection admin;
    // Init reports success with 1, while the Get calls below report it with 0.
    ASSERT_EQ(admin.Init("127.0.0.1", server.AdminPort(), "admin", "admin", 3), 1);

    QStringList users, groups;
    ASSERT_EQ(admin.GetUsers(users), 0);
    ASSERT_EQ(admin.GetGroups(groups), 0);
    // The demo's own three users and two groups stay.
    EXPECT_EQ(users.size(), 3 + TestVaultSeed::kLargeUsers);
    // The two demo groups plus one group for each kLargeGroupSize users, using integer division.
    EXPECT_EQ(groups.size(), 2 + TestVaultSeed::kLargeUsers / TestVaultSeed::kLargeGroupSize);
    EXPECT_EQ(folded(users).size(), users.size());
    EXPECT_TRUE(users.contains("alice"));
    QStringList members, second;
    ASSERT_EQ(admin.GetGroupMembers(groups.last(), members, second), 0);
    EXPECT_EQ(members.size(), TestVaultSeed::kLargeGroupSize);

    kestStatusInfo workflow;
    ASSERT_EQ(admin.GetStatusInfo(workflow), 0);
    EXPECT_TRUE(workflow.m_Active);
    // The four demo statuses plus the seeded ones.
    ASSERT_EQ(workflow.GetItemCount(), 4 + TestVaultSeed::kLargeStatuses);
    QStringList names;
    workflow.ResetIterator();
    while (const kestStatusItem* item = workflow.GetNext())
        names.append(item->GetValue());
    EXPECT_EQ(names.first(), "Work in Progress");
    const QSet<QString> statuses = folded(names);
    EXPECT_EQ(statuses.size(), names.size());
    const QSet<QString> usersAndGroups = folded(users) + folded(groups);

    int namedStatuses = 0;
    int exceptions = 0;
    // The first pass ran the iterator to its end, so it must be reset before walking again.
    workflow.ResetIterator();
    while (kestStatusItem* item = workflow.GetNext()) {
        item->ResetIterator();
        while (kestStatusRule* rule = item->GetNext()) {
            const QString where = item->GetValue() + " rule " + QString::number(rule->GetType());
            // A rule with behavior 5 names another status, which must be one of those listed.
            if (auto* status = dynamic_cast<kestStatusRuleBehaviorStatus*>(rule);
                status && status->GetBehavior() == 5) {
                EXPECT_TRUE(statuses.contains(status->GetStatus().toCaseFolded())) << where.toStdString();
                ++namedStatuses;
            }
            // Read and write exceptions name users or groups, which must all be known.
            if (auto* access = dynamic_cast<kestStatusRuleAccessControl*>(rule)) {
                QStringList read, write;
                access->GetReadExceptions(read);
                access->GetWriteExceptions(write);
                for (const QString& name : read + write) {
                    EXPECT_TRUE(usersAndGroups.contains(name.toCaseFolded())) << where.toStdString();
                    ++exceptions;
                }
            }
            // An empty owner names no one, so it is not looked up.
            if (auto* owner = dynamic_cast<kestStatusRuleChangeOwner*>(rule);
                owner && !owner->GetOwner().isEmpty()) {
                EXPECT_TRUE(usersAndGroups.contains(owner->GetOwner().toCaseFolded())) << where.toStdString();
            }
        }
    }
    // Most statuses name a next one and one for the older revisions.
    EXPECT_GT(namedStatuses, TestVaultSeed::kLargeStatuses);
    EXPECT_GT(exceptions, TestVaultSeed::kLargeStatuses);
    // A project the size of a large site's, to copy.
    int inProject = 0;
    // Counts the documents whose project is kLargeProject.
    for (const TestVaultDocument& document : server.State().Documents().Documents())
        inProject += document.Project == QLatin1String(TestVaultSeed::kLargeProject) ? 1 : 0;
    EXPECT_EQ(inProject, TestVaultSeed::kLargeProjectDocuments);
}
