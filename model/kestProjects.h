#pragma once
// One node of the project list the server sends whole. Nodes arrive one
// after another and are linked afterwards by name; a node never owns the
// nodes it links to.

#include "platform/CObject.h"

#include <QHash>
#include <QString>

class kestProjects : public CObject
{
    DECLARE_SERIAL(kestProjects)

public:
    using NameMap = QHash<QString, kestProjects*>;

    // Toolbox library projects; the project choice lists leave them out.
    static constexpr qint32 kKindToolbox = 4;

    kestProjects() = default;
    ~kestProjects() override = default;
    kestProjects(const kestProjects&) = delete;
    kestProjects& operator=(const kestProjects&) = delete;

    // Name, Description, Kind, Level, NextName, SecondLinkName,
    // ThirdLinkName, Value. The links are never stored, and loading leaves
    // them as they were.
    void Serialize(CArchive& ar) override;

    // Links the chain that starts here by the names: Next in the order of the
    // NextName chain, then SecondLink and ThirdLink of every node on it. A
    // name not found leaves its link alone. Without a map, the nodes already
    // reachable through Next are looked up. A chain that would come back to
    // one of its own nodes stops before it, and the answer is false.
    bool ResolveLinks(const NameMap* map = nullptr);

    // Reads a whole list as the server sends it: a 32-bit count, the first
    // node into root, the others into new nodes, then links them. Nodes that
    // end up off the chain are freed (and links to them cleared), so the
    // caller frees the list with DeleteList alone. A damaged list, a count
    // the bytes cannot hold, or a chain that loops is refused with an archive
    // exception, after every node made here is freed and root left unlinked.
    // The first record is always read into root, whatever the count says (a
    // successful answer holds at least one project). Returns the number of
    // nodes on the chain, root included.
    static int ReceiveList(CArchive& ar, kestProjects& root);
    // The same with the count already read.
    static int ReceiveList(CArchive& ar, kestProjects& root, qint32 count);

    // Deletes every node reached from root's Next, each once, and unlinks root.
    static void DeleteList(kestProjects& root);

    QString m_Name;
    QString m_Description;
    qint32 m_Kind = 0;
    qint32 m_Value = 0;
    // Depth in the project tree, 0 at the top.
    qint32 m_Level = 0;
    kestProjects* m_Next = nullptr;
    kestProjects* m_SecondLink = nullptr;
    kestProjects* m_ThirdLink = nullptr;
    QString m_NextName;
    QString m_SecondLinkName;
    QString m_ThirdLinkName;
};
