#include "model/kestProjects.h"

#include "model/kestRecordArchive.h"
#include "platform/CArchive.h"
#include "platform/CException.h"

#include <QSet>

#include <memory>
#include <vector>

IMPLEMENT_SERIAL(kestProjects, 1)

namespace {

// The nodes from first along Next, each once; a Next back to a node already
// seen ends the walk.
std::vector<kestProjects*> chainFrom(kestProjects* first, bool* looped = nullptr)
{
    std::vector<kestProjects*> chain;
    QSet<const kestProjects*> seen;
    for (kestProjects* node = first; node; node = node->m_Next) {
        if (seen.contains(node)) {
            if (looped)
                *looped = true;
            break;
        }
        seen.insert(node);
        chain.push_back(node);
    }
    return chain;
}

} // namespace

void kestProjects::Serialize(CArchive& ar)
{
    kestRecordArchive::SerializeString(ar, m_Name);
    kestRecordArchive::SerializeString(ar, m_Description);
    kestRecordArchive::SerializeInt(ar, m_Kind);
    kestRecordArchive::SerializeInt(ar, m_Level);
    kestRecordArchive::SerializeString(ar, m_NextName);
    kestRecordArchive::SerializeString(ar, m_SecondLinkName);
    kestRecordArchive::SerializeString(ar, m_ThirdLinkName);
    kestRecordArchive::SerializeInt(ar, m_Value);
}

bool kestProjects::ResolveLinks(const NameMap* map)
{
    bool sound = true;
    NameMap local;
    if (map) {
        QSet<const kestProjects*> onChain{this};
        for (kestProjects* node = this; !node->m_NextName.isEmpty();) {
            kestProjects* next = map->value(node->m_NextName, nullptr);
            if (!next)
                break;
            if (onChain.contains(next)) {
                // A name that leads back into the chain would make the list
                // endless and free its nodes twice: the chain stops here.
                node->m_Next = nullptr;
                sound = false;
                break;
            }
            node->m_Next = next;
            onChain.insert(next);
            node = next;
        }
    } else {
        bool looped = false;
        for (kestProjects* node : chainFrom(this, &looped))
            local.insert(node->m_Name, node);
        sound = !looped;
        map = &local;
    }

    for (kestProjects* node : chainFrom(this)) {
        if (!node->m_SecondLinkName.isEmpty()) {
            if (kestProjects* found = map->value(node->m_SecondLinkName, nullptr))
                node->m_SecondLink = found;
        }
        if (!node->m_ThirdLinkName.isEmpty()) {
            if (kestProjects* found = map->value(node->m_ThirdLinkName, nullptr))
                node->m_ThirdLink = found;
        }
    }
    return sound;
}

int kestProjects::ReceiveList(CArchive& ar, kestProjects& root)
{
    qint32 count = 0;
    ar >> count;
    return ReceiveList(ar, root, count);
}

int kestProjects::ReceiveList(CArchive& ar, kestProjects& root, qint32 count)
{
    // The list replaces whatever root linked to before.
    root.m_Next = root.m_SecondLink = root.m_ThirdLink = nullptr;
    // Nodes are made one at a time as their bytes arrive, so a count larger
    // than the stream ends in the archive's end-of-file, not in a huge allocation.
    std::vector<std::unique_ptr<kestProjects>> made;
    root.Serialize(ar);
    for (qint32 i = 1; i < count; ++i) {
        made.push_back(std::make_unique<kestProjects>());
        made.back()->Serialize(ar);
    }

    // A later node with an equal name replaces the earlier entry.
    NameMap map;
    map.insert(root.m_Name, &root);
    for (const auto& node : made)
        map.insert(node->m_Name, node.get());

    if (!root.ResolveLinks(&map)) {
        root.m_Next = root.m_SecondLink = root.m_ThirdLink = nullptr;
        AfxThrowArchiveException(CArchiveException::genericException);
    }

    // Nodes off the chain would be lost to the caller: free them here, and
    // clear the side links that name them so nothing points at freed nodes.
    const std::vector<kestProjects*> chain = chainFrom(&root);
    const QSet<const kestProjects*> kept(chain.begin(), chain.end());
    QSet<const kestProjects*> dropped;
    for (auto& node : made) {
        if (kept.contains(node.get()))
            (void)node.release(); // the chain holds it now
        else
            dropped.insert(node.get());
    }
    for (kestProjects* node : chain) {
        if (dropped.contains(node->m_SecondLink))
            node->m_SecondLink = nullptr;
        if (dropped.contains(node->m_ThirdLink))
            node->m_ThirdLink = nullptr;
    }
    return int(chain.size());
}

void kestProjects::DeleteList(kestProjects& root)
{
    std::vector<kestProjects*> chain = chainFrom(&root);
    root.m_Next = root.m_SecondLink = root.m_ThirdLink = nullptr;
    for (size_t i = 1; i < chain.size(); ++i) {
        if (chain[i] != &root)
            delete chain[i];
    }
}
