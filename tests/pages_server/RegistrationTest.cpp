// The program's sheet gets the users and groups page and the workflow page
// through the one registration call main makes.

#include "app/kestAdminPages.h"
#include "pages/server/kestServerPages.h"
#include "pages/server/kestUsersGroupsPP.h"
#include "pages/server/kestWorkflowPP.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ServerPagesRegistration, UsersGroupsAndWorkflowTakeTheirSlots)
{
    ClearAdminPages();
    RegisterServerPages();
    bool users = false;
    bool workflow = false;
    for (const kestAdminPageEntry& entry : RegisteredAdminPages()) {
        std::unique_ptr<CPropertyPage> page(entry.factory());
        if (entry.slot == kestAdminPageSlot::UsersGroups)
            users = dynamic_cast<kestUsersGroupsPP*>(page.get()) != nullptr;
        if (entry.slot == kestAdminPageSlot::Workflow)
            workflow = dynamic_cast<kestWorkflowPP*>(page.get()) != nullptr;
    }
    EXPECT_TRUE(users);
    EXPECT_TRUE(workflow);
    EXPECT_GT(AdminPageTabPosition(kestAdminPageSlot::UsersGroups), 0);
    EXPECT_GT(AdminPageTabPosition(kestAdminPageSlot::Workflow), 0);
    ClearAdminPages();
}
