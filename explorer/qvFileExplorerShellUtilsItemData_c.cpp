/*
 * Builds item data. The two-argument form leaves the kind Ordinary and the special folder -1 from
 * the field defaults; the other form marks the item a special folder with the given id.
 */
#include "explorer/qvFileExplorerShellUtilsItemData_c.h"

qvFileExplorerShellUtilsItemData_c::qvFileExplorerShellUtilsItemData_c(const Pidl& pidl,
                                                                       const QString& displayName)
    : m_pidl(pidl), m_displayName(displayName)
{
}

qvFileExplorerShellUtilsItemData_c::qvFileExplorerShellUtilsItemData_c(const Pidl& pidl, int specialFolder,
                                                                       const QString& displayName)
    : m_kind(SpecialFolder), m_pidl(pidl), m_specialFolder(specialFolder), m_displayName(displayName)
{
}
