/*
 * Registers one page factory for each server admin slot; each factory builds a new page object of
 * the class that belongs to that slot when it is called.
 */
#include "pages/server/kestServerPages.h"

#include "app/kestAdminPages.h"
#include "pages/server/kestQVAddInPP.h"
#include "pages/server/kestServerPP.h"
#include "pages/server/kestToolboxSettingsPP.h"
#include "pages/server/kestTriggerSettingsPP.h"
#include "pages/server/kestUsersGroupsPP.h"
#include "pages/server/kestWorkflowPP.h"

void RegisterServerPages()
{
    // Each lambda takes no arguments and allocates a fresh page on every call.
    RegisterAdminPage(kestAdminPageSlot::Server, [] { return new kestServerPP; });
    RegisterAdminPage(kestAdminPageSlot::UsersGroups, [] { return new kestUsersGroupsPP; });
    RegisterAdminPage(kestAdminPageSlot::Workflow, [] { return new kestWorkflowPP; });
    RegisterAdminPage(kestAdminPageSlot::ToolboxSettings, [] { return new kestToolboxSettingsPP; });
    RegisterAdminPage(kestAdminPageSlot::TriggerSettings, [] { return new kestTriggerSettingsPP; });
    // Built with the sheet and given no tab.
    RegisterAdminPage(kestAdminPageSlot::QVAddIn, [] { return new kestQVAddInPP; });
}
