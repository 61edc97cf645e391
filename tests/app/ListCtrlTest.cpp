/*
 * Tests kestCListCtrl through the AppTest fixture. Covered are columns hidden by shrinking them to
 * zero width, the header context menu built from the app's shared menu resource, column layouts
 * saved to and loaded from the registry by settings id, auto-sizing, checking rows by text,
 * tracked checked rows, row colouring, and widening cut columns. runMenu installs a tracker lambda
 * that records the popup's items and enabled states, then returns a command id that ShowHeaderMenu
 * carries out. expectMenuRestored then checks that the shared menu still has its original item
 * count with the five commands enabled.
 */
#include "AppFixture.h"

#include "app/controls/kestCListCtrl.h"
#include "platform/ui/CMenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

namespace {

// Logical column indices in creation order. kUntitled is inserted with an empty title and width 0.
enum Column
{
    kName,
    kSize,
    kDate,
    kUntitled,
};

// What the header menu offered when it was shown.
struct ShownMenu
{
    QString popupTitle;
    // Each popup action's data read as a command id, with its text, in popup order.
    QList<std::pair<unsigned int, QString>> popupItems;
    QList<bool> popupEnabled;
    // Enabled states of the five fixed commands at the moment the tracker ran.
    bool hideEnabled = false;
    bool showAllEnabled = false;
    bool saveEnabled = false;
    bool restoreEnabled = false;
    bool resetEnabled = false;
};

} // namespace

class ListCtrlTest : public AppTest
{
protected:
    // Loads menu resource 111 into the app's shared header menu and records its first submenu's
    // item count, so items left behind by the list can be detected. The list is shown so header
    // geometry is real.
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(app.HeaderMenu().LoadMenu(111));
        m_menuItems = app.HeaderMenu().GetSubMenu(0)->GetMenuItemCount();
        fill(list);
        list.resize(600, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Four columns with widths 120, 80, 90 and 0, and three rows whose names differ in initial
    // case. Only the Size column gets extra text.
    static void fill(kestCListCtrl& target)
    {
        target.InsertColumn(kName, QStringLiteral("Name"), 120);
        target.InsertColumn(kSize, QStringLiteral("Size"), 80);
        target.InsertColumn(kDate, QStringLiteral("Date"), 90);
        target.InsertColumn(kUntitled, QString(), 0);
        for (const char* name : {"alpha.tvrprt", "Beta.tvrasm", "gamma.tvrdrw"}) {
            const int item = target.InsertItem(target.GetItemCount(), QString::fromLatin1(name));
            target.SetItemText(item, kSize, QStringLiteral("12 KB"));
        }
    }

    // A global point on the header over the column, or right of every column.
    QPoint headerPoint(int column) const
    {
        QHeaderView* header = list.header();
        // A negative column means a point 20 pixels past the header's total length, over no
        // section. Otherwise the point is 5 pixels inside the section's left edge.
        const int x = column < 0 ? header->length() + 20 : header->sectionViewportPosition(column) + 5;
        return header->viewport()->mapToGlobal(QPoint(x, header->height() / 2));
    }

    // Shows the header menu at the point and chooses the command.
    ShownMenu runMenu(const QPoint& at, unsigned int choose)
    {
        ShownMenu shown;
        // The tracker runs while the menu is built, and its reference captures fill shown before
        // ShowHeaderMenu returns.
        list.SetMenuTracker([&](CMenu& menu, const QPoint&) -> unsigned int {
            // The second top-level action carries the popup of hidden columns, and its text is the
            // popup's title.
            QMenu* popup = menu.menu()->actions().at(1)->menu();
            shown.popupTitle = menu.menu()->actions().at(1)->text();
            for (QAction* action : popup->actions()) {
                shown.popupItems.append({action->data().toUInt(), action->text()});
                shown.popupEnabled.append(action->isEnabled());
            }
            // FindCommand is used unchecked, so all five commands must be present when the tracker
            // runs.
            shown.hideEnabled = menu.FindCommand(40051)->isEnabled();
            shown.showAllEnabled = menu.FindCommand(40053)->isEnabled();
            shown.saveEnabled = menu.FindCommand(40054)->isEnabled();
            shown.restoreEnabled = menu.FindCommand(40056)->isEnabled();
            shown.resetEnabled = menu.FindCommand(40055)->isEnabled();
            // ShowHeaderMenu acts on the returned id as the chosen command, and 0 chooses nothing.
            return choose;
        });
        list.ShowHeaderMenu(at);
        return shown;
    }

    void expectMenuRestored()
    {
        CMenu* menu = app.HeaderMenu().GetSubMenu(0);
        EXPECT_EQ(menu->GetMenuItemCount(), m_menuItems);
        for (unsigned int id : {40051u, 40053u, 40054u, 40055u, 40056u})
            EXPECT_TRUE(menu->FindCommand(id)->isEnabled()) << id;
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QWidget* viewport = list.header()->viewport();
        // The button argument is always LeftButton. The buttons mask separates press and move
        // (left held) from release (none).
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    // Drags the header with the mouse from x by dx pixels.
    void drag(int x, int dx)
    {
        const QPointF from(x, list.header()->height() / 2);
        const QPointF to(x + dx, from.y());
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        // Runs queued events so widths are read after the header has handled the drag.
        QCoreApplication::processEvents();
    }

    // Drags the right divider of the column by dx pixels.
    void dragDivider(int column, int dx)
    {
        // The divider is the last pixel of the section in viewport coordinates: left edge plus
        // size minus 1.
        drag(list.header()->sectionViewportPosition(column) + list.header()->sectionSize(column) - 1, dx);
    }

    QString layoutKey(const QString& dialog) const
    {
        // Layouts are stored under the product key joined to the dialog name with a backslash.
        return CKestServerAdminApp::ProductKey() + QStringLiteral("\\") + dialog;
    }

    kestCListCtrl list;
    int m_menuItems = 0;
};

TEST_F(ListCtrlTest, DraggingADividerToFourPixelsHidesTheColumnWhichTheMenuThenOffers)
{
    // Dragging by 80 - 6 shrinks Size from 80 to 6. The further 2-pixel drag reaches 4, where the
    // column collapses to 0 and counts as hidden.
    dragDivider(kSize, -(80 - 6));
    EXPECT_EQ(list.GetColumnWidth(kSize), 6) << "a drag above four pixels keeps the width";
    dragDivider(kSize, -2);
    EXPECT_EQ(list.GetColumnWidth(kSize), 0);
    EXPECT_TRUE(list.IsColumnHidden(kSize));

    // A right click on the header brings the menu up.
    bool shownByClick = false;
    list.SetMenuTracker([&](CMenu&, const QPoint&) -> unsigned int {
        shownByClick = true;
        return 0;
    });
    // A real context-menu event on the header viewport must reach the tracker, so the right click
    // is shown to be wired to the menu.
    QWidget* viewport = list.header()->viewport();
    const QPoint local = viewport->mapFromGlobal(headerPoint(kName));
    QContextMenuEvent click(QContextMenuEvent::Mouse, local, viewport->mapToGlobal(local));
    QApplication::sendEvent(viewport, &click);
    EXPECT_TRUE(shownByClick);

    const ShownMenu shown = runMenu(headerPoint(kName), 0);
    EXPECT_EQ(shown.popupTitle, CKestServerAdminApp::LoadString(54));
    ASSERT_EQ(shown.popupItems.size(), 1);
    // Hidden columns are offered from id 20001 upward, each titled by its header text.
    EXPECT_EQ(shown.popupItems[0], std::make_pair(20001u, QStringLiteral("Size")));
    EXPECT_TRUE(shown.hideEnabled);
    EXPECT_TRUE(shown.showAllEnabled);
    expectMenuRestored();
}

TEST_F(ListCtrlTest, UntitledHiddenColumnCannotBeSizedByTheUserNorOffered)
{
    // A zero-width untitled column is fixed, so the user cannot drag it open, and it does not
    // count as hidden. A titled column stays interactive even when hidden.
    EXPECT_EQ(list.header()->sectionResizeMode(kUntitled), QHeaderView::Fixed);
    EXPECT_EQ(list.header()->sectionResizeMode(kDate), QHeaderView::Interactive);
    EXPECT_FALSE(list.IsColumnHidden(kUntitled));
    list.HideColumn(kDate);
    EXPECT_EQ(list.header()->sectionResizeMode(kDate), QHeaderView::Interactive)
        << "a titled hidden column can be dragged open";

    const ShownMenu shown = runMenu(headerPoint(kName), 0);
    ASSERT_EQ(shown.popupItems.size(), 1);
    EXPECT_EQ(shown.popupItems[0].second, QStringLiteral("Date"));

    // Between Name and Size, the divider just inside Size belongs to the
    // untitled column: neither a drag nor a double-click opens it.
    list.SetColumnOrder(kUntitled, 1);
    // Name's width plus 1 is a point just past the zero-width untitled section placed at visual
    // position 1. Neither the 40-pixel drag nor the double-click there may widen it.
    const int divider = list.GetColumnWidth(kName) + 1;
    drag(divider, 40);
    mouse(QEvent::MouseButtonDblClick, QPointF(divider, list.header()->height() / 2), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(divider, list.header()->height() / 2), Qt::NoButton);
    EXPECT_EQ(list.GetColumnWidth(kUntitled), 0);

    // Opened by its owner it can be sized, and dragged shut it is never offered.
    list.SetColumnWidth(kUntitled, 30);
    EXPECT_EQ(list.header()->sectionResizeMode(kUntitled), QHeaderView::Interactive);
    dragDivider(kUntitled, -27);
    EXPECT_EQ(list.GetColumnWidth(kUntitled), 0);
    EXPECT_EQ(list.header()->sectionResizeMode(kUntitled), QHeaderView::Fixed);
}

TEST_F(ListCtrlTest, MenuOutsideEveryColumnWithNothingHiddenGreysWhatCannotApply)
{
    // With the point over no column and nothing hidden, the popup holds only a disabled
    // placeholder with id 1. Hide and show-all are greyed, while reset stays available.
    const ShownMenu shown = runMenu(headerPoint(-1), 0);
    ASSERT_EQ(shown.popupItems.size(), 1);
    EXPECT_EQ(shown.popupItems[0], std::make_pair(1u, CKestServerAdminApp::LoadString(53)));
    EXPECT_FALSE(shown.popupEnabled[0]);
    EXPECT_FALSE(shown.hideEnabled);
    EXPECT_FALSE(shown.showAllEnabled);
    EXPECT_FALSE(shown.saveEnabled) << "no settings id";
    EXPECT_FALSE(shown.restoreEnabled);
    EXPECT_TRUE(shown.resetEnabled);
    expectMenuRestored();
}

TEST_F(ListCtrlTest, MenuCommandsHideAndShowColumns)
{
    // 40051 hides the column under the click point, here Date.
    runMenu(headerPoint(kDate), 40051);
    EXPECT_TRUE(list.IsColumnHidden(kDate));
    list.HideColumn(kName);
    // The n-th hidden column counts from the left: 20002 is Date.
    runMenu(headerPoint(kSize), 20002);
    EXPECT_FALSE(list.IsColumnHidden(kDate));
    EXPECT_TRUE(list.IsColumnHidden(kName));
    list.HideColumn(kSize);
    // 40053 gives every titled column a width again, while the untitled one stays at 0.
    runMenu(headerPoint(kDate), 40053);
    for (int column : {kName, kSize, kDate})
        EXPECT_GT(list.GetColumnWidth(column), 0) << column;
    EXPECT_EQ(list.GetColumnWidth(kUntitled), 0) << "an untitled column is never shown again";
    // Choosing the greyed placeholder does nothing.
    runMenu(headerPoint(kDate), 1);
    expectMenuRestored();
}

TEST_F(ListCtrlTest, SavedLayoutRestoresOrderAndHiddenColumnsInAnotherList)
{
    // Id 726 saves under the ArchiveProjectDialog key and 729 reads RestoreProjectDialog, as the
    // keys checked below show. Save writes the visual order as comma-joined logical indices, with
    // Date first.
    list.SetSettingsId(726);
    list.SetColumnOrder(kDate, 0);
    list.HideColumn(kSize);
    const ShownMenu shown = runMenu(headerPoint(kName), 40054);
    EXPECT_TRUE(shown.saveEnabled);
    EXPECT_EQ(text(layoutKey("ArchiveProjectDialog"), "ColumnOrder"), QStringLiteral("2,0,1,3"));

    // A fresh list with the same id gets that order and hidden set back. One with id 729 finds
    // none of it and keeps creation order.
    kestCListCtrl other;
    fill(other);
    other.SetSettingsId(726);
    other.LoadColumnLayout();
    EXPECT_EQ(other.GetColumnOrderArray(), (QList<int>{kDate, kName, kSize, kUntitled}));
    EXPECT_TRUE(other.IsColumnHidden(kSize));
    EXPECT_FALSE(other.IsColumnHidden(kName));

    // The other list of the dialog keeps its own layout.
    kestCListCtrl restore;
    fill(restore);
    restore.SetSettingsId(729);
    restore.LoadColumnLayout();
    EXPECT_EQ(restore.GetColumnOrderArray(), (QList<int>{0, 1, 2, 3}));
}

TEST_F(ListCtrlTest, ShorterSavedOrderMovesOnlyItsPositionsAndKeepsHiddenColumns)
{
    list.SetSettingsId(729);
    list.HideColumn(kName);
    // Saved from a list of two columns, with nothing hidden.
    app.SaveGridLayout(QStringLiteral("RestoreProjectDialog"), {2, 9}, 2, {});
    // From order {2, 9}, Date moves to position 0, 9 names no column and is skipped, and the other
    // columns keep their relative order.
    list.LoadColumnLayout();
    EXPECT_EQ(list.GetColumnOrderArray(), (QList<int>{kDate, kName, kSize, kUntitled}))
        << "index 9 is skipped";
    EXPECT_TRUE(list.IsColumnHidden(kName)) << "an empty hidden list leaves the widths alone";

    // A hidden list shows what it does not name, without regard to case.
    app.SaveGridLayout(QStringLiteral("RestoreProjectDialog"), {0, 1, 2, 3}, 4, {QStringLiteral("sIZE")});
    list.LoadColumnLayout();
    // The hidden list names only Size, so Name, hidden before, is shown again.
    EXPECT_EQ(list.GetColumnOrderArray(), (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(list.IsColumnHidden(kSize));
    EXPECT_FALSE(list.IsColumnHidden(kName));
}

TEST_F(ListCtrlTest, ListWithoutLayoutKeyOffersSaveAndRestoreWhichDoNothing)
{
    // Id 500 has no layout key, yet save and restore are still enabled. Choosing save writes
    // neither dialog key, and restore leaves the hidden Size as it is.
    list.SetSettingsId(500);
    list.HideColumn(kSize);
    const ShownMenu shown = runMenu(headerPoint(kName), 40054);
    EXPECT_TRUE(shown.saveEnabled);
    EXPECT_TRUE(shown.restoreEnabled);
    for (const char* dialog : {"ArchiveProjectDialog", "RestoreProjectDialog"})
        EXPECT_FALSE(RegistryStore::KeyExists(RegHive::CurrentUser, layoutKey(dialog))) << dialog;
    runMenu(headerPoint(kName), 40056);
    EXPECT_TRUE(list.IsColumnHidden(kSize));
}

TEST_F(ListCtrlTest, DefaultLayoutShowsTitledColumnsInCreationOrderAndSavesNothing)
{
    list.SetSettingsId(726);
    list.SetColumnOrder(kName, 2);
    list.HideColumn(kSize);
    list.SetColumnWidth(kUntitled, 40);
    // Reset with 40055 undoes the move, the hide and the untitled width, and writes no layout even
    // though a settings id is set.
    runMenu(headerPoint(kDate), 40055);
    // The untitled column is hidden and put first.
    EXPECT_EQ(list.GetColumnOrderArray(), (QList<int>{kUntitled, kName, kSize, kDate}));
    EXPECT_EQ(list.GetColumnWidth(kUntitled), 0);
    EXPECT_GT(list.GetColumnWidth(kSize), 0);
    EXPECT_FALSE(RegistryStore::KeyExists(RegHive::CurrentUser, layoutKey("ArchiveProjectDialog")));
}

TEST_F(ListCtrlTest, AutoSizeTakesTheWiderOfRowsAndTitleWithinBounds)
{
    list.SetItemText(0, kDate, QStringLiteral("a date far wider than its title"));
    // Arguments are the minimum width, maximum width, first column and last column. A last column
    // past the end clamps to the last one, which instead fills what the others leave of the
    // viewport.
    list.AutoSizeColumns(0, 9999, 0, 99); // a last column past the end means the last
    const int dateWidth = list.GetColumnWidth(kDate);
    EXPECT_GE(dateWidth,
              list.fontMetrics().horizontalAdvance(QStringLiteral("a date far wider than its title")));
    EXPECT_GE(list.GetColumnWidth(kSize), list.header()->sectionSizeHint(kSize));
    // The last column fills the free width of the list.
    int others = 0;
    for (int column : {kName, kSize, kDate})
        others += list.GetColumnWidth(column);
    EXPECT_EQ(list.GetColumnWidth(kUntitled), list.viewport()->width() - others);

    list.AutoSizeColumns(0, 50, kDate, kDate);
    EXPECT_EQ(list.GetColumnWidth(kDate), 50);
    // Last 1 lies before first Date, so the range runs from Date to the last column. The 500
    // minimum widens both, while Name is left below it.
    list.AutoSizeColumns(500, 9999, kDate, 1); // last before first: up to the last column
    for (int column : {kDate, kUntitled})
        EXPECT_EQ(list.GetColumnWidth(column), 500) << column;
    EXPECT_LT(list.GetColumnWidth(kName), 500);
}

TEST_F(ListCtrlTest, AutoSizeKeepsALongNameWithinTheListAndElidesIt)
{
    list.SetItemText(0, kName, QString(255, QLatin1Char('w')));
    ASSERT_GT(list.viewport()->width(), 0);
    // For a 255-character name, both auto-size codes cap the column at the viewport width, and the
    // cell elides on the right rather than widening past the list.
    for (int width : {int(LVSCW_AUTOSIZE), int(LVSCW_AUTOSIZE_USEHEADER)}) {
        EXPECT_TRUE(list.SetColumnWidth(kName, width));
        EXPECT_LE(list.GetColumnWidth(kName), list.viewport()->width()) << width;
    }
    EXPECT_EQ(list.textElideMode(), Qt::ElideRight);
}

TEST_F(ListCtrlTest, CheckByText)
{
    list.SetCheckBoxes(true);
    // Matching ignores case and "*" matches every row. Exclusive gives each non-matching row the
    // opposite of check, so unchecking alpha exclusively checks Beta and gamma, and an exclusive
    // miss clears every row. A non-exclusive miss changes nothing and returns false.
    struct Case
    {
        const char* text;
        bool check;
        bool exclusive;
        bool found;
        QList<bool> states; // before: only Beta checked
    } cases[] = {
        {"*", true, false, true, {true, true, true}},
        {"*", false, true, true, {false, false, false}},
        {"GAMMA.TVRDRW", true, false, true, {false, true, true}},
        {"gamma.tvrdrw", true, true, true, {false, false, true}},
        {"alpha.tvrprt", false, true, true, {false, true, true}},
        {"missing", true, true, false, {false, false, false}},
        {"missing", true, false, false, {false, true, false}},
    };
    for (const Case& c : cases) {
        for (int item = 0; item < 3; ++item)
            list.SetCheck(item, item == 1);
        EXPECT_EQ(list.SetCheckByText(QString::fromLatin1(c.text), c.check, c.exclusive), c.found) << c.text;
        QList<bool> states;
        for (int item = 0; item < 3; ++item)
            states.append(list.GetCheck(item));
        EXPECT_EQ(states, c.states) << c.text << " exclusive " << c.exclusive;
        EXPECT_EQ(list.GetCheckedCount(), int(c.states.count(true)));
    }
}

// The checked rows are kept as the list changes, not looked up row by row:
// after every kind of change they are the rows a look at each would find.
TEST_F(ListCtrlTest, CheckedRowsFollowEveryChangeOfTheRows)
{
    list.SetCheckBoxes(true);
    // Reads each row's check state, the reference the tracked GetCheckedItems must match.
    auto scanned = [this] {
        QList<int> rows;
        for (int item = 0; item < list.GetItemCount(); ++item)
            if (list.GetCheck(item))
                rows.append(item);
        return rows;
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        QList<int> checked;
    };
    // Each expectation follows from the step before. Inserting at 0 shifts {0, 2} to {1, 3}. A
    // model-level setData, as a click would make, adds row 0. Deleting row 0 shifts the rest down.
    // Sorting descending moves alpha to row 1. A new first column carries no check states until it
    // is removed.
    const QList<Step> steps = {
        {"checked",
         [this] {
             list.SetCheck(0, true);
             list.SetCheck(2, true);
         },
         {0, 2}},
        {"a row before them", [this] { list.InsertItem(0, QStringLiteral("delta.tvrprt")); }, {1, 3}},
        {"a click's check",
         [this] { list.model()->setData(list.model()->index(0, 0), int(Qt::Checked), Qt::CheckStateRole); },
         {0, 1, 3}},
        {"unchecked", [this] { list.SetCheck(3, false); }, {0, 1}},
        {"a row removed", [this] { list.DeleteItem(0); }, {0}},
        // gamma, alpha, Beta: the model's sort minds case.
        {"sorted", [this] { list.model()->sort(0, Qt::DescendingOrder); }, {1}},
        {"a column put first", [this] { list.InsertColumn(0, QStringLiteral("First")); }, {}},
        {"that column removed", [this] { list.DeleteColumn(0); }, {1}},
        {"every row removed", [this] { list.DeleteAllItems(); }, {}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(list.GetCheckedItems(), step.checked) << step.what;
        EXPECT_EQ(list.GetCheckedItems(), scanned()) << step.what;
        EXPECT_EQ(list.GetCheckedCount(), int(step.checked.size())) << step.what;
    }
}

TEST_F(ListCtrlTest, ColouredRowsFollowTheirItemData)
{
    // Item data 1 and 3 give every cell of the row a fixed foreground colour once colouring is on.
    // Data 2 gets none, and before SetColorRows(true) no row has one.
    list.SetItemData(0, 1);
    list.SetItemData(1, 3);
    list.SetItemData(2, 2);
    auto color = [this](int item, int column) {
        return list.model()->index(item, column).data(Qt::ForegroundRole).value<QBrush>().color();
    };
    EXPECT_FALSE(list.model()->index(0, kName).data(Qt::ForegroundRole).isValid())
        << "off after construction";
    list.SetColorRows(true);
    EXPECT_EQ(color(0, kSize), QColor(236, 106, 0));
    EXPECT_EQ(color(1, kName), QColor(144, 144, 144));
    EXPECT_FALSE(list.model()->index(2, kName).data(Qt::ForegroundRole).isValid());
}

TEST(ListCtrlFit, CutColumnsGrowToTheirTextWhileTheWindowHasRoomAndTipsShowTheWholeText)
{
    kestCListCtrl list;
    list.InsertColumn(0, QStringLiteral("Name"));
    list.InsertColumn(1, QStringLiteral("Access"));
    list.InsertColumn(2, QStringLiteral("Hidden"));
    list.SetColumnWidth(0, 40);
    list.SetColumnWidth(1, 30);
    list.SetColumnWidth(2, 0);
    const QString name = QStringLiteral("Carol Newcombe-Whitfield");
    list.InsertItem(0, name);
    list.SetItemText(0, 1, QStringLiteral("(Write)"));
    list.SetItemText(0, 2, QStringLiteral("a text in a hidden column"));

    list.resize(600, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Runs queued events so widths are read after the list has fitted its columns to its window. A
    // cut column widens to its text, a zero-width column stays shut, and the tool tip holds the
    // whole cell text.
    QCoreApplication::processEvents();
    EXPECT_GE(list.GetColumnWidth(0), list.fontMetrics().horizontalAdvance(name));
    EXPECT_GE(list.GetColumnWidth(1), list.fontMetrics().horizontalAdvance(QStringLiteral("(Write)")));
    EXPECT_EQ(list.GetColumnWidth(2), 0);
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::ToolTipRole).toString(), name);

    // Without room nothing is widened: the text elides and the tip has it.
    kestCListCtrl narrow;
    narrow.InsertColumn(0, QStringLiteral("Name"));
    narrow.SetColumnWidth(0, 40);
    narrow.InsertItem(0, name);
    narrow.resize(80, 200);
    narrow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow));
    QCoreApplication::processEvents();
    EXPECT_EQ(narrow.GetColumnWidth(0), 40);
}
