#pragma once
// The header menu that grids and lists share: the first submenu of the
// application's menu 111, with a submenu of the hidden columns inserted at
// position 1 for as long as the menu is up. The commands that do not apply
// are greyed while it is shown, and the shared menu is left as it was found.

#include <QPoint>
#include <QStringList>

#include <functional>

class CMenu;

namespace kestHeaderMenu {

enum : unsigned int
{
    kHideColumn = 40051,
    kShowAllColumns = 40053,
    kSaveLayout = 40054,
    kDefaultLayout = 40055,
    kRestoreLayout = 40056,
    kFirstShowColumn = 20001,
    kLastShowColumn = 21000,
    // The greyed item that says no column is hidden; never a command.
    kPlaceholder = 1,
};

using Tracker = std::function<unsigned int(CMenu& menu, const QPoint& global)>;

// Shows the menu at global and returns the chosen command, 0 for none. The
// hidden columns' header texts become commands from kFirstShowColumn on, in
// their order; captionStringId names the submenu that lists them.
unsigned int Track(const QStringList& hiddenColumns, unsigned int captionStringId, bool canHideColumn,
                   bool hasLayout, const QPoint& global, const Tracker& tracker);

} // namespace kestHeaderMenu
