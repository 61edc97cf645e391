#include "pages/server/kestServerPages.h"

#include "app/kestAdminPages.h"

void RegisterServerPages()
{
}
