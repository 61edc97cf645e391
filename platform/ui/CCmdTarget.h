#pragma once
// Command maps: a window dispatches commands by their numeric id.
//
// Menu actions, buttons and posted commands all arrive as OnCmdMsg(id). A
// handler is registered for one id or for a range of ids (first to last,
// both included); the most recently registered entry that covers an id wins,
// so a derived window can replace a handler of its base.

#include <QList>
#include <QMetaObject>

#include <functional>

class QMenu;

class CCmdTarget
{
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget();

    // ON_COMMAND
    void OnCommand(unsigned int id, std::function<void()> handler);
    // ON_COMMAND_RANGE: the handler gets the id.
    void OnCommandRange(unsigned int first, unsigned int last, std::function<void(unsigned int)> handler);

    // Runs the handler of id; false when the map has none.
    virtual bool OnCmdMsg(unsigned int id);
    bool HasCommand(unsigned int id) const;

    // Every action of the menu and of its submenus dispatches its command
    // id here when triggered; the connection ends with this target.
    void ConnectMenu(QMenu* menu);

private:
    struct Entry
    {
        unsigned int first;
        unsigned int last;
        std::function<void(unsigned int)> handler;
    };
    const Entry* find(unsigned int id) const;

    QList<Entry> m_entries;
    QList<QMetaObject::Connection> m_connections;
};
