#pragma once
// The shell's context menu of one item, on Linux a menu of our own: open,
// rename, delete to the trash, copy, and paste into a folder. Its items are
// merged into a caller's menu with command ids from a range; a chosen id is
// turned back into its verb (the language-independent command name) and run.

#include "platform/HResult.h"

#include <QString>

class CMenu;

enum : unsigned int
{
    CMF_NORMAL = 0x00,
    CMF_EXPLORE = 0x04,
    CMF_CANRENAME = 0x10,
};

class ShellContextMenu
{
public:
    // The menu of an item with its shell attributes, as a look at it found
    // them (SFGAO_FOLDER offers Paste).
    ShellContextMenu(const QString& path, quint32 attributes);

    // Inserts the item's commands at a position with ids idFirst + offset;
    // the number of items inserted.
    int QueryContextMenu(CMenu* menu, unsigned int position, int idFirst, int idLast, unsigned int flags);
    // The verb of a command offset; empty for none.
    QString GetCommandString(int offset) const;
    // Runs the command of an offset; the owner owns the questions it asks.
    HRESULT InvokeCommand(void* owner, int offset);
    // Menus draw themselves here: no message is the context menu's to handle.
    HRESULT HandleMenuMsg(int message) const;

    const QString& Path() const { return m_path; }

private:
    QString m_path;
    quint32 m_attributes;
};
