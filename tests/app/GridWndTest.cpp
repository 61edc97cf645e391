// The grid base window: column ids, the header menu and its commands, the
// saved layouts and Tab between the dialog's controls.

#include "AppFixture.h"
#include "Screenshot.h"

#include "app/controls/CGridControl.h"
#include "app/controls/CGridWnd.h"
#include "platform/ui/CMenu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>

namespace {

// What the header menu showed when it was tracked.
struct MenuSeen
{
    // How many times the tracker ran; tests compare it with 0 or 1 to learn whether a header menu
    // was shown at all.
    int calls = 0;
    // Texts of the items in the submenu of the tracked menu's second top-level action, in menu
    // order.
    QStringList offered;
    // Runs in step with offered: entry i is whether offered item i could be chosen.
    QList<bool> offeredEnabled;
    // Text of the second top-level action, or empty when the tracked menu has fewer than two
    // actions.
    QString popupTitle;
    // Keyed by command id; an id that FindCommand does not find is stored as false, the same as a
    // greyed command.
    QHash<unsigned int, bool> enabled;
};

// Builds a shown 4-column, 3-row grid with headers and values, and routes header menu tracking to
// track(), so no real popup blocks a test and each test picks the command through choice.
class GridWndTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The tests below read submenu 0 of this shared header menu, so the load is asserted here
        // and a failed load stops each test before any right-click.
        ASSERT_TRUE(app.HeaderMenu().LoadMenu(111));
        grid.resize(640, 300);
        grid.SetColCount(4);
        grid.SetRowCount(3);
        const QStringList headers{"Name", "Size", "Type", "Date"};
        // The header ids that ids() reads back start out equal to the column numbers, 1 to 4, as
        // the move tests expect before any move.
        for (ROWCOL col = 1; col <= 4; ++col)
            grid.SetColumnHeader(col, headers[col - 1], true);
        for (ROWCOL row = 1; row <= 3; ++row)
            for (ROWCOL col = 1; col <= 4; ++col)
                grid.SetValueRange(CGridRange(row, col), QStringLiteral("r%1c%2").arg(row).arg(col));
        // The layout id whose saves the tests find under layoutKey().
        grid.SetLayoutId(139);
        grid.show();
        // The lambda stands in for showing the menu: it returns choice, so a test sets choice
        // before a right-click to pick a command, and 0 picks none.
        grid.SetMenuTracker([this](CMenu& menu, const QPoint&) { return track(menu); });
    }

    // Opens the cell's editor and types the text over what it holds; the
    // editor, null when none opened.
    QLineEdit* typeInto(ROWCOL row, ROWCOL col, const QString& text)
    {
        // The grid takes focus first so that the editor can open and receive the typed keys.
        grid.setFocus();
        grid.SetCurrentCell(row, col);
        grid.EditCurrentCell();
        // Null when no editor opened, as for a static text cell, and also when the editor is not a
        // QLineEdit.
        auto* edit = qobject_cast<QLineEdit*>(grid.GetControl(row, col)->ActiveEditor());
        if (edit) {
            // Selecting everything first makes the typed text replace the old value instead of
            // being inserted into it.
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        return edit;
    }

    // Records what the grid's header menu holds at the moment it would be shown, then answers with
    // choice as the chosen command.
    unsigned int track(CMenu& menu)
    {
        ++seen.calls;
        QMenu* bar = menu.menu();
        // value(1) gives null for an index past the end, so a menu with a single top-level action
        // records an empty title.
        const QAction* popup = bar->actions().value(1);
        seen.popupTitle = popup ? popup->text() : QString();
        if (popup && popup->menu()) {
            for (const QAction* item : popup->menu()->actions()) {
                seen.offered.append(item->text());
                seen.offeredEnabled.append(item->isEnabled());
            }
        }
        // Only these five commands are recorded; a test that reads any other id gets false from
        // the hash.
        for (unsigned int id : {40051u, 40053u, 40054u, 40055u, 40056u})
            seen.enabled[id] = menu.FindCommand(id) && menu.FindCommand(id)->isEnabled();
        return choice;
    }

    // Ids of the columns in display order.
    QList<quintptr> ids() const
    {
        QList<quintptr> out;
        // Row 0 is the header row, whose item data holds each column's id.
        for (ROWCOL col = 1; col <= grid.GetColCount(); ++col)
            out.append(grid.GetCellItemData(0, col));
        return out;
    }
    QPoint headerPoint(ROWCOL col) const
    {
        const QHeaderView* header = grid.horizontalHeader();
        // Grid columns count from 1 and header sections from 0, hence col - 1; the point is the
        // middle of the section, so a section at 100 that is 80 wide gives x = 140.
        const int x = header->sectionViewportPosition(int(col) - 1) + header->sectionSize(int(col) - 1) / 2;
        return QPoint(x, header->height() / 2);
    }
    void rightClickHeader(ROWCOL col)
    {
        // The click goes to the header's viewport, so it is the grid's header handling that runs,
        // not its cell handling.
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::RightButton, {}, headerPoint(col));
    }
    // The app's product key plus the layout name that id 139 saves under.
    QString layoutKey() const { return CKestServerAdminApp::ProductKey() + "\\BulkLoadDialog"; }
    QStringList savedHidden() const
    {
        // Hidden columns are stored as value names under a subkey, so a save that hides id 2 reads
        // back as {"2"}.
        return RegistryStore::ValueNames(RegHive::CurrentUser, layoutKey() + "\\HiddenColumns");
    }
    void flag(std::initializer_list<quintptr> flagged)
    {
        // Sets the grid's members directly: an 8-entry table indexed by column id, zero-filled by
        // the () after new bool[8], so only the listed ids are flagged; every id passed must be
        // below 8.
        grid.m_nNeverOfferedCount = 8;
        grid.m_pNeverOffered.reset(new bool[8]());
        for (quintptr id : flagged)
            grid.m_pNeverOffered[id] = true;
    }

    CGridWnd grid;
    MenuSeen seen;
    // The command id track() returns; 0 until a test sets it.
    unsigned int choice = 0;
};

TEST_F(GridWndTest, IdsTravelWithMovedColumns)
{
    // Column 3 moves to position 2, so the ids read 1, 3, 2, 4.
    ASSERT_TRUE(grid.MoveCols(3, 3, 2));
    EXPECT_EQ(ids(), (QList<quintptr>{1, 3, 2, 4}));
    // Id 2 now sits at column 3; an id no column has, such as 9, gives 0, which names no column
    // since columns count from 1.
    EXPECT_EQ(grid.ColumnIndexById(2), 3u);
    EXPECT_EQ(grid.ColumnIndexById(9), 0u);
    // The cells moved with their column: row 2, column 2 now holds what column 3 started with.
    EXPECT_EQ(grid.GetValueRowCol(2, 2), "r2c3");
    EXPECT_EQ(grid.GetValueRowCol(0, 3), "Size");
    // Hidden state moves with its column.
    grid.HideCols(4, 4);
    // Grid column 1 is view column 0, which is why isColumnHidden below takes 0 for the same
    // column.
    grid.MoveCols(4, 4, 1);
    EXPECT_TRUE(grid.IsColHidden(1));
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_FALSE(grid.IsColHidden(4));
    // A row outside the grid gives item data 0.
    EXPECT_EQ(grid.GetCellItemData(-1, 1), 0u);
}

TEST_F(GridWndTest, ColumnDraggedByTheUserMovesWithItsId)
{
    // A user drag on the header: section 0 is moved to visual position 2.
    grid.horizontalHeader()->moveSection(0, 2);
    // The grid acts on the header's move when events are processed, so the ids are read only after
    // this.
    QCoreApplication::processEvents();
    EXPECT_EQ(ids(), (QList<quintptr>{2, 3, 1, 4}));
    EXPECT_EQ(grid.GetValueRowCol(1, 3), "r1c1");
    // Once the grid has handled the drag, each section's visual index equals its logical one
    // again: the move is carried by the grid's data, not left in the header.
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(grid.horizontalHeader()->visualIndex(section), section);
    grid.OnCmdMsg(CGridWnd::ID_SAVE_LAYOUT);
    // The saved order puts a tab before every id, so ids 2, 3, 1, 4 give "\t2\t3\t1\t4".
    EXPECT_EQ(text(layoutKey(), "ColumnOrder"), "\t2\t3\t1\t4");
}

TEST_F(GridWndTest, SaveWritesTabbedIdsAndUnflaggedHiddenColumns)
{
    grid.MoveCols(3, 3, 2);
    grid.HideCols(3, 3); // the column of id 2
    grid.HideCols(4, 4); // id 4, never offered
    // Id 4 is flagged after it was hidden and is still left out of the saved hidden list, so the
    // flag counts when the save runs.
    flag({4});
    grid.OnCmdMsg(CGridWnd::ID_SAVE_LAYOUT);
    EXPECT_EQ(text(layoutKey(), "ColumnOrder"), "\t1\t3\t2\t4");
    // Both the order and the hidden list are written by one save command.
    EXPECT_EQ(savedHidden(), QStringList{"2"});
}

TEST_F(GridWndTest, RestoreAppliesOrderTokensInTurn)
{
    // Order text and hidden names stored before the load, then the ids expected in columns 1 to 4
    // and the ids of the hidden columns, in column order.
    struct Case
    {
        const char* name;
        QString order;
        QStringList hidden;
        QList<quintptr> ids;
        QList<quintptr> hiddenIds;
    };
    // Traced for the first case: 4 goes to position 1 (4,1,2,3), 9 matches nothing but uses up
    // position 2, and 1 goes to position 3, pushing 2 forward, which gives 4,2,1,3; in the second,
    // "3x" reads as 3, and the empty and "-2" tokens each use up a position, so 2 lands at
    // position 4; in the fourth, tokens starting with an underscore match header texts.
    const Case cases[] = {
        {"an unknown id still uses up its position", "\t4\t9\t1", {}, {4, 2, 1, 3}, {}},
        {"a token is read up to its first non-digit", "\t3x\t\t-2\t2", {"4 "}, {3, 1, 4, 2}, {4}},
        {"fewer ids move only the front", "\t3", {"2"}, {3, 1, 2, 4}, {2}},
        {"header texts name columns ignoring case", "\t_type\t_NAME", {"_date"}, {3, 1, 2, 4}, {4}},
        {"an order without its leading tab is ignored", "4\t3\t2\t1", {"1", "x", "7"}, {1, 2, 3, 4}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for every case, so no layout from an earlier case carries over; its headers
        // are copied from the fixture grid.
        CGridWnd fresh;
        fresh.SetColCount(4);
        for (ROWCOL col = 1; col <= 4; ++col)
            fresh.SetColumnHeader(col, grid.GetValueRowCol(0, col), true);
        fresh.SetLayoutId(139);
        // Writes the order text and hidden names straight into the stored layout that layout id
        // 139 reads.
        app.SaveGridLayoutText("BulkLoadDialog", c.order, c.hidden);
        fresh.LoadColumnLayout();
        QList<quintptr> order, hidden;
        for (ROWCOL col = 1; col <= 4; ++col) {
            order.append(fresh.GetCellItemData(0, col));
            if (fresh.IsColHidden(col))
                hidden.append(fresh.GetCellItemData(0, col));
        }
        EXPECT_EQ(order, c.ids);
        EXPECT_EQ(hidden, c.hiddenIds);
    }
}

TEST_F(GridWndTest, LayoutIdsWithoutKeyOrZeroStoreNothing)
{
    // Neither id stores a layout under either key checked, yet commands 40054 and 40056 are greyed
    // only for id 0.
    for (int id : {0, 253}) {
        grid.SetLayoutId(id);
        // A hidden column gives the save something to write if it wrote at all.
        grid.HideCols(2, 2);
        grid.OnCmdMsg(CGridWnd::ID_SAVE_LAYOUT);
        EXPECT_EQ(text(layoutKey(), "ColumnOrder"), "<missing>");
        EXPECT_EQ(text(CKestServerAdminApp::ProductKey() + "\\CopyProjectDialog", "ColumnOrder"), "<missing>");
        // Each right-click overwrites the recorded states, so the checks below hold for this
        // pass's id.
        rightClickHeader(1);
        EXPECT_EQ(seen.enabled[40054], id != 0) << id;
        EXPECT_EQ(seen.enabled[40056], id != 0) << id;
    }
}

TEST_F(GridWndTest, RightClickOnDataCellShowsNoMenuAndKeepsCurrentCell)
{
    grid.SetCurrentCell(1, 1);
    // IndexOf turns a grid row and column into the model index whose rectangle is clicked.
    const QRect cell = grid.visualRect(grid.Model()->IndexOf(2, 3));
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell.center());
    // The tracker never ran, so no menu was offered for a data cell.
    EXPECT_EQ(seen.calls, 0);
    ROWCOL row = 0, col = 0;
    ASSERT_TRUE(grid.GetCurrentCell(row, col));
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(col, 1u);
}

TEST_F(GridWndTest, MenuWithoutHiddenColumnsOffersGreyedPlaceholder)
{
    rightClickHeader(2);
    ASSERT_EQ(seen.calls, 1);
    // The submenu's title and its placeholder text both come from string resources.
    EXPECT_EQ(seen.popupTitle, CKestServerAdminApp::LoadString(624));
    EXPECT_EQ(seen.offered, QStringList{CKestServerAdminApp::LoadString(53)});
    EXPECT_EQ(seen.offeredEnabled, QList<bool>{false});
    // 40053 is greyed in the menu that was tracked while the shared menu below still has it
    // enabled, so the change does not stay in the shared menu.
    EXPECT_FALSE(seen.enabled[40053]);
    EXPECT_TRUE(seen.enabled[40051]);
    // The shared menu is left as it was found.
    CMenu* menu = app.HeaderMenu().GetSubMenu(0);
    // The shared submenu still has its six items after the tracked menu was built and shown.
    EXPECT_EQ(menu->GetMenuItemCount(), 6);
    EXPECT_TRUE(menu->FindCommand(40053)->isEnabled());
}

TEST_F(GridWndTest, TheGreyedPlaceholderIsNoCommand)
{
    // Id 1 is OK to a dialog: the placeholder chosen must reach nobody.
    int dispatched = 0;
    // A handler for the placeholder's id, which stays uncalled when that id is what the tracker
    // returns.
    grid.OnCommand(kestHeaderMenu::kPlaceholder, [&] { ++dispatched; });
    choice = kestHeaderMenu::kPlaceholder;
    rightClickHeader(2);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(dispatched, 0);
}

TEST_F(GridWndTest, MenuListsOnlyOfferableHiddenColumnsAndShowsTheChosenOne)
{
    // A fifth column is added, column 2 loses its header text, columns 2 to 5 are hidden and id 3
    // is flagged, so only Date and Extra can be offered.
    grid.SetColCount(5);
    grid.SetColumnHeader(5, "Extra", true);
    grid.SetColumnHeader(2, QString(), true);
    grid.HideCols(2, 5);
    flag({3});
    // The expectation below ties 20002 to the second offered entry, Extra, so only column 5 is
    // shown again.
    choice = 20002;
    rightClickHeader(1);
    // Empty header text and the flagged column are left out; numbering stays dense.
    EXPECT_EQ(seen.offered, (QStringList{"Date", "Extra"}));
    EXPECT_TRUE(seen.enabled[40053]);
    EXPECT_FALSE(grid.IsColHidden(5)) << "20002 was the second offered column";
    EXPECT_TRUE(grid.IsColHidden(4));
    EXPECT_TRUE(grid.IsColHidden(2));
}

TEST_F(GridWndTest, HideCommandIsGreyedForFixedColumnsAndHidesTheClickedOne)
{
    // With two fixed columns the hide command is greyed on column 2 and enabled on column 3.
    grid.m_nFixedColumnCount = 2;
    rightClickHeader(2);
    EXPECT_FALSE(seen.enabled[40051]);
    // The hide command acts on the column whose header was clicked.
    choice = CGridWnd::ID_HIDE_COLUMN;
    rightClickHeader(3);
    EXPECT_TRUE(seen.enabled[40051]);
    EXPECT_TRUE(grid.IsColHidden(3));
    EXPECT_FALSE(grid.IsColHidden(2));
}

TEST_F(GridWndTest, ShowAllAndResetShowEveryUnflaggedColumn)
{
    grid.SetColumnHeader(2, QString(), true);
    flag({3});
    // Id 4 now stands first, so the checks below look columns up by id instead of by position.
    grid.MoveCols(4, 4, 1);
    grid.HideCols(1, 4);
    // Unlike the header menu, Show all also shows a column whose header text is empty; only the
    // flagged id 3 stays hidden.
    grid.OnCmdMsg(CGridWnd::ID_SHOW_ALL_COLUMNS);
    EXPECT_FALSE(grid.IsColHidden(1));
    EXPECT_FALSE(grid.IsColHidden(grid.ColumnIndexById(2))) << "an empty header is still shown";
    EXPECT_TRUE(grid.IsColHidden(grid.ColumnIndexById(3)));

    grid.HideCols(1, 4);
    // The default layout puts the ids back in their starting order, shows every unflagged column
    // and leaves no saved order behind.
    grid.OnCmdMsg(CGridWnd::ID_DEFAULT_LAYOUT);
    EXPECT_EQ(ids(), (QList<quintptr>{1, 2, 3, 4}));
    EXPECT_EQ(grid.IsColHidden(3), true);
    EXPECT_EQ(grid.IsColHidden(4), false);
    EXPECT_EQ(text(layoutKey(), "ColumnOrder"), "<missing>");

    // A stored default order is read as an order text, so "\t2\t1" puts id 2 first and id 1 second
    // and leaves the rest in turn.
    grid.m_strDefaultOrder = "\t2\t1";
    grid.OnCmdMsg(CGridWnd::ID_DEFAULT_LAYOUT);
    EXPECT_EQ(ids(), (QList<quintptr>{2, 1, 3, 4}));
}

TEST_F(GridWndTest, StoredDefaultLayoutIsTheCurrentOrder)
{
    grid.MoveCols(2, 2, 4);
    // The current order is kept in the same tab form that saves use.
    grid.StoreDefaultLayout();
    EXPECT_EQ(grid.m_strDefaultOrder, "\t1\t3\t4\t2");
    grid.OnCmdMsg(CGridWnd::ID_DEFAULT_LAYOUT);
    EXPECT_EQ(ids(), (QList<quintptr>{1, 3, 4, 2}));
}

TEST_F(GridWndTest, CellTextOfTheEditedCellIsWhatIsTyped)
{
    // A style that carries a value sets the cell's value to "old".
    CGridStyle editable;
    editable.value = "old";
    grid.SetStyleRange(CGridRange(2, 2), editable);
    ASSERT_NE(typeInto(2, 2, "new"), nullptr);
    // GetCellText gives the open editor's text for the cell being edited, while GetValueRowCol
    // still gives the stored value.
    EXPECT_EQ(grid.GetCellText(2, 2), "new");
    EXPECT_EQ(grid.GetValueRowCol(2, 2), "old");
    EXPECT_EQ(grid.GetCellText(1, 1), "r1c1");
}

TEST_F(GridWndTest, TransferStoresOrReloadsTheEditedCell)
{
    // Both passes run on one grid; moving to cell (1,1) at the end closes the editor so the next
    // pass opens a fresh one.
    for (const bool save : {true, false}) {
        grid.SetValueRange(CGridRange(2, 2), "old");
        QLineEdit* edit = typeInto(2, 2, "new");
        ASSERT_NE(edit, nullptr);
        // true stores the editor's text in the cell; false loads the cell's value back into the
        // editor.
        EXPECT_TRUE(grid.TransferCurrentCell(save));
        EXPECT_EQ(grid.GetValueRowCol(2, 2), save ? "new" : "old") << save;
        EXPECT_EQ(edit->text(), save ? "new" : "old") << "the editor shows what the cell holds";
        grid.SetCurrentCell(1, 1);
    }
}

TEST_F(GridWndTest, ACellWrittenWhileItsEditorIsOpenKeepsWhatIsTypedUntilItIsStored)
{
    // Two ways for the program to write the edited cell: on its own, and as part of a 3 by 3
    // block.
    const struct
    {
        const char* how;
        std::function<void()> write;
    } writes[] = {
        {"the cell alone", [this] { grid.SetValueRange(CGridRange(2, 2), "program"); }},
        {"a block around it",
         [this] {
             CGridStyle style;
             style.value = "program";
             grid.SetStyleRange(CGridRange(1, 1, 3, 3), style);
         }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.how);
        grid.SetValueRange(CGridRange(2, 2), "old");
        QLineEdit* edit = typeInto(2, 2, "typed");
        ASSERT_NE(edit, nullptr);
        // The program's write lands while the editor is open; the editor keeps the typed text, and
        // that text later overwrites the program's value.
        w.write();
        EXPECT_EQ(edit->text(), "typed");
        EXPECT_EQ(grid.GetCellText(2, 2), "typed");
        // Leaving the cell stores what was typed.
        QTest::keyClick(edit, Qt::Key_Down);
        // The editor may close only after queued events run, so the test waits up to 10 seconds
        // for it to go.
        ASSERT_TRUE(QTest::qWaitFor([this] { return grid.GetControl(2, 2)->ActiveEditor() == nullptr; }, 10000));
        EXPECT_EQ(grid.GetValueRowCol(2, 2), "typed");
    }
}

TEST_F(GridWndTest, ColumnControlReachesLaterRowsMovesWithItsColumnAndStaticCellsNeverEdit)
{
    // Column 2 gets the static text control and its choice list, for every row it has and every
    // row added later.
    grid.SetColumnControl(2, CGridWnd::kStaticTextControl, "a\nb");
    grid.SetRowCount(5);
    EXPECT_EQ(grid.GetStyle(5, 2).look.controlId, CGridWnd::kStaticTextControl) << "a row added later";
    EXPECT_EQ(grid.GetStyle(5, 2).look.choiceList, "a\nb");
    EXPECT_EQ(grid.GetStyle(5, 1).look.controlId, 0u) << "other columns keep theirs";
    // After the move the control belongs to column 4, so rows added later get it there and not at
    // column 2.
    ASSERT_TRUE(grid.MoveCols(2, 2, 4));
    grid.SetRowCount(6);
    EXPECT_EQ(grid.GetStyle(6, 4).look.controlId, CGridWnd::kStaticTextControl) << "it went with its column";
    EXPECT_EQ(grid.GetStyle(6, 2).look.controlId, 0u);

    grid.SetValueRange(CGridRange(6, 4), "shown");
    grid.setFocus();
    grid.SetCurrentCell(6, 4);
    grid.EditCurrentCell();
    // Asking to edit a static text cell opens no editor, and the cell still reads its value.
    EXPECT_EQ(grid.GetControl(6, 4)->ActiveEditor(), nullptr) << "a static text cell opens no editor";
    EXPECT_EQ(grid.GetCellText(6, 4), "shown");
}

TEST_F(GridWndTest, HeaderCellsCarryTextIdAndChoice)
{
    // The header text is loaded from a string resource.
    grid.SetColumnHeaderResource(3, 624, false);
    // The header choice keeps the column's id 4 in its item data and makes the header cell an
    // editable choice control with the given list.
    grid.SetColumnHeaderChoice(4, 53, "a\nb");
    EXPECT_EQ(grid.GetValueRowCol(0, 3), CKestServerAdminApp::LoadString(624));
    EXPECT_EQ(grid.GetCellItemData(0, 4), 4u);
    const CGridStyle choice = grid.GetStyle(0, 4);
    EXPECT_EQ(choice.look.controlId, CGridWnd::kHeaderChoiceControlId);
    EXPECT_EQ(choice.look.choiceList, "a\nb");
    EXPECT_FALSE(choice.look.readOnly);
}

TEST_F(GridWndTest, DisableAndEnableRangeSkipRowsFrom9999)
{
    // Disabling shows in both the cell's look and the model's flags, while the value stays as it
    // was.
    grid.DisableRange(CGridRange(1, 1, 2, 2));
    EXPECT_FALSE(grid.GetStyle(2, 2).look.enabled);
    EXPECT_FALSE(grid.Model()->flags(grid.Model()->IndexOf(1, 1)) & Qt::ItemIsEnabled);
    EXPECT_EQ(grid.GetValueRowCol(1, 1), "r1c1");
    // A range starting at row 9999 changes nothing, so (2,2) stays disabled.
    grid.EnableRange(CGridRange(9999, 1, 9999, 2));
    EXPECT_FALSE(grid.GetStyle(2, 2).look.enabled);
    grid.EnableRange(CGridRange(1, 1, 2, 2));
    EXPECT_TRUE(grid.GetStyle(2, 2).look.enabled);
    // Enabling also sets the text colour back to black.
    EXPECT_EQ(grid.GetStyle(2, 2).look.textColor, QColor(Qt::black));
}

// A plain test with no fixture: a dialog with a line edit above the grid and another below it.
TEST(GridTabTest, TabLeavesTheGridForTheDialogsNeighbours)
{
    QDialog dialog;
    auto* before = new QLineEdit(&dialog);
    auto* grid = new CGridWnd(&dialog);
    auto* after = new QLineEdit(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(before);
    layout->addWidget(grid);
    layout->addWidget(after);
    grid->SetColCount(3);
    grid->SetRowCount(2);
    dialog.show();
    dialog.activateWindow();
    // Focus moves between widgets only in an active window, so the test stops here if the dialog
    // never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    grid->setFocus();
    grid->SetCurrentCell(1, 1);
    // Shift+Tab from the first cell leaves the grid for the widget before it.
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());

    grid->setFocus();
    // Tab moves the current cell one column to the right and then hands focus on to the next
    // widget.
    QTest::keyClick(grid, Qt::Key_Tab);
    ROWCOL row = 0, col = 0;
    ASSERT_TRUE(grid->GetCurrentCell(row, col));
    EXPECT_EQ(col, 2u) << "the grid handles the Tab as well";
    // Focus reaches the next widget only after the queued events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());
}

} // namespace

// Rows appended one at a time are the grid's at once, and the table hears of
// them as one insertion: when the event loop runs, or before anything else
// changes the table or asks for an index.
TEST_F(GridWndTest, AppendedRowsReachTheTableAsOneInsertion)
{
    QList<std::pair<int, int>> inserted;
    // Records the first and last model row of every rowsInserted signal the model sends.
    QObject::connect(grid.Model(), &QAbstractItemModel::rowsInserted, &grid,
                     [&](const QModelIndex&, int first, int last) { inserted.append({first, last}); });
    auto append = [&](const QString& text) {
        // The callback fills each new row's cells; only column 1 gets the text.
        grid.AppendRows(1, [&](ROWCOL, ROWCOL col, CGridModel::CellInit& cell) {
            if (col == 1)
                cell.value = text;
        });
    };
    append("a");
    append("b");
    // The grid counts both rows at once: 3 + 2 = 5, and row 5 holds "b".
    EXPECT_EQ(grid.GetRowCount(), 5u);
    EXPECT_EQ(grid.GetValueRowCol(5, 1), "b");
    // No signal yet: the appended rows wait to be announced.
    EXPECT_TRUE(inserted.isEmpty());
    QCoreApplication::processEvents();
    // One signal for model rows 3 and 4, which count from 0 and so are grid rows 4 and 5.
    EXPECT_EQ(inserted, (QList<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(grid.verticalHeader()->count(), 5);

    // Each kind of change first tells of the rows waiting.
    const QList<std::function<void()>> changes{
        [&] { grid.SetValueRange(CGridRange(6, 1), "x"); },
        [&] { grid.SelectRow(grid.GetRowCount()); },
        [&] { grid.RemoveRows(1, 1); },
        [&] { grid.SetRowCount(grid.GetRowCount() + 1); },
        [&] {
            grid.Model()->SortRows(1, grid.GetRowCount(), 1, false,
                                   [](const QString& a, const QString& b) { return a.compare(b); });
        },
    };
    // Each pass appends a row and then makes one change without running the event loop, so only
    // the change itself can have announced the waiting row.
    for (qsizetype i = 0; i < changes.size(); ++i) {
        append("c");
        changes[i]();
        // Had the waiting row gone unannounced, the model and the header would be one row short of
        // the grid.
        EXPECT_EQ(grid.Model()->rowCount(), int(grid.GetRowCount())) << "change " << i;
        EXPECT_EQ(grid.verticalHeader()->count(), int(grid.GetRowCount())) << "change " << i;
    }
}

namespace {

// Sends the viewport a tooltip request over the cell; the tooltip shown,
// empty when none. A tip once shown lingers a moment after it is hidden,
// so callers ask for the cells without one first.
QString tooltipOver(CGridWnd& grid, ROWCOL row, ROWCOL col)
{
    // The help event is sent straight to the viewport, so the tooltip can be read as soon as the
    // call returns.
    const QPoint pos = grid.visualRect(grid.Model()->IndexOf(row, col)).center();
    QHelpEvent help(QEvent::ToolTip, pos, grid.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(grid.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// Cut columns widen to their contents when every shown column then fits,
// the last one filling what is left; in a narrow grid nothing moves, and
// hidden or fixed columns keep what they have.
// The row header keeps a width the grid fixed however many rows come and
// sizes to its numbers otherwise.
TEST_F(GridWndTest, TheRowHeaderTakesAFixedWidthOrItsNumbers)
{
    QHeaderView* rows = grid.verticalHeader();
    // With 2000 rows the row header is at least as wide as the text "2000".
    grid.SetRowCount(2000);
    QCoreApplication::processEvents();
    EXPECT_GE(rows->width(), rows->fontMetrics().horizontalAdvance(QStringLiteral("2000")));
    // Once a fixed width is set, it holds even when the row count grows to 20000.
    rows->setFixedWidth(23);
    grid.SetRowCount(20000);
    QCoreApplication::processEvents();
    EXPECT_EQ(rows->width(), 23);

    // It answers clicks and highlights as a plain table's row header does.
    const QTableView plain;
    EXPECT_EQ(rows->sectionsClickable(), plain.verticalHeader()->sectionsClickable());
    EXPECT_EQ(rows->highlightSections(), plain.verticalHeader()->highlightSections());
}

TEST_F(GridWndTest, CutColumnsWidenToTheirContentsWhereTheGridHasRoom)
{
    const QString longText = QStringLiteral("Library Components of the north plant");
    struct Case
    {
        const char* name;
        int gridWidth;
        bool widens;
    };
    for (const Case& c : {Case{"wide", 900, true}, Case{"narrow", 260, false}}) {
        SCOPED_TRACE(c.name);
        grid.resize(c.gridWidth, 300);
        // Column 3 is shown so that its width can be set, then hidden again.
        grid.HideCols(3, 3, false);
        for (int column = 0; column < 4; ++column)
            grid.setColumnWidth(column, 60);
        grid.HideCols(3, 3, true);
        // View column 1, grid column 2, is made Fixed, so its 60 pixels must survive the widening.
        grid.horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
        QCoreApplication::processEvents();
        // Column 1 gets the long text and every other column three characters of it, so only
        // column 1 is cut.
        grid.AppendRows(1, [&](ROWCOL, ROWCOL col, CGridModel::CellInit& cell) {
            cell.value = col == 1 ? longText : longText.left(3);
        });
        QCoreApplication::processEvents();

        // need is the long text's width in pixels; in the wide grid column 1 grows to at least
        // that.
        const int need = grid.fontMetrics().horizontalAdvance(longText);
        if (c.widens)
            EXPECT_GE(grid.columnWidth(0), need);
        else
            EXPECT_EQ(grid.columnWidth(0), 60);
        EXPECT_EQ(grid.columnWidth(1), 60);
        EXPECT_TRUE(grid.isColumnHidden(2));
        EXPECT_TRUE(grid.IsColHidden(3));
        // Columns 1, 2 and 4, the shown ones, fill the viewport exactly, so the last shown column
        // takes what is left.
        if (c.widens)
            EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(3),
                      grid.viewport()->width());
        else
            EXPECT_EQ(grid.columnWidth(3), 60);
        // The resize mode is set back, so the next case starts from Interactive.
        grid.horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    }
}

// A cut text shows whole as its cell's tooltip; a text shown whole and a
// check box show none.
TEST_F(GridWndTest, CutTextShowsWholeAsTheTooltip)
{
    const QString longText = QStringLiteral("Carol Newcastle, drawing office");
    // The check box control is registered under id 900, which column 3 then uses.
    grid.RegisterControl(900, new CGridCheckBoxControl(&grid, true, 0, 0, 900));
    // Fixed sections keep the widths set below.
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.SetValueRange(CGridRange(1, 1), longText);
    grid.SetColumnControl(3, 900);
    grid.SetValueRange(CGridRange(1, 3), "1");
    // 40 pixels cut the long text in column 1; 4 pixels cut column 3's check box, which still gets
    // no tooltip.
    grid.setColumnWidth(0, 40);
    grid.setColumnWidth(2, 4);
    QCoreApplication::processEvents();

    // Cells that show no tip are asked first; column 2 keeps its default width and shows its text
    // whole.
    EXPECT_EQ(tooltipOver(grid, 1, 2), QString());
    EXPECT_EQ(tooltipOver(grid, 1, 3), QString());
    EXPECT_EQ(tooltipOver(grid, 1, 1), longText);
}

// A cell's own line on its right or bottom edge takes the place of the
// grid's line there: a null pen leaves the edge without any line, a pen
// draws its colour; a header cell with a raised frame is lit from the top
// left.
TEST_F(GridWndTest, ACellsOwnEdgeLinesTakeThePlaceOfTheGridsLines)
{
    // Which edge gets the cell's own line, the pen for it, and the colour expected on the grid's
    // line there.
    struct Case
    {
        const char* name;
        CGridLook::Border edge;
        CGridPen pen;
        QColor expected; // invalid: the cell's own background
    };
    const Case cases[] = {
        {"right, null", CGridLook::kBorderRight, CGridPen::Null(), QColor()},
        {"right, red", CGridLook::kBorderRight, CGridPen::Solid(Qt::red), Qt::red},
        {"bottom, null", CGridLook::kBorderBottom, CGridPen::Null(), QColor()},
        {"bottom, green", CGridLook::kBorderBottom, CGridPen::Solid(Qt::green), Qt::green},
    };
    // The grid must be on screen before its viewport is grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // A background unlike the grid's colours, so a line left without any pen shows this colour.
    const QColor background(250, 240, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The look is reset before each case, so an edge set in an earlier case does not remain.
        grid.Model()->ModifyLook(CGridRange(2, 2), [&](CGridLook& look) {
            look = CGridLook();
            look.interior = background;
            look.SetBorder(c.edge, c.pen);
        });
        const QRect cell = grid.visualRect(grid.Model()->IndexOf(2, 2));
        const QImage shown = grid.viewport()->grab().toImage();
        // The grid's line lies one pixel past the cell's right or bottom.
        const QPoint onLine = c.edge == CGridLook::kBorderRight ? QPoint(cell.right() + 1, cell.center().y())
                                                                : QPoint(cell.center().x(), cell.bottom() + 1);
        EXPECT_EQ(shown.pixel(onLine), (c.expected.isValid() ? c.expected : background).rgb());
        // The cells beside it keep the grid's lines.
        const QRect above = grid.visualRect(grid.Model()->IndexOf(1, 2));
        // Cell (3,3) has no look of its own, so its lines are the grid's.
        const QRect other = grid.visualRect(grid.Model()->IndexOf(3, 3));
        EXPECT_EQ(shown.pixel(above.right() + 1, above.center().y()),
                  shown.pixel(other.right() + 1, other.center().y()));
        EXPECT_EQ(shown.pixel(above.center().x(), above.bottom() + 1),
                  shown.pixel(other.center().x(), other.bottom() + 1));
    }

    // A raised frame on column 2's header: Light on its first pixel, Dark on its last and Button
    // just inside.
    grid.Model()->ModifyLook(CGridRange(0, 2), [](CGridLook& look) { look.frame = CGridLook::kFrameRaised; });
    QHeaderView* header = grid.horizontalHeader();
    const QImage heads = header->viewport()->grab().toImage();
    const int left = header->sectionViewportPosition(1);
    const int right = left + header->sectionSize(1) - 1;
    const int middle = header->height() / 2;
    EXPECT_EQ(heads.pixel(left, middle), header->palette().color(QPalette::Light).rgb());
    EXPECT_EQ(heads.pixel(right, middle), header->palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(heads.pixel(left + 1, middle), header->palette().color(QPalette::Button).rgb());
}

// A cell's own line runs the whole length of its edge, both ends included;
// a line on the right or bottom edge, where the grid's line lies, goes on
// through the crossing of the grid's lines at its end, so that the same
// line down a column (or along a row) of cells is drawn unbroken.
TEST_F(GridWndTest, ACellsOwnEdgeLinesAreDrawnWhole)
{
    struct Case
    {
        const char* name;
        CGridLook::Border edge;
        QColor colour;
    };
    const Case cases[] = {
        {"left", CGridLook::kBorderLeft, Qt::red},
        {"right", CGridLook::kBorderRight, Qt::blue},
        {"top", CGridLook::kBorderTop, Qt::green},
        {"bottom", CGridLook::kBorderBottom, Qt::magenta},
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left and right lines run down a column; top and bottom lines run along a row.
        const bool down = c.edge == CGridLook::kBorderLeft || c.edge == CGridLook::kBorderRight;
        // Column 2 for a line down the cells, row 2 for one along them.
        const CGridRange range = down ? CGridRange(1, 2, 3, 2) : CGridRange(2, 1, 2, 3);
        // Every cell's look is reset first, so only this case's line is drawn.
        grid.Model()->ModifyLook(CGridRange(1, 1, 3, 4), [](CGridLook& look) { look = CGridLook(); });
        grid.Model()->ModifyLook(range, [&](CGridLook& look) { look.SetBorder(c.edge, CGridPen::Solid(c.colour)); });
        const QRect first = grid.visualRect(grid.Model()->IndexOf(range.top, range.left));
        const QRect last = grid.visualRect(grid.Model()->IndexOf(range.bottom, range.right));
        const QImage shown = grid.viewport()->grab().toImage();
        QList<QPoint> off;
        switch (c.edge) {
        case CGridLook::kBorderLeft:
            // Inside the cells: the grid's lines between the rows part it.
            for (ROWCOL row = range.top; row <= range.bottom; ++row) {
                const QRect cell = grid.visualRect(grid.Model()->IndexOf(row, 2));
                for (int y = cell.top(); y <= cell.bottom(); ++y)
                    if (shown.pixel(cell.left(), y) != c.colour.rgb())
                        off.append(QPoint(cell.left(), y));
            }
            break;
        case CGridLook::kBorderTop:
            for (ROWCOL col = range.left; col <= range.right; ++col) {
                const QRect cell = grid.visualRect(grid.Model()->IndexOf(2, col));
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (shown.pixel(x, cell.top()) != c.colour.rgb())
                        off.append(QPoint(x, cell.top()));
            }
            break;
        case CGridLook::kBorderRight:
            // The right line is checked from the first cell's top through one pixel past the last
            // cell's bottom, across every crossing, including the one at its end.
            for (int y = first.top(); y <= last.bottom() + 1; ++y)
                if (shown.pixel(first.right() + 1, y) != c.colour.rgb())
                    off.append(QPoint(first.right() + 1, y));
            break;
        case CGridLook::kBorderBottom:
            // The bottom line is checked the same way, from the first cell's left through one
            // pixel past the last cell's right.
            for (int x = first.left(); x <= last.right() + 1; ++x)
                if (shown.pixel(x, first.bottom() + 1) != c.colour.rgb())
                    off.append(QPoint(x, first.bottom() + 1));
            break;
        }
        // Reports the first pixel that is off the line and how many are off.
        EXPECT_TRUE(off.isEmpty()) << "first pixel off the line: " << off.value(0).x() << ", "
                                   << off.value(0).y() << " of " << off.size();
    }
    // Taken after the last case, so the image shows the bottom line along row 2.
    SaveScreenshot(&grid, QStringLiteral("grid_cell_edge_lines_whole"));
}
