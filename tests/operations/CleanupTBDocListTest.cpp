// The clean-up of unused toolbox documents against a running test vault: the
// list fetched on its worker, the checked documents deleted on the server,
// the cancel of a fetch that hangs and the boxes of failed deletions; and
// the grid's own behaviour (checks, sorting, column moves) on its own.

#include "app/Screenshot.h"
#include "app/kestStatusDialog.h"
#include "operations/kestCleanupTBDocListDialog.h"
#include "operations/kestCleanupTBDocListGrid.h"
#include "platform/ui/CMenu.h"
#include "support/PageFixture.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultWriter.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QString kProject = QStringLiteral("Toolbox References");

// A toolbox document kept without revisions, as the toolbox checks them in.
TestVaultDocument toolboxDocument(const QString& name)
{
    TestVaultDocument document;
    document.Name = name;
    document.Project = kProject;
    document.Owner = QStringLiteral("ann");
    document.Number = QStringLiteral("N-") + name.section(QLatin1Char('.'), 0, 0);
    document.Description = QStringLiteral("About ") + name;
    document.NonRevManaged = true;
    TestVaultRevision revision;
    revision.Record.Rev = QStringLiteral("1");
    revision.ModifiedDateTime = QStringLiteral("2026-11-30 09:15");
    document.Revisions.append(revision);
    return document;
}

// Clicks the centre of the cell's visual rectangle inside the viewport, so the click goes through
// the grid's own mouse handling, Shift and other modifiers included; the cell must be in view for
// the click to land on it.
void clickCell(CGridWnd& grid, ROWCOL row, ROWCOL col, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers,
                      grid.visualRect(grid.Model()->IndexOf(row, col)).center());
}

} // namespace

class CleanupTBDocListTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        // Logs in as ann on the test server's request and data ports; every dialog below fetches
        // and deletes through this connection.
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        m_server.State().AddProject(kProject);
    }

    void seed(const QStringList& names)
    {
        // The ASSERT inside a loop of a helper only leaves the helper, so the failing document's
        // name is streamed to show which one the vault refused.
        for (const QString& name : names)
            ASSERT_EQ(m_server.State().Documents().AddDocument(toolboxDocument(name)), 0)
                << name.toStdString();
    }
    // Passing a null out pointer makes FindDocument a plain existence check.
    bool inVault(const QString& name) { return m_server.State().Documents().FindDocument(name, nullptr); }

    // Runs the dialog; act runs once it is shown (and not when it closes
    // while opening). The dialog's result.
    int run(kestCleanupTBDocListDialog& dialog, std::function<void()> act = {})
    {
        // DoModal blocks, so act is started from a timer parented to the dialog that polls every 5
        // ms inside the modal loop; the timer goes away with the dialog.
        auto* poll = new QTimer(&dialog);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll, act] {
            // While the dialog is still opening it stays hidden and the timer keeps polling; if it
            // closes before ever being shown, act never runs, which the tests that watch a shown
            // flag rely on.
            if (!dialog.isVisible())
                return;
            // Stopped before act runs, so act runs once even when it processes events itself.
            poll->stop();
            if (act)
                act();
            // Lets messages posted while act ran reach the dialog before deciding whether it is
            // still open.
            QCoreApplication::processEvents();
            // If act left the dialog open, it is ended with IDOK so DoModal returns and run yields
            // IDOK.
            if (dialog.isVisible())
                dialog.EndDialog(IDOK);
        });
        poll->start();
        return dialog.DoModal();
    }

    static bool enabled(const CDialog& dialog, int id) { return dialog.GetDlgItem(id)->isEnabled(); }
    static void press(CDialog& dialog, int id)
    {
        // A missing or disabled button fails the test instead of a click that does nothing.
        auto* button = dialog.GetDlgItemAs<QAbstractButton>(id);
        ASSERT_TRUE(button && button->isEnabled()) << id;
        button->click();
        // The grid tells the dialog its counts through a posted message.
        QCoreApplication::processEvents();
    }
};

TEST_F(CleanupTBDocListTest, ListsTheUnusedDocumentsAndDeletesTheCheckedOnes)
{
    // Seeding order is the order the grid shows them, as checked after the run.
    seed({"hex bolt.tvrprt", "washer.tvrprt", "title block.dwg"});
    TestVaultDocument managed = toolboxDocument("frame.tvrasm");
    // A revision-managed document with otherwise the same fields, kept in the vault to show the
    // list leaves it out.
    managed.NonRevManaged = false;
    ASSERT_EQ(m_server.State().Documents().AddDocument(managed), 0);

    kestCleanupTBDocListDialog dialog;
    // One queued answer, for the single confirmation box the delete below asks.
    answers = {IDOK};
    QStringList shownNames;
    const int result = run(dialog, [&] {
        kestCleanupTBDocListGrid* grid = dialog.Grid();
        shownNames = gridColumn(grid, grid->NameColumn());
        // Both .tvrprt rows share one file type text and the .dwg row has its own.
        EXPECT_EQ(gridColumn(grid, grid->FileTypeColumn()), (QStringList{str(644), str(644), str(647)}));
        // The path column holds a backslash followed by the project name.
        EXPECT_EQ(gridColumn(grid, grid->PathColumn()).value(0), "\\" + kProject);
        EXPECT_EQ(gridColumn(grid, grid->ProjectColumn()).value(0), kProject);
        // Number and description stand under the headers that name them.
        EXPECT_EQ(grid->GetCellText(0, grid->C3Column()), str(388));
        EXPECT_EQ(grid->GetCellText(0, grid->C4Column()), str(389));
        // The number comes from toolboxDocument: text before the first dot of "hex bolt.tvrprt"
        // gives "N-hex bolt".
        EXPECT_EQ(gridColumn(grid, grid->C3Column()).value(0), "N-hex bolt");
        EXPECT_EQ(gridColumn(grid, grid->C4Column()).value(0), "About hex bolt.tvrprt");
        // C2 shows the revision "1" each seeded document has.
        EXPECT_EQ(gridColumn(grid, grid->C2Column()).value(0), "1");

        // Nothing checked: only check all is offered.
        EXPECT_FALSE(enabled(dialog, kestCleanupTBDocListDialog::kDelete));
        EXPECT_FALSE(enabled(dialog, kestCleanupTBDocListDialog::kClearAll));
        EXPECT_TRUE(enabled(dialog, kestCleanupTBDocListDialog::kCheckAll));
        // Check all checks every row, which disables check all and enables delete; clear all then
        // disables delete again.
        press(dialog, kestCleanupTBDocListDialog::kCheckAll);
        EXPECT_FALSE(enabled(dialog, kestCleanupTBDocListDialog::kCheckAll));
        EXPECT_TRUE(enabled(dialog, kestCleanupTBDocListDialog::kDelete));
        press(dialog, kestCleanupTBDocListDialog::kClearAll);
        EXPECT_FALSE(enabled(dialog, kestCleanupTBDocListDialog::kDelete));

        // Checks rows 1 and 3, hex bolt and title block; the events processed afterwards carry the
        // grid's posted count to the dialog before the button states are read.
        clickCell(*grid, 1, grid->CheckColumn());
        clickCell(*grid, 3, grid->CheckColumn());
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->GetCheckedCount(), 2);
        EXPECT_TRUE(enabled(dialog, kestCleanupTBDocListDialog::kDelete));
        SaveScreenshot(&dialog, QStringLiteral("cleanup_toolbox_documents"));

        // With the queued IDOK the two checked documents are deleted and their rows go; washer
        // remains unchecked, so delete is disabled again.
        press(dialog, kestCleanupTBDocListDialog::kDelete);
        EXPECT_EQ(gridColumn(grid, grid->NameColumn()), QStringList{"washer.tvrprt"});
        EXPECT_EQ(grid->GetCheckedCount(), 0);
        EXPECT_FALSE(enabled(dialog, kestCleanupTBDocListDialog::kDelete));
    });
    // The result comes from run's own EndDialog, since act left the dialog open.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shownNames, (QStringList{"hex bolt.tvrprt", "washer.tvrprt", "title block.dwg"}))
        << "revision-managed documents are not listed";
    EXPECT_EQ(askedTexts(), QStringList{str(748)});
    EXPECT_FALSE(inVault("hex bolt.tvrprt"));
    EXPECT_FALSE(inVault("title block.dwg"));
    EXPECT_TRUE(inVault("washer.tvrprt"));
}

TEST_F(CleanupTBDocListTest, DemoVaultOffersTheCleanUpOfItsUnusedBolt)
{
    // The demo seed plus its administrator credentials on the admin connection; the grid is
    // expected to hold one row.
    TestVaultSeed::Demo(m_server.State());
    // The demo vault's administrator.
    app.m_adminConnection.SetUserName(QStringLiteral("admin"));
    app.m_adminConnection.SetPassword(QStringLiteral("admin"));
    EXPECT_EQ(m_server.State().GlobalSettings().EnableAllowDeleteUnusedNonRevisionManaged, 1);
    kestCleanupTBDocListDialog dialog;
    QStringList names;
    run(dialog, [&] { names = gridColumn(dialog.Grid(), dialog.Grid()->NameColumn()); });
    // Any boxes that came up are joined into the failure message to show why the list differs.
    EXPECT_EQ(names, QStringList{"bolt_m8.prt"}) << askedTexts().join("|").toStdString();
}

TEST_F(CleanupTBDocListTest, DeleteAsksFirstAndNeedsACheckedRow)
{
    seed({"a.tvrprt"});
    kestCleanupTBDocListDialog dialog;
    // The first answer goes to the box for deleting with nothing checked, the second cancels the
    // confirmation after CheckAll, so the row and the document both stay.
    answers = {IDOK, IDCANCEL};
    run(dialog, [&] {
        dialog.DeleteCheckedDocuments();
        dialog.Grid()->CheckAll();
        dialog.DeleteCheckedDocuments();
        EXPECT_EQ(dialog.Grid()->GetRowCount(), 1u);
    });
    EXPECT_EQ(askedTexts(), (QStringList{str(743), str(748)}));
    EXPECT_TRUE(inVault("a.tvrprt"));
}

TEST_F(CleanupTBDocListTest, OpeningEndsWithItsMessageWhenThereIsNothingToShow)
{
    // An answer of success whose lists do not make whole rows.
    TestVaultWriter broken;
    // The name list holds two entries but each of the five lists after it only one, so the lists
    // cannot be paired into rows.
    broken.Int(0);
    broken.PositionalString(QString());
    broken.Int(1);
    broken.Int(6);
    broken.PositionalArray({"a.tvrprt", "b.tvrprt"});
    for (int column = 1; column < 6; ++column)
        broken.PositionalArray({"x"});
    broken.Int(1);

    struct Case
    {
        const char* what;
        int injected;
        QByteArray answer;
        QString message;
    } cases[] = {
        {"no unused documents", 0, {}, str(745)},
        {"a refused fetch", 310, {}, serverError(310, str(744))},
        {"a table of broken rows", 0, TestVaultReplies::Block(broken.Bytes()), serverError(40, str(744))},
    };
    for (const Case& c : cases) {
        // Each case starts from no recorded boxes, no injected errors and its own fault state on
        // the admin port, so nothing carries over from the case before.
        asked.clear();
        m_server.State().ClearInjectedErrors();
        // A zero code injects nothing; the other values go to InjectError as they stand.
        if (c.injected)
            m_server.State().InjectError(1501, c.injected);
        // An empty answer leaves the admin port answering normally; otherwise sendInstead puts
        // c.answer in place of its reply.
        if (c.answer.isEmpty())
            m_server.ClearFault(TestVaultServer::Port::Admin);
        else
            m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::sendInstead(c.answer));
        kestCleanupTBDocListDialog dialog;
        bool shown = false;
        // IDCANCEL with shown still false means the dialog ended while opening; exactly one box
        // and a hidden progress window are expected in each case.
        EXPECT_EQ(run(dialog, [&] { shown = true; }), IDCANCEL) << c.what;
        EXPECT_FALSE(shown) << c.what;
        EXPECT_EQ(askedTexts(), QStringList{c.message}) << c.what;
        EXPECT_FALSE(app.GetStatusDialog()->isVisible()) << c.what;
    }
}

TEST_F(CleanupTBDocListTest, CancelDuringAHangingFetchClosesAtOnceWithoutAMessage)
{
    seed({"a.tvrprt"});
    // The stall fault keeps the admin port from ever answering the fetch.
    m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::stall());
    // Cancel in the progress window once it is up.
    QTimer cancel;
    cancel.setInterval(5);
    // Polls every 5 ms until the progress window is visible, then clicks its button with id 1350
    // once.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        kestStatusDialog* status = app.GetStatusDialog();
        if (!status->isVisible())
            return;
        cancel.stop();
        status->GetDlgItemAs<QAbstractButton>(1350)->click();
    });
    cancel.start();
    QElapsedTimer clock;
    clock.start();
    kestCleanupTBDocListDialog dialog;
    bool shown = false;
    EXPECT_EQ(run(dialog, [&] { shown = true; }), IDCANCEL);
    // A close well under 30 seconds shows the cancel did not wait for the stalled reply.
    EXPECT_LT(clock.elapsed(), 30000) << "the worker's request was abandoned, not waited out";
    EXPECT_FALSE(shown);
    EXPECT_TRUE(dialog.WasFetchCancelled());
    // A cancelled fetch asks no box at all.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(app.GetStatusDialog()->isVisible());
    EXPECT_EQ(app.GetStatusDialog()->windowModality(), Qt::NonModal)
        << "the progress window is left as found";
}

TEST_F(CleanupTBDocListTest, DeletionGoesFromTheLastRowUpAndReportsTheLastFailure)
{
    seed({"a.tvrprt", "b.tvrprt", "c.tvrprt"});
    // The first deletion fails; the later, successful one must not hide it.
    m_server.State().InjectError(3, 501, 1);
    kestCleanupTBDocListDialog dialog;
    answers = {IDOK};
    // Rows 1 and 3 (a and c) are checked; going from the last row up, c is deleted first and
    // fails, then a succeeds and its row goes.
    run(dialog, [&] {
        kestCleanupTBDocListGrid* grid = dialog.Grid();
        grid->SetRowChecked(1, true);
        grid->SetRowChecked(3, true);
        dialog.DeleteCheckedDocuments();
        // So b and c remain, c now at row 2 and still checked, leaving a count of one.
        EXPECT_EQ(gridColumn(grid, grid->NameColumn()), (QStringList{"b.tvrprt", "c.tvrprt"}));
        EXPECT_TRUE(grid->IsRowChecked(2)) << "a row that failed stays checked";
        EXPECT_EQ(grid->GetCheckedCount(), 1);
    });
    // The confirmation comes first, then the failure box with code 501 despite the later success.
    EXPECT_EQ(askedTexts(), (QStringList{str(748), serverError(501, str(747))}));
    EXPECT_FALSE(inVault("a.tvrprt"));
    EXPECT_TRUE(inVault("c.tvrprt"));
}

TEST_F(CleanupTBDocListTest, DeletionRepliesChooseTheirBox)
{
    seed({"a.tvrprt"});
    // Each case pairs an injected deletion reply with the boxes it brings and the rows left in the
    // grid.
    struct Case
    {
        int reply;
        QStringList boxes;
        ROWCOL rowsLeft;
    } cases[] = {
        {22, {str(748)}, 0},
        {41, {str(748), str(133)}, 1},
        {108, {str(748), str(746)}, 1},
    };
    for (const Case& c : cases) {
        asked.clear();
        m_server.State().InjectError(3, c.reply, 1);
        kestCleanupTBDocListDialog dialog;
        answers = {IDOK};
        // Starts at 99 so a callback that never ran shows up as a mismatch.
        ROWCOL rowsLeft = 99;
        run(dialog, [&] {
            dialog.Grid()->CheckAll();
            dialog.DeleteCheckedDocuments();
            rowsLeft = dialog.Grid()->GetRowCount();
        });
        EXPECT_EQ(askedTexts(), c.boxes) << c.reply;
        EXPECT_EQ(rowsLeft, c.rowsLeft) << c.reply;
    }
    // Every case was answered by an injected reply, so even the case that removed its row left the
    // document in the vault.
    EXPECT_TRUE(inVault("a.tvrprt")) << "no deletion happened on the server";
}

// --- the grid on its own

class CleanupTBDocListGridTest : public DialogTestBase
{
protected:
    void SetUp() override
    {
        DialogTestBase::SetUp();
        // Sized before SetupGrid so the columns have room; every row gets a distinct C2 letter and
        // extension and the same project and path.
        grid.resize(900, 300);
        grid.SetupGrid();
        for (const auto& [name, c2] : {std::pair{"b.tvrprt", "B"},
                                       {"a.dwg", "A"},
                                       {"c.dxf", "C"},
                                       {"e.txt", "E"},
                                       {"d.tvrasm", "D"},
                                       {"f.tvrdrw", "F"}})
            grid.AddRow(name, c2, "", "", kProject, "\\Toolbox References\\Bolts");
        grid.show();
        // Waits until the grid is on screen so later clicks and visual rectangles refer to drawn
        // cells.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    QStringList names() const { return gridColumn(&grid, grid.NameColumn()); }

    kestCleanupTBDocListGrid grid;
};

TEST_F(CleanupTBDocListGridTest, FileTypesAndFolderPathsAreShownInTheirTexts)
{
    // Texts follow the order the rows were added, one per extension.
    EXPECT_EQ(gridColumn(&grid, grid.FileTypeColumn()),
              (QStringList{str(644), str(647), str(648), str(649), str(645), str(646)}));
    EXPECT_EQ(grid.GetRowTexts(1).path, "\\Toolbox References\\Bolts");
    QString name;
    // Rows count from 1: row 6 is the last, 7 is past the end and 0 is the header row, so both
    // fail.
    EXPECT_TRUE(grid.GetDocumentName(6, name));
    EXPECT_EQ(name, "f.tvrdrw");
    EXPECT_FALSE(grid.GetDocumentName(7, name));
    EXPECT_FALSE(grid.GetDocumentName(0, name));
}

TEST_F(CleanupTBDocListGridTest, ShiftClickGivesTheRangeTheFarEndsStateAndCtrlAChecksAll)
{
    const ROWCOL check = grid.CheckColumn();
    // Clicking row 2 checks it and makes it the far end; Shift-clicking row 6 gives rows 2 to 6
    // row 2's checked state, five rows in all.
    clickCell(grid, 2, check);
    ASSERT_TRUE(grid.IsRowChecked(2));
    clickCell(grid, 6, check, Qt::ShiftModifier);
    for (ROWCOL row = 1; row <= 6; ++row)
        EXPECT_EQ(grid.IsRowChecked(row), row >= 2) << row;
    EXPECT_EQ(grid.GetCheckedCount(), 5);

    // An unchecked far end clears the range, whatever the click did to its own row.
    clickCell(grid, 3, check);
    ASSERT_FALSE(grid.IsRowChecked(3));
    clickCell(grid, 1, check, Qt::ShiftModifier);
    EXPECT_FALSE(grid.IsRowChecked(1));
    EXPECT_FALSE(grid.IsRowChecked(2));
    EXPECT_EQ(grid.GetCheckedCount(), 3);

    grid.setFocus();
    // Ctrl+A needs keyboard focus on the grid; it checks all six, and removing a checked row drops
    // the count to five.
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.GetCheckedCount(), 6);
    EXPECT_TRUE(grid.RemoveRow(1));
    EXPECT_EQ(grid.GetCheckedCount(), 5);
}

TEST_F(CleanupTBDocListGridTest, EveryColumnSortsDescendingThenAscendingTheLastOneIncluded)
{
    // Row 2 holds a.dwg with C2 "A"; after the descending sort it is last, at row 6, still
    // checked.
    grid.SetRowChecked(2, true);
    const ROWCOL last = grid.C2Column();
    ASSERT_EQ(last, 8u);
    grid.SortByColumn(last);
    EXPECT_EQ(gridColumn(&grid, last), (QStringList{"F", "E", "D", "C", "B", "A"}));
    EXPECT_TRUE(grid.IsRowChecked(6)) << "the check travels with its row";
    grid.SortByColumn(last);
    EXPECT_EQ(gridColumn(&grid, last), (QStringList{"A", "B", "C", "D", "E", "F"}));

    // Double-clicking a header's face sorts by that column.
    QHeaderView* header = grid.horizontalHeader();
    // Header sections count from 0 while grid columns count from 1.
    const int nameSection = int(grid.NameColumn()) - 1;
    QTest::mouseDClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(nameSection) + header->sectionSize(nameSection) / 2,
               header->height() / 2));
    EXPECT_EQ(names(), (QStringList{"f.tvrdrw", "e.txt", "d.tvrasm", "c.dxf", "b.tvrprt", "a.dwg"}));
    EXPECT_EQ(grid.GetSortColumn(), grid.NameColumn());
}

TEST_F(CleanupTBDocListGridTest, OneClickOnAHeaderRightOfTheNameSortsAndEachClickReverses)
{
    // Wide enough that every header is in view.
    grid.resize(1400, 300);
    QHeaderView* header = grid.horizontalHeader();
    const auto clickHeader = [&](ROWCOL column) {
        ASSERT_LT(header->sectionViewportPosition(int(column) - 1) + header->sectionSize(int(column) - 1),
                  header->viewport()->width());
        const int section = int(column) - 1;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    };
    const QStringList added = names();
    // The check and name headers are clicked on the way to the rows: a single
    // click there sorts nothing.
    clickHeader(grid.NameColumn());
    clickHeader(grid.CheckColumn());
    EXPECT_EQ(names(), added);

    const ROWCOL last = grid.C2Column();
    // A single click on C2 sorts it descending and makes it the sort column; a second click
    // reverses to ascending.
    clickHeader(last);
    EXPECT_EQ(grid.GetSortColumn(), last);
    EXPECT_EQ(gridColumn(&grid, last), (QStringList{"F", "E", "D", "C", "B", "A"}));
    clickHeader(last);
    EXPECT_EQ(gridColumn(&grid, last), (QStringList{"A", "B", "C", "D", "E", "F"}));
    clickHeader(grid.FileTypeColumn());
    EXPECT_EQ(grid.GetSortColumn(), grid.FileTypeColumn());
}

TEST_F(CleanupTBDocListGridTest, OnlyColumnsRightOfTheNameMoveAndTheyStayRightOfIt)
{
    QHeaderView* header = grid.horizontalHeader();
    // Moves the sixth section to the front; the grid keeps check at 1 and name at 2, so the column
    // with id kC3Id lands at 3, right of the name.
    header->moveSection(5, 0); // the revision-like column 6 dropped in front
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.ColumnIndexById(kestCleanupTBDocListGrid::kC3Id), 3u);
    EXPECT_EQ(grid.NameColumn(), 2u);
    EXPECT_EQ(grid.CheckColumn(), 1u);

    // The name section dragged to the right is put back at column 2, and the first row's name is
    // unchanged.
    header->moveSection(1, 6); // the name column cannot be dragged away
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.NameColumn(), 2u);
    EXPECT_EQ(names().value(0), "b.tvrprt");
}

TEST_F(CleanupTBDocListGridTest, TheCheckColumnStaysInSightAndAClickThereChecksItsRow)
{
    // Only the check column's section is frozen.
    EXPECT_EQ(grid.FrozenSections(), QList<int>{int(grid.CheckColumn()) - 1});
    // A 700-pixel path column makes the grid scroll horizontally, so scrolling to the end tests
    // that the check cell stays at the left edge.
    grid.setColumnWidth(int(grid.PathColumn()) - 1, 700);
    QScrollBar* bar = grid.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const QRect check = grid.visualRect(grid.Model()->IndexOf(4, grid.CheckColumn()));
    EXPECT_EQ(check.left(), 0);
    // The click checks row 4 only and leaves the scroll position where it was.
    clickCell(grid, 4, grid.CheckColumn());
    for (ROWCOL row = 1; row <= grid.GetRowCount(); ++row)
        EXPECT_EQ(grid.IsRowChecked(row), row == 4) << row;
    EXPECT_EQ(grid.GetCheckedCount(), 1);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(CleanupTBDocListGridTest, TheHeaderMenuNeverHidesTheCheckOrTheNameColumn)
{
    ASSERT_TRUE(app.HeaderMenu().LoadMenu(111));
    bool hideOffered = false;
    unsigned int choice = 0;
    // The tracker records whether the hide command is present and enabled, then returns the chosen
    // command, or 0 when hide is chosen while greyed.
    grid.SetMenuTracker([&](CMenu& menu, const QPoint&) {
        hideOffered = menu.FindCommand(CGridWnd::ID_HIDE_COLUMN) &&
                      menu.FindCommand(CGridWnd::ID_HIDE_COLUMN)->isEnabled();
        // A greyed command cannot be chosen.
        return (choice == CGridWnd::ID_HIDE_COLUMN && !hideOffered) ? 0u : choice;
    });
    QHeaderView* header = grid.horizontalHeader();
    const auto rightClickHeader = [&](ROWCOL column) {
        QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                          QPoint(grid.HeaderSectionPosition(column) + header->sectionSize(int(column) - 1) / 2,
                                 header->height() / 2));
    };
    const struct
    {
        ROWCOL column;
        bool hideOffered;
    } cases[] = {
        {grid.CheckColumn(), false},
        {grid.NameColumn(), false},
        {grid.ProjectColumn(), true},
    };
    for (const auto& c : cases) {
        // Preset to the opposite of the expected value so a menu that never opens fails the check.
        hideOffered = !c.hideOffered;
        rightClickHeader(c.column);
        EXPECT_EQ(hideOffered, c.hideOffered) << c.column;
    }

    // Choosing it on the check column leaves the boxes where they were.
    choice = CGridWnd::ID_HIDE_COLUMN;
    rightClickHeader(grid.CheckColumn());
    EXPECT_FALSE(grid.IsColHidden(grid.CheckColumn()));
    EXPECT_EQ(grid.FrozenSections(), QList<int>{int(grid.CheckColumn()) - 1});
    rightClickHeader(grid.ProjectColumn());
    EXPECT_TRUE(grid.IsColHidden(grid.ProjectColumn()));
}
