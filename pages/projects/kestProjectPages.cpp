#include "pages/projects/kestProjectPages.h"

#include "app/kestAdminPages.h"
#include "pages/projects/kestMapProperties.h"
#include "pages/projects/kestProjectSettingsPP.h"

void RegisterProjectPages()
{
    RegisterMapPropertiesDialog();
    RegisterAdminPage(kestAdminPageSlot::ProjectSettings, [] { return new kestProjectSettingsPP; });
}
