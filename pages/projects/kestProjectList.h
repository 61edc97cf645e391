#pragma once
// The vault's project list as the project page and its dialogs use it: read
// whole with admin request 1034, where "no projects" (304) is an empty list
// and no error, and offered in list order without the toolbox project, each
// entry indented by four blanks per level. The nodes belong to this object.

#include "model/kestProjects.h"

#include <QList>
#include <QString>
#include <QStringList>

class kestAdminConnection;

class kestProjectList
{
public:
    kestProjectList() = default;
    ~kestProjectList();
    kestProjectList(const kestProjectList&) = delete;
    kestProjectList& operator=(const kestProjectList&) = delete;

    // Reads the list anew; 0 also for an empty vault, else the reply code
    // (the list is then empty).
    int Read(kestAdminConnection& connection);
    void Clear();

    // Every node in list order, the toolbox project included.
    const QList<const kestProjects*>& Nodes() const { return m_nodes; }
    // The root of the chain, or null when the list is empty.
    const kestProjects* Root() const { return m_nodes.isEmpty() ? nullptr : &m_root; }
    // The nodes a project choice offers: all but the toolbox project.
    QList<const kestProjects*> Offered() const;
    // The entries of a project choice, indented by level.
    QStringList Entries() const;
    static QString Entry(const kestProjects& node);
    static QStringList Entries(const kestProjects* root);

    // Whether `candidate` lies in the subtree of `project` (names compared
    // without regard to case); a candidate met before the project's own node
    // is never inside it.
    bool IsInSubtree(const QString& project, const QString& candidate) const;

private:
    kestProjects m_root;
    QList<const kestProjects*> m_nodes;
};
