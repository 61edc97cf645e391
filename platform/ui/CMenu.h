#pragma once
// Menus by id, whose items carry their command ids.
//
// A menu resource is menus/<id>.json of the resource sets: an object with
// "items", each item either {"text": ..., "id": n}, {"separator": true} or a
// popup {"text": ..., "items": [...]}. As with the framework's menus, the
// loaded menu is a bar of popups and GetSubMenu(n) gives the n-th popup.
// Each action keeps its command id in QAction::data().

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class CCmdTarget;
class QAction;
class QMenu;
class QPoint;

enum : unsigned int
{
    MF_STRING = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_ENABLED = 0x0000,
    MF_UNCHECKED = 0x0000,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_SEPARATOR = 0x0800,
    MF_BYCOMMAND = 0x0000,
    MF_BYPOSITION = 0x0400,

    TPM_RIGHTBUTTON = 0x0002,
    TPM_RETURNCMD = 0x0100,
};

class CMenu
{
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Builds the menu of the resource id; false (and the menu left empty)
    // when the resource is missing or malformed.
    bool LoadMenu(unsigned int id);
    bool CreatePopupMenu();
    void DestroyMenu();
    bool IsLoaded() const { return m_menu != nullptr; }

    // The n-th popup, owned by this menu; null when item n is no popup.
    CMenu* GetSubMenu(int position);
    int GetMenuItemCount() const;
    // The command id of the item at position; 0 for a separator, -1 for a popup.
    int GetMenuItemID(int position) const;
    QString GetMenuString(unsigned int item, unsigned int flags) const;

    bool AppendMenu(unsigned int flags, unsigned int id = 0, const QString& text = QString());
    // Inserts before the item at a position (MF_BYPOSITION); past the end appends.
    bool InsertMenu(unsigned int position, unsigned int flags, unsigned int id = 0,
                    const QString& text = QString());
    bool DeleteMenu(unsigned int item, unsigned int flags);
    // Gives the item a new command id and text (a popup or separator is left alone).
    bool ModifyMenu(unsigned int item, unsigned int flags, unsigned int newId, const QString& text);
    void EnableMenuItem(unsigned int item, unsigned int flags);
    void CheckMenuItem(unsigned int item, unsigned int flags);

    // The action of a command id anywhere below this menu, or null.
    QAction* FindCommand(unsigned int id) const;

    // Shows the menu at a global position. With TPM_RETURNCMD the chosen
    // id is returned (0 when none) and nothing is dispatched; otherwise the
    // choice goes to the target and the result says whether one was made.
    int TrackPopupMenu(unsigned int flags, const QPoint& where, CCmdTarget* target);

    QMenu* menu() const { return m_menu; }

private:
    explicit CMenu(QMenu* borrowed);
    QAction* itemAt(unsigned int item, unsigned int flags) const;

    QMenu* m_menu = nullptr;
    bool m_owned = true;
    std::vector<std::unique_ptr<CMenu>> m_subMenus;
};
