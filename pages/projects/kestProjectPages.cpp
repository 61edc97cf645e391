#include "pages/projects/kestProjectPages.h"

#include "app/kestAdminPages.h"
#include "pages/projects/kestProjectSettingsPP.h"

void RegisterProjectPages()
{
    RegisterAdminPage(kestAdminPageSlot::ProjectSettings, [] { return new kestProjectSettingsPP; });
}
