/*
 * Registers the map properties and popup preview dialogs, then one factory per page slot for the
 * project settings, properties, revision scheme, revision table and search pages. Each factory
 * makes a new page every time it is called.
 */
#include "pages/projects/kestProjectPages.h"

#include "app/kestAdminPages.h"
#include "pages/projects/kestMapProperties.h"
#include "pages/projects/kestPopupPreviewDialog.h"
#include "pages/projects/kestProjectSettingsPP.h"
#include "pages/projects/kestPropertiesPP.h"
#include "pages/projects/kestRevisionSchemePP.h"
#include "pages/projects/kestRevisionTablePP.h"
#include "pages/projects/kestSearchPP.h"

void RegisterProjectPages()
{
    RegisterMapPropertiesDialog();
    RegisterPopupPreview();
    RegisterAdminPage(kestAdminPageSlot::ProjectSettings, [] { return new kestProjectSettingsPP; });

    RegisterAdminPage(kestAdminPageSlot::Properties, [] { return new kestPropertiesPP; });
    RegisterAdminPage(kestAdminPageSlot::RevisionScheme, [] { return new kestRevisionSchemePP; });
    RegisterAdminPage(kestAdminPageSlot::RevisionTable, [] { return new kestRevisionTablePP; });
    RegisterAdminPage(kestAdminPageSlot::Search, [] { return new kestSearchPP; });
}
