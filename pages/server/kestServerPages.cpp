#include "pages/server/kestServerPages.h"

#include "app/kestAdminPages.h"
#include "pages/server/kestUsersGroupsPP.h"

void RegisterServerPages()
{
    RegisterAdminPage(kestAdminPageSlot::UsersGroups, [] { return new kestUsersGroupsPP; });
}
