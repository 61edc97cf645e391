#include "pages/projects/kestProjectPages.h"

#include "app/kestAdminPages.h"
#include "pages/projects/kestRevisionSchemePP.h"

void RegisterProjectPages()
{
    RegisterAdminPage(kestAdminPageSlot::RevisionScheme, [] { return new kestRevisionSchemePP; });
}
