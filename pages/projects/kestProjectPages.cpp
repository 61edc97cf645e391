#include "pages/projects/kestProjectPages.h"

#include "app/kestAdminPages.h"

void RegisterProjectPages()
{
}
