#include "explorer/uiFileExplorerIconStore_c.h"

bool uiFileExplorerIconStore_c::SetIndex(const QString& extension, int index)
{
    if (extension.isEmpty())
        return false;
    return kestIconStore::SetIndex(extension, index);
}
