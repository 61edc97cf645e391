// A menu of the language folder (menus/<id>.json), which a translator may
// have edited: loaded as the windows load their menus, then walked the way
// they use one (popups by position, items by command id).

#include "FuzzLanguageFolder.h"

#include "platform/ui/CMenu.h"

namespace {

void walk(CMenu& menu, int depth)
{
    const int count = menu.GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
        const int id = menu.GetMenuItemID(i);
        if (id > 0) {
            menu.GetMenuString(unsigned(id), MF_BYCOMMAND);
            menu.FindCommand(unsigned(id));
        }
        if (CMenu* popup = menu.GetSubMenu(i); popup && depth < 16)
            walk(*popup, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLanguageApplication();
    if (!FuzzLanguageFile(QStringLiteral("menus"), QStringLiteral("1.json"), data, size))
        return 0;
    CMenu menu;
    if (menu.LoadMenu(1)) {
        walk(menu, 0);
        if (CMenu* first = menu.GetSubMenu(0)) {
            first->EnableMenuItem(0, MF_BYPOSITION | MF_GRAYED);
            first->DeleteMenu(0, MF_BYPOSITION);
        }
    } else if (menu.IsLoaded()) {
        // A refused menu leaves nothing behind.
        __builtin_trap();
    }
    return 0;
}
