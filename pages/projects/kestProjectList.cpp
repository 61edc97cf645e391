/*
 * Owns a project chain whose first node is held by value in m_root, with m_nodes indexing every
 * node in chain order. Read fills both, and Clear and the destructor release the chain. Levels
 * from the server are cut once on reading; the indenting helpers and IsInSubtree work from that
 * order and those levels.
 */
#include "pages/projects/kestProjectList.h"

#include "protocol/kestAdminConnection.h"
#include "protocol/kestStringUtils.h"

namespace {

constexpr int kNoProjectsReply = 304;
constexpr int kIndentPerLevel = 4;

// The name behind four blanks per level, the level cut to 0..deepest.
QString indentedName(const kestProjects& node, qint32 deepest)
{
    // Level 2 gives eight blanks. A negative level gives none, and a level above deepest is shown
    // at deepest.
    return QString(qBound(0, node.m_Level, qMax(0, deepest)) * kIndentPerLevel, QLatin1Char(' ')) +
           node.m_Name;
}

} // namespace

kestProjectList::~kestProjectList()
{
    Clear();
}

void kestProjectList::Clear()
{
    // The root node lives in this object, so only its name is reset here; Root() answers null
    // while m_nodes is empty.
    kestProjects::DeleteList(m_root);
    m_root.m_Name.clear();
    m_nodes.clear();
}

int kestProjectList::Read(kestAdminConnection& connection)
{
    Clear();
    const int result = connection.GetProjects(m_root);
    if (result != 0) {
        kestProjects::DeleteList(m_root);
        // A partial chain is released on every failing code, so the list is empty on return.
        return result == kNoProjectsReply ? 0 : result;
    }
    for (kestProjects* node = &m_root; node; node = node->m_Next)
        m_nodes.append(node);
    // A level is an indent: no project lies deeper than the list has nodes,
    // so a larger one from the server is cut to that.
    const qint32 deepest = qint32(m_nodes.size() - 1);
    for (kestProjects* node = &m_root; node; node = node->m_Next)
        node->m_Level = qBound(0, node->m_Level, deepest);
    return 0;
}

QList<const kestProjects*> kestProjectList::Offered() const
{
    QList<const kestProjects*> offered;
    offered.reserve(m_nodes.size());
    for (const kestProjects* node : m_nodes)
        if (node->m_Kind != kestProjects::kKindToolbox)
            offered.append(node);
    return offered;
}

QString kestProjectList::Entry(const kestProjects& node)
{
    // The node's own level is the limit, so only a negative level is changed.
    return indentedName(node, node.m_Level);
}

QStringList kestProjectList::Entries() const
{
    return Entries(Root());
}

QStringList kestProjectList::Entries(const kestProjects* root)
{
    // The limit counts every node, the toolbox project included, as Read does.
    qint32 count = 0;
    for (const kestProjects* node = root; node; node = node->m_Next)
        ++count;
    QStringList entries;
    for (const kestProjects* node = root; node; node = node->m_Next)
        if (node->m_Kind != kestProjects::kKindToolbox)
            entries.append(indentedName(*node, count - 1));
    return entries;
}

bool kestProjectList::IsInSubtree(const QString& project, const QString& candidate) const
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        const kestProjects* node = m_nodes[i];
        if (StringsEqual(node->m_Name, candidate, false))
            return false;
        if (!StringsEqual(node->m_Name, project, false))
            continue;
        // The subtree is the run of deeper nodes after the project; the first node at its level or
        // above ends it. For A(0), B(1), C(2), D(0), B and C lie inside A and D does not.
        for (qsizetype j = i + 1; j < m_nodes.size() && m_nodes[j]->m_Level > node->m_Level; ++j)
            if (StringsEqual(m_nodes[j]->m_Name, candidate, false))
                return true;
        return false;
    }
    return false;
}
