/*
 * Stores a scanned child's has-children flag, attributes, identifier list and path; children,
 * drive type, image, listed flag and modification time keep their declared defaults here.
 */
#include "explorer/qvFileExplorerShellUtilsFolderContainer_c.h"

qvFileExplorerShellUtilsFolderContainer_c::qvFileExplorerShellUtilsFolderContainer_c(int hasChildren,
                                                                                     quint32 attributes,
                                                                                     const Pidl& pidl,
                                                                                     const QString& path)
    : m_pidl(pidl), m_path(path), m_hasChildren(hasChildren), m_attributes(attributes)
{
}
