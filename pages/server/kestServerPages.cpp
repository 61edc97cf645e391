#include "pages/server/kestServerPages.h"

#include "app/kestAdminPages.h"
#include "pages/server/kestUsersGroupsPP.h"
#include "pages/server/kestWorkflowPP.h"

void RegisterServerPages()
{
    RegisterAdminPage(kestAdminPageSlot::UsersGroups, [] { return new kestUsersGroupsPP; });
    RegisterAdminPage(kestAdminPageSlot::Workflow, [] { return new kestWorkflowPP; });
}
