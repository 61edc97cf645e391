/*
 * Each write of the extension table raises the change count before it reaches the base table,
 * whether or not the table then changes; an empty key is refused uncounted.
 */
#include "explorer/uiFileExplorerIconStore_c.h"

bool uiFileExplorerIconStore_c::SetIndex(const QString& extension, int index)
{
    if (extension.isEmpty())
        return false;
    ++m_changes;
    return kestIconStore::SetIndex(extension, index);
}

bool uiFileExplorerIconStore_c::RemoveExtension(const QString& extension)
{
    ++m_changes;
    return kestIconStore::Remove(extension);
}

bool uiFileExplorerIconStore_c::Clear()
{
    ++m_changes;
    return kestIconStore::RemoveAll();
}
