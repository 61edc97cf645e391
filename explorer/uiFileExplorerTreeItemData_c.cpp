/*
 * Builds the local tree's item record: each constructor hands the pidl, display name and, in one
 * form, the special folder to the shell item-data base, then keeps the item's kind and path, and
 * the second record type also zeroes both values.
 */
#include "explorer/uiFileExplorerTreeItemData_c.h"

uiFileExplorerTreeItemData_c::uiFileExplorerTreeItemData_c(const Pidl& pidl, int kind,
                                                           const QString& displayName, const QString& path)
    : qvFileExplorerShellUtilsItemData_c(pidl, displayName), m_itemKind(kind), m_path(path)
{
}

// Only the base receives specialFolder; kind is stored on its own.
uiFileExplorerTreeItemData_c::uiFileExplorerTreeItemData_c(const Pidl& pidl, int specialFolder, int kind,
                                                           const QString& displayName, const QString& path)
    : qvFileExplorerShellUtilsItemData_c(pidl, specialFolder, displayName), m_itemKind(kind), m_path(path)
{
}

uiFileExplorerQvTreeItemData_c::uiFileExplorerQvTreeItemData_c(const Pidl& pidl, int kind,
                                                               const QString& displayName,
                                                               const QString& path)
    : uiFileExplorerTreeItemData_c(pidl, kind, displayName, path)
{
    // Every record built through this type starts with both values at zero.
    m_value1 = 0;
    m_value2 = 0;
}
