#pragma once
// The item data of the local tree's items as the product sees them: the
// shell item, plus its kind (what the product does with it), the path it had
// when the item was made, and two free values of file items added by path.

#include "explorer/qvFileExplorerShellUtilsItemData_c.h"

#include <QString>

class uiFileExplorerTreeItemData_c : public qvFileExplorerShellUtilsItemData_c
{
public:
    uiFileExplorerTreeItemData_c(const Pidl& pidl, int kind, const QString& displayName, const QString& path);
    uiFileExplorerTreeItemData_c(const Pidl& pidl, int specialFolder, int kind, const QString& displayName,
                                 const QString& path);

    int GetKind() const { return m_itemKind; }
    // May be empty (the desktop root): callers then ask the shell for the path.
    QString GetPath() const { return m_path; }

    // Free values of a file item added by path; read and written by the
    // tree's commands directly.
    int m_value1 = 0;
    int m_value2 = 0;

private:
    int m_itemKind;
    QString m_path;
};

// The data of a file item added by path; its two values start at 0.
class uiFileExplorerQvTreeItemData_c : public uiFileExplorerTreeItemData_c
{
public:
    uiFileExplorerQvTreeItemData_c(const Pidl& pidl, int kind, const QString& displayName,
                                   const QString& path);
};
