#include "pages/projects/kestProjectList.h"

#include "protocol/kestAdminConnection.h"
#include "protocol/kestStringUtils.h"

namespace {

constexpr int kNoProjectsReply = 304;
constexpr int kIndentPerLevel = 4;

} // namespace

kestProjectList::~kestProjectList()
{
    Clear();
}

void kestProjectList::Clear()
{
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
        return result == kNoProjectsReply ? 0 : result;
    }
    for (const kestProjects* node = &m_root; node; node = node->m_Next)
        m_nodes.append(node);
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
    return QString(qMax(0, node.m_Level) * kIndentPerLevel, QLatin1Char(' ')) + node.m_Name;
}

QStringList kestProjectList::Entries() const
{
    return Entries(Root());
}

QStringList kestProjectList::Entries(const kestProjects* root)
{
    QStringList entries;
    for (const kestProjects* node = root; node; node = node->m_Next)
        if (node->m_Kind != kestProjects::kKindToolbox)
            entries.append(Entry(*node));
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
        for (qsizetype j = i + 1; j < m_nodes.size() && m_nodes[j]->m_Level > node->m_Level; ++j)
            if (StringsEqual(m_nodes[j]->m_Name, candidate, false))
                return true;
        return false;
    }
    return false;
}
