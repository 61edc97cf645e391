/*
 * Tests command routing and resources. CCmdTarget keeps handlers for single ids and for inclusive
 * id ranges, and OnCmdMsg reports whether one of them took the id. CMenu loads a menu by resource
 * id or is built item by item, and ConnectMenu sends the menu's triggered actions to the target's
 * handlers. ResourceSet turns escapes in its string table into real characters. Each test that
 * reads resources calls UseTestResources first.
 */
#include "UiFixture.h"

#include "platform/ui/CCmdTarget.h"
#include "platform/ui/CMenu.h"

#include <QAction>
#include <QMenu>

TEST(CCmdTarget, DispatchesSingleIdsAndRangesLatestEntryFirst)
{
    CCmdTarget target;
    QList<unsigned int> seen;
    target.OnCommand(40051, [&] { seen.append(40051); });
    target.OnCommandRange(20001, 21000, [&](unsigned int id) { seen.append(id); });
    // Registered after the range, this handler wins for 20500, so the table expects 1 and not
    // 20500 for that id.
    target.OnCommand(20500, [&] { seen.append(1); }); // overrides one id of the range

    // Each case gives an id, whether OnCmdMsg should take it and the one value its handler should
    // record; 20000 and 21001 lie just outside the inclusive range 20001–21000.
    struct Case
    {
        unsigned int id;
        bool handled;
        unsigned int recorded;
    } cases[] = {
        {40051, true, 40051}, {20001, true, 20001}, {21000, true, 21000},
        {20500, true, 1},     {21001, false, 0},    {20000, false, 0},
    };
    for (const Case& c : cases) {
        // Clearing per case makes a handler that fires for the wrong id show up as an extra entry.
        seen.clear();
        EXPECT_EQ(target.OnCmdMsg(c.id), c.handled) << c.id;
        if (c.handled)
            EXPECT_EQ(seen, QList<unsigned int>{c.recorded}) << c.id;
        else
            EXPECT_TRUE(seen.isEmpty()) << c.id;
    }
}

TEST(CMenu, LoadsByIdAndItsActionsCarryTheirCommands)
{
    UseTestResources();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(600));
    EXPECT_EQ(menu.GetMenuItemCount(), 2);
    CMenu* header = menu.GetSubMenu(0);
    ASSERT_NE(header, nullptr);
    // A second call returns the same pointer, so the menu keeps its submenu wrapper.
    EXPECT_EQ(header, menu.GetSubMenu(0));
    EXPECT_EQ(header->GetMenuItemID(0), 40051);
    EXPECT_EQ(header->GetMenuItemID(1), 0);  // separator
    EXPECT_EQ(header->GetMenuItemID(2), -1); // popup
    EXPECT_EQ(header->GetMenuString(40051, MF_BYCOMMAND), "Hide");

    CCmdTarget target;
    QList<unsigned int> seen;
    target.OnCommandRange(20001, 21000, [&](unsigned int id) { seen.append(id); });
    target.OnCommand(40051, [&] { seen.append(40051); });
    // The target is connected after its handlers are registered; the expected order 20002 then
    // 40051 follows the order of the triggers.
    target.ConnectMenu(header->menu());
    header->FindCommand(20002)->trigger(); // in a popup below the connected menu
    header->FindCommand(40051)->trigger();
    EXPECT_EQ(seen, (QList<unsigned int>{20002, 40051}));

    header->EnableMenuItem(40051, MF_GRAYED);
    EXPECT_FALSE(header->FindCommand(40051)->isEnabled());
    // Deleting position 0 removes the 40051 action, so FindCommand no longer finds it.
    EXPECT_TRUE(header->DeleteMenu(0, MF_BYPOSITION));
    EXPECT_EQ(header->FindCommand(40051), nullptr);
}

TEST(CMenu, MissingOrMalformedResourceLoadsNothing)
{
    UseTestResources();
    CMenu menu;
    // A malformed resource (601) and an absent one (9999) both fail and leave the menu unloaded.
    EXPECT_FALSE(menu.LoadMenu(601));
    EXPECT_FALSE(menu.LoadMenu(9999));
    EXPECT_FALSE(menu.IsLoaded());
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);
}

TEST(CMenu, BuiltMenusAppendItemsWithIds)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 20001, "Name");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED | MF_CHECKED, 20002, "Size");
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuItemID(2), 20002);
    EXPECT_FALSE(menu.FindCommand(20002)->isEnabled());
    EXPECT_TRUE(menu.FindCommand(20002)->isChecked());
}

TEST(ResourceSet, StringsAreUnescapedAndBadLinesSkipped)
{
    UseTestResources();
    EXPECT_EQ(ResourceSet::LoadString(700), "First page");
    EXPECT_EQ(ResourceSet::LoadString(701), "Line one\nline two\tand a tab \\ done");
    EXPECT_EQ(ResourceSet::LoadString(702), "Second page");
    // Where no usable string exists, LoadString gives an empty string rather than failing.
    EXPECT_EQ(ResourceSet::LoadString(703), "");
}
