/*
 * Shows the header context menu that lists and grids share: the application's header menu gets a
 * popup of the hidden columns, and its items are greyed as the caller's state asks. After
 * tracking, the four adjustable items are enabled again and the popup is taken out before the
 * chosen id is returned.
 */
#include "app/controls/kestHeaderMenu.h"

#include "app/CKestServerAdminApp.h"
#include "platform/ui/CMenu.h"

#include <QMenu>

namespace {

constexpr unsigned int kNoHiddenColumnsStringId = 53;

} // namespace

unsigned int kestHeaderMenu::Track(const QStringList& hiddenColumns, unsigned int captionStringId,
                                   bool canHideColumn, bool hasLayout, const QPoint& global,
                                   const Tracker& tracker)
{
    CKestServerAdminApp* app = KestApp();
    CMenu* menu = app ? app->HeaderMenu().GetSubMenu(0) : nullptr;
    if (!menu)
        return 0;

    CMenu popup;
    popup.CreatePopupMenu();
    // Hidden columns take consecutive ids from kFirstShowColumn; any past kLastShowColumn are not
    // listed.
    unsigned int command = kFirstShowColumn;
    for (const QString& column : hiddenColumns) {
        if (command > kLastShowColumn)
            break;
        popup.AppendMenu(MF_STRING, command++, column);
    }
    // With no hidden column, a greyed placeholder fills the popup; choosing it answers 0.
    if (command == kFirstShowColumn) {
        popup.AppendMenu(MF_STRING | MF_GRAYED, kPlaceholder, CKestServerAdminApp::LoadString(kNoHiddenColumnsStringId));
        menu->EnableMenuItem(kShowAllColumns, MF_BYCOMMAND | MF_GRAYED);
    }
    if (!hasLayout) {
        menu->EnableMenuItem(kSaveLayout, MF_BYCOMMAND | MF_GRAYED);
        menu->EnableMenuItem(kRestoreLayout, MF_BYCOMMAND | MF_GRAYED);
    }
    if (!canHideColumn)
        menu->EnableMenuItem(kHideColumn, MF_BYCOMMAND | MF_GRAYED);

    QMenu* shown = menu->menu();
    // The popup goes in before the menu's second action; value(1) gives null when there is none,
    // and insertMenu then appends.
    QAction* popupItem = shown->insertMenu(shown->actions().value(1), popup.menu());
    popupItem->setText(CKestServerAdminApp::LoadString(captionStringId));

    const unsigned int chosen =
        tracker ? tracker(*menu, global) : unsigned(menu->TrackPopupMenu(TPM_RETURNCMD, global, nullptr));

    // The shared menu is left as it was found for the next list or grid.
    for (unsigned int id : {kHideColumn, kShowAllColumns, kSaveLayout, kRestoreLayout})
        menu->EnableMenuItem(id, MF_BYCOMMAND | MF_ENABLED);
    shown->removeAction(popupItem);
    popup.DestroyMenu();
    return chosen == kPlaceholder ? 0 : chosen;
}
