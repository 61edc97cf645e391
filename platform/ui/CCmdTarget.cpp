/*
 * Keeps a list of id ranges with their handlers and dispatches an id to the newest range that
 * covers it. A single id is stored as a range of one, its handler wrapped to drop the id. Menu
 * connections are kept so that the destructor can cut them.
 */
#include "platform/ui/CCmdTarget.h"

#include <QAction>
#include <QMenu>

CCmdTarget::~CCmdTarget()
{
    for (const QMetaObject::Connection& c : m_connections)
        QObject::disconnect(c);
}

void CCmdTarget::OnCommand(unsigned int id, std::function<void()> handler)
{
    m_entries.append({id, id, [h = std::move(handler)](unsigned int) { h(); }});
}

void CCmdTarget::OnCommandRange(unsigned int first, unsigned int last, std::function<void(unsigned int)> handler)
{
    m_entries.append({first, last, std::move(handler)});
}

const CCmdTarget::Entry* CCmdTarget::find(unsigned int id) const
{
    // Searching from the back lets a later registration override an earlier one for any
    // overlapping ids.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (id >= m_entries[i].first && id <= m_entries[i].last)
            return &m_entries[i];
    return nullptr;
}

bool CCmdTarget::HasCommand(unsigned int id) const
{
    return find(id) != nullptr;
}

bool CCmdTarget::OnCmdMsg(unsigned int id)
{
    const Entry* entry = find(id);
    if (!entry)
        return false;
    // Copied first: a handler may register further commands.
    const std::function<void(unsigned int)> handler = entry->handler;
    handler(id);
    return true;
}

void CCmdTarget::ConnectMenu(QMenu* menu)
{
    // QMenu reports the actions of its submenus through the top menu as well.
    m_connections.append(QObject::connect(menu, &QMenu::triggered, menu, [this](QAction* action) {
        bool ok = false;
        const unsigned int id = action->data().toUInt(&ok);
        // Action data that is not a number, or is 0, marks an action that carries no command.
        if (ok && id != 0)
            OnCmdMsg(id);
    }));
}
