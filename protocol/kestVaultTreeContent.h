#pragma once
// The records inside the net container of a vault-tree answer, decoded apart
// from the socket that brought them. The vault answer holds, in this order:
// the server time, the document tree, a project count with that many project
// records, and the global settings. The single-tree answer holds an int32
// result and, when it is 0, a tree.
//
// Both readers turn the framework's exceptions into the request port's codes:
// 1 when memory ran out, 40 when the archive is short or damaged, a tree whose
// links cannot be taken included. What was read before a failure stays in the
// caller's records.

#include <QtGlobal>

class CArchive;
class CTime;
class kestGlobalSettings;
class kestProjects;
class kestTreeItem;

class kestVaultTreeContent
{
public:
    // Reads the vault answer. The tree goes under root. A record passed as
    // null is read into a temporary and dropped (project nodes freed), which
    // is what the whole-tree request keeps. The first project record is read
    // into firstProject even when the count is 0; the others into new nodes
    // the caller frees with kestProjects::DeleteList.
    static int Read(CArchive& ar, kestTreeItem& root, CTime* time = nullptr,
                    kestProjects* firstProject = nullptr, kestGlobalSettings* settings = nullptr);

    // Reads the single-tree answer: the server's result into result and, when
    // it is 0, the tree under root.
    static int ReadResultAndTree(CArchive& ar, qint32& result, kestTreeItem& root);
};
