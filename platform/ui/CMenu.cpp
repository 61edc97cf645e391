/*
 * Wraps a QMenu that is either built from a JSON menu resource or created empty, and edits,
 * queries and shows it by command id or by position. fill turns the resource's items into actions,
 * recursing into popups and keeping each command id in the action's data; findIn searches that
 * tree. GetSubMenu hands out CMenu wrappers that borrow popups and keeps them in m_subMenus, so
 * asking again for the same popup gives the same wrapper. itemAt is the shared lookup that lets
 * the editing calls take either a position or a command id.
 */
#include "platform/ui/CMenu.h"

#include "platform/DebugOutput.h"
#include "platform/ResourceSet.h"
#include "platform/ui/CCmdTarget.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

namespace {

// Nesting of a menu resource beyond this is taken as damage.
constexpr int kMaxDepth = 8;

// Fails on the first bad item so that the caller throws the whole menu away. depth is 0 for the
// top-level items and grows by one per popup, so items nested eight popups deep still load and a
// ninth level fails.
bool fill(QMenu* menu, const QJsonArray& items, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const QJsonValue& value : items) {
        if (!value.isObject())
            return false;
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("separator")).toBool()) {
            menu->addSeparator();
            continue;
        }
        const QString text = item.value(QStringLiteral("text")).toString();
        if (item.contains(QStringLiteral("items"))) {
            QMenu* popup = menu->addMenu(text);
            if (!fill(popup, item.value(QStringLiteral("items")).toArray(), depth + 1))
                return false;
            continue;
        }
        // A missing id gives -1. The range check rejects that along with 0 and anything above
        // 0xFFFF, so an id of 70000 fails the whole load.
        const qint64 id = item.value(QStringLiteral("id")).toInteger(-1);
        if (id <= 0 || id > 0xFFFF)
            return false;
        QAction* action = menu->addAction(text);
        action->setData(uint(id));
    }
    return true;
}

// Searches depth first in item order, so when ids repeat, the first match wins. A popup's own
// action is never matched, only the items inside it.
QAction* findIn(const QMenu* menu, unsigned int id)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu()) {
            if (QAction* found = findIn(popup, id))
                return found;
        } else if (!action->isSeparator() && action->data().toUInt() == id) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

CMenu::CMenu() = default;

// m_owned is false, so DestroyMenu only forgets the popup and never deletes it; the parent QMenu
// holds it.
CMenu::CMenu(QMenu* borrowed) : m_menu(borrowed), m_owned(false) {}

CMenu::~CMenu()
{
    DestroyMenu();
}

void CMenu::DestroyMenu()
{
    // The sub-wrappers point into popups of m_menu, so they go before the menu that holds those
    // popups is deleted.
    m_subMenus.clear();
    if (m_owned)
        delete m_menu;
    m_menu = nullptr;
}

bool CMenu::CreatePopupMenu()
{
    DestroyMenu();
    m_menu = new QMenu;
    m_owned = true;
    return true;
}

bool CMenu::LoadMenu(unsigned int id)
{
    // The old menu is dropped first, so a failed load leaves this object empty rather than holding
    // the previous menu.
    DestroyMenu();
    const QString path = ResourceSet::Find(QStringLiteral("menus"), QStringLiteral("%1.json").arg(id));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        OutputDebugString(QStringLiteral("Menu %1 is missing").arg(id));
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Held by unique_ptr so that a partly filled menu from a malformed resource is freed on the
    // early return; only a complete menu is released into m_menu.
    auto menu = std::make_unique<QMenu>();
    if (!doc.isObject() || !fill(menu.get(), doc.object().value(QStringLiteral("items")).toArray(), 0)) {
        OutputDebugString(QStringLiteral("Menu %1 is malformed").arg(id));
        return false;
    }
    m_menu = menu.release();
    m_owned = true;
    return true;
}

CMenu* CMenu::GetSubMenu(int position)
{
    if (!m_menu || position < 0 || position >= m_menu->actions().size())
        return nullptr;
    QMenu* popup = m_menu->actions().at(position)->menu();
    if (!popup)
        return nullptr;
    // Reusing the wrapper keeps the pointer handed out earlier valid, until DestroyMenu or a
    // DeleteMenu of that popup removes it.
    for (const auto& sub : m_subMenus)
        if (sub->m_menu == popup)
            return sub.get();
    m_subMenus.push_back(std::unique_ptr<CMenu>(new CMenu(popup)));
    return m_subMenus.back().get();
}

int CMenu::GetMenuItemCount() const
{
    // -1 tells "no menu" apart from an empty menu, which gives 0.
    return m_menu ? int(m_menu->actions().size()) : -1;
}

int CMenu::GetMenuItemID(int position) const
{
    // A position out of range also gives 0, the same as a separator.
    if (!m_menu || position < 0 || position >= m_menu->actions().size())
        return 0;
    const QAction* action = m_menu->actions().at(position);
    if (action->menu())
        return -1;
    return action->isSeparator() ? 0 : int(action->data().toUInt());
}

QAction* CMenu::FindCommand(unsigned int id) const
{
    return m_menu ? findIn(m_menu, id) : nullptr;
}

QAction* CMenu::itemAt(unsigned int item, unsigned int flags) const
{
    if (!m_menu)
        return nullptr;
    // By position, only this menu's direct items are reached. By command, every popup below is
    // searched through FindCommand.
    if (flags & MF_BYPOSITION)
        return item < unsigned(m_menu->actions().size()) ? m_menu->actions().at(item) : nullptr;
    return FindCommand(item);
}

QString CMenu::GetMenuString(unsigned int item, unsigned int flags) const
{
    const QAction* action = itemAt(item, flags);
    return action ? action->text() : QString();
}

bool CMenu::AppendMenu(unsigned int flags, unsigned int id, const QString& text)
{
    if (!m_menu)
        return false;
    if (flags & MF_SEPARATOR) {
        m_menu->addSeparator();
        return true;
    }
    QAction* action = m_menu->addAction(text);
    action->setData(id);
    // MF_ENABLED is 0, so only the grayed or disabled bits turn the item off.
    action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return true;
}

bool CMenu::InsertMenu(unsigned int position, unsigned int flags, unsigned int id, const QString& text)
{
    if (!m_menu)
        return false;
    const QList<QAction*> actions = m_menu->actions();
    QAction* before = position < unsigned(actions.size()) ? actions.at(position) : nullptr;
    QAction* action = new QAction(text, m_menu);
    action->setSeparator(flags & MF_SEPARATOR);
    if (!(flags & MF_SEPARATOR)) {
        action->setData(id);
        action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    }
    m_menu->insertAction(before, action);
    return true;
}

bool CMenu::DeleteMenu(unsigned int item, unsigned int flags)
{
    QAction* action = itemAt(item, flags);
    if (!action)
        return false;
    QMenu* owner = qobject_cast<QMenu*>(action->parent());
    // Wrappers of a popup being deleted are dropped first, so that none keeps pointing at it.
    if (QMenu* popup = action->menu()) {
        std::erase_if(m_subMenus,
                      [popup](const std::unique_ptr<CMenu>& sub) { return sub->m_menu == popup; });
    }
    (owner ? owner : m_menu)->removeAction(action);
    if (owner)
        delete action;
    return true;
}

bool CMenu::ModifyMenu(unsigned int item, unsigned int flags, unsigned int newId, const QString& text)
{
    QAction* action = itemAt(item, flags);
    if (!action || action->menu() || action->isSeparator())
        return false;
    action->setData(newId);
    action->setText(text);
    return true;
}

void CMenu::EnableMenuItem(unsigned int item, unsigned int flags)
{
    if (QAction* action = itemAt(item, flags))
        action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
}

void CMenu::CheckMenuItem(unsigned int item, unsigned int flags)
{
    if (QAction* action = itemAt(item, flags)) {
        action->setCheckable(true);
        // MF_UNCHECKED is 0, so flags without MF_CHECKED clear the check; either way the item
        // becomes checkable.
        action->setChecked(flags & MF_CHECKED);
    }
}

int CMenu::TrackPopupMenu(unsigned int flags, const QPoint& where, CCmdTarget* target)
{
    if (!m_menu)
        return 0;
    QAction* chosen = m_menu->exec(where);
    // exec blocks until the menu closes. Dismissing the menu gives null, and a popup's own action
    // counts as no choice, so both yield id 0.
    const unsigned int id = chosen && !chosen->menu() ? chosen->data().toUInt() : 0;
    if (flags & TPM_RETURNCMD)
        return int(id);
    if (id != 0 && target)
        target->OnCmdMsg(id);
    // 1 when a command was chosen (and dispatched if a target was given), 0 otherwise.
    return id != 0;
}
