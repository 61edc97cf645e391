// The bulk load's files grid on its own: rows and their records, the name
// map, sorting by header clicks, removing and moving rows, the hidden status
// column and the column drag rule.

#include "app/AppFixture.h"
#include "app/Screenshot.h"
#include "app/controls/CGridControl.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

namespace {

using Grid = kestBulkLoadFilesGrid;

// Test owner that answers the status question from a field and records every row the grid reports
// as a selection start, so tests can change the answer and inspect the calls.
class Owner : public kestBulkLoadGridOwner
{
public:
    // Read by InitializeGrid: a grid built while this is false hides its status column, so the
    // field must be set before that grid is initialized.
    bool HasStatusesToOffer() const override { return statuses; }
    void OnGridSelectionStarted(int row) override { started.append(row); }
    // True by default, so the fixture's grid shows the status column.
    bool statuses = true;
    // Rows in call order; a press on a row adds its row only once queued events are processed.
    QList<int> started;
};

} // namespace

class BulkLoadFilesGridTest : public AppTest
{
protected:
    // Builds, sizes, initializes and shows the grid before any test adds rows; the 1000-pixel
    // width is narrower than the columns' shares, which the sideways-scroll test depends on.
    void SetUp() override
    {
        AppTest::SetUp();
        // The grid keeps a pointer to owner; owner is declared before grid, so it is destroyed
        // after the grid and the grid never outlives it.
        grid = std::make_unique<Grid>(&owner);
        grid->resize(1000, 300);
        grid->InitializeGrid();
        grid->show();
    }

    // Adds a row with a record of its own; the row.
    int add(const QString& name, const QString& revision = QStringLiteral("A"), int kind = 3)
    {
        // Every text except type, status and project is derived from the name, e.g. "a.tvrprt"
        // gives number "N-a.tvrprt" and path "/data/a.tvrprt", so rows stay distinguishable and
        // lookups by path can be checked.
        const int row =
            grid->AddFileRow(kind, name, QStringLiteral("Part"), revision, QStringLiteral("Draft"),
                             QStringLiteral("N-") + name, QStringLiteral("D ") + name,
                             QStringLiteral("Main\\Sub"), QStringLiteral("/data/") + name);
        // The record carries the row's file name, so a test can compare GetRowData(row)->GetName()
        // with the name cell after rows change place.
        auto* record = NewBulkLoadFileData(name, 3);
        record->SetRefInfo(new kestRefInfo);
        grid->SetRowData(row, record);
        return row;
    }
    // Grid rows count from 1; the column id goes through Column() to get the grid column.
    QString text(int row, ROWCOL id) const { return grid->GetCellText(ROWCOL(row), grid->Column(id)); }
    // The name column read top to bottom, rows 1 to RowCount.
    QStringList names() const
    {
        QStringList list;
        for (int row = 1; row <= grid->RowCount(); ++row)
            list.append(text(row, Grid::kNameColumn));
        return list;
    }
    void clickHeader(ROWCOL id, bool twice = false)
    {
        QHeaderView* header = grid->horizontalHeader();
        // Header sections count from 0 while grid columns start after one header column, so grid
        // column 3 is section 2; the point is the section's middle in viewport coordinates.
        const int section = int(grid->Column(id)) - 1;
        const QPoint point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                           header->height() / 2);
        // The name column sorts only on a double click, so callers choose the gesture.
        if (twice)
            QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, point);
        else
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    }

    Owner owner;
    std::unique_ptr<Grid> grid;
};

TEST_F(BulkLoadFilesGridTest, RowsCarryTheirTextsKindAndRecord)
{
    // Kinds 2, 3 and 7 give the existing, new and other kind controls, in the order listed below.
    add(QStringLiteral("pump.tvrasm"), QStringLiteral("B"), 2);
    add(QStringLiteral("shaft.tvrprt"), QStringLiteral("A"), 3);
    add(QStringLiteral("note.txt"), QStringLiteral("not revision managed"), 7);
    SaveScreenshot(grid.get(), QStringLiteral("BulkLoadFilesGrid"));

    const unsigned int kinds[] = {Grid::kExistingDocumentControl, Grid::kNewDocumentControl,
                                  Grid::kOtherKindControl};
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(grid->Model()->GetLook(ROWCOL(row), grid->Column(Grid::kKindColumn)).controlId,
                  kinds[row - 1]);
    // Only the row without revisions is blue, whatever the case of its text.
    EXPECT_FALSE(grid->Model()->GetLook(1, grid->Column(Grid::kPathColumn)).textColor.isValid());
    // The third row's revision "not revision managed" marks it as without revisions, so its path
    // text is drawn in blue.
    EXPECT_EQ(grid->Model()->GetLook(3, grid->Column(Grid::kPathColumn)).textColor, QColor(0, 0, 250));

    QString name, type, revision, status, number, description, project, path;
    ASSERT_TRUE(grid->GetRowTexts(2, name, type, revision, status, number, description, project, path));
    EXPECT_EQ(QStringList({name, type, revision, status, number, description, project, path}),
              QStringList({"shaft.tvrprt", "Part", "A", "Draft", "N-shaft.tvrprt", "D shaft.tvrprt",
                           "Main\\Sub", "/data/shaft.tvrprt"}));
    // Row 0 and row 4 lie outside the three rows, so reading, setting and fetching records fail
    // there, and GetRowData(0) gives no record.
    EXPECT_FALSE(grid->GetRowTexts(0, name, type, revision, status, number, description, project, path));
    EXPECT_FALSE(grid->GetRowTexts(4, name, type, revision, status, number, description, project, path));
    EXPECT_FALSE(grid->SetFileRow(4, 2, "x", "", "", "", "", "", "", ""));
    EXPECT_EQ(grid->GetRowData(0), nullptr);
    EXPECT_EQ(grid->GetRowData(2)->GetName(), QStringLiteral("shaft.tvrprt"));

    int row = 0;
    // The lookup ignores case and writes the found row into row.
    EXPECT_TRUE(grid->IsNameInGrid(QStringLiteral("SHAFT.TVRPRT"), row));
    EXPECT_EQ(row, 2);
    // An empty name is never reported as present.
    EXPECT_FALSE(grid->IsNameInGrid(QString(), row));
    EXPECT_EQ(grid->FindRowByName(QStringLiteral("Note.TXT")), 3);
    // Path lookup also ignores case, and gives -1 when no row has that path.
    EXPECT_EQ(grid->FindRowByPath(QStringLiteral("/DATA/pump.tvrasm")), 1);
    EXPECT_EQ(grid->FindRowByPath(QStringLiteral("/elsewhere/pump.tvrasm")), -1);
    // Number and description are edited in place, the rest never.
    EXPECT_TRUE(grid->Model()->flags(grid->Model()->IndexOf(1, grid->Column(Grid::kNumberColumn))) &
                Qt::ItemIsEditable);
    // Cells that are not edited use the static text control.
    EXPECT_EQ(grid->GetControl(1, grid->Column(Grid::kPathColumn))->GetControlId(),
              unsigned(CGridWnd::kStaticTextControl));
}

TEST_F(BulkLoadFilesGridTest, AHeaderClickSortsWholeRowsAndAlternatesPerColumn)
{
    // Revisions 2, 1, 3 are added as b, c, a, so each sort direction gives a distinct order.
    add(QStringLiteral("b.tvrprt"), QStringLiteral("2"));
    add(QStringLiteral("c.tvrprt"), QStringLiteral("1"));
    add(QStringLiteral("a.tvrprt"), QStringLiteral("3"));

    struct Step
    {
        ROWCOL column;
        bool doubleClick;
        QStringList order;
    } const steps[] = {
        {Grid::kRevisionColumn, false, {"a.tvrprt", "b.tvrprt", "c.tvrprt"}}, // first: descending
        {Grid::kRevisionColumn, false, {"c.tvrprt", "b.tvrprt", "a.tvrprt"}}, // then ascending
        {Grid::kNameColumn, false, {"c.tvrprt", "b.tvrprt", "a.tvrprt"}},     // one click leaves the name
        {Grid::kNameColumn, true, {"c.tvrprt", "b.tvrprt", "a.tvrprt"}},      // a double click: descending
        {Grid::kRevisionColumn, false, {"a.tvrprt", "b.tvrprt", "c.tvrprt"}}, // the state was kept
    };
    for (const Step& step : steps) {
        clickHeader(step.column, step.doubleClick);
        EXPECT_EQ(names(), step.order) << step.column;
    }
    // Every record still describes the file named in its row.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(grid->GetRowData(row)->GetName(), text(row, Grid::kNameColumn));
    // The last header clicked that sorted was the revision one.
    EXPECT_EQ(grid->GetSortColumn(), grid->Column(Grid::kRevisionColumn));

    // ReSort repeats the last order without turning the state.
    grid->AddFileRow(3, QStringLiteral("d.tvrprt"), "", QStringLiteral("0"), "", "", "", "", "");
    // Repeats the revision descending order: 3, 2, 1, 0 puts d last, and the revision column's
    // state stays as the clicks left it.
    grid->ReSort();
    EXPECT_EQ(names(), QStringList({"a.tvrprt", "b.tvrprt", "c.tvrprt", "d.tvrprt"}));
    EXPECT_EQ(grid->GetSortState(grid->Column(Grid::kRevisionColumn)), 2);
}

TEST_F(BulkLoadFilesGridTest, DeletingSelectedRowsFreesTheirNames)
{
    for (const char* name : {"a.tvrprt", "b.tvrprt", "c.tvrprt", "d.tvrprt"})
        add(QString::fromLatin1(name));
    // Zero rows selects nothing.
    grid->SelectLastRows(0);
    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
    grid->SelectLastRows(2);
    // Adds row 1 to the two last rows rather than replacing them, since only b remains after the
    // delete.
    grid->SelectRow(1);
    grid->setFocus();
    // The Delete key removes every selected row and frees its name in the map.
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_EQ(names(), QStringList({"b.tvrprt"}));
    int row = 0;
    EXPECT_FALSE(grid->IsNameInGrid(QStringLiteral("a.tvrprt"), row));
    EXPECT_FALSE(grid->IsNameInGrid(QStringLiteral("d.tvrprt"), row));
    EXPECT_TRUE(grid->IsNameInGrid(QStringLiteral("b.tvrprt"), row));
    // The same file can come in again.
    add(QStringLiteral("a.tvrprt"));
    EXPECT_TRUE(grid->IsNameInGrid(QStringLiteral("A.tvrprt"), row));

    // Reports true only when there were rows; on an empty grid removing, selecting all and
    // clearing the selection all report false.
    EXPECT_TRUE(grid->RemoveAllRows());
    EXPECT_EQ(grid->RowCount(), 0);
    EXPECT_FALSE(grid->IsNameInGrid(QStringLiteral("b.tvrprt"), row));
    EXPECT_FALSE(grid->RemoveAllRows());
    EXPECT_FALSE(grid->SelectAllRows());
    EXPECT_FALSE(grid->ClearSelection());
}

// Removing a selection takes exactly its rows, whether it is a few runs
// (taken one run at a time) or many (taken in one pass), and the rows left
// are found by name at their new places.
TEST_F(BulkLoadFilesGridTest, RemovingAScatteredSelectionTakesExactlyItsRows)
{
    // Forty rows; the odd rows alone make twenty separate runs.
    constexpr int kRows = 40;
    QList<int> everyOther;
    for (int row = 1; row <= kRows; row += 2)
        everyOther.append(row);
    const struct
    {
        const char* what;
        QList<int> selected;
    } cases[] = {
        {"the first row", {1}},
        {"the last row", {kRows}},
        {"runs, single rows, first and last", {1, 2, 3, 7, 10, 11, 12, 25, kRows - 1, kRows}},
        {"more runs than are taken one by one", everyOther},
        {"every row", [] {
             QList<int> all;
             for (int row = 1; row <= kRows; ++row)
                 all.append(row);
             return all;
         }()},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty grid so earlier removals do not shift its rows.
        grid->RemoveAllRows();
        QStringList kept;
        for (int row = 1; row <= kRows; ++row) {
            const QString name = QStringLiteral("part %1.tvrprt").arg(row);
            add(name);
            if (!c.selected.contains(row))
                kept.append(name);
        }
        grid->selectionModel()->clearSelection();
        // Rows added one by one reach the view together.
        grid->Model()->AnnounceRows();
        QItemSelection selection;
        // Model rows count from 0, grid rows from 1.
        for (int row : c.selected)
            selection.select(grid->model()->index(row - 1, 0), grid->model()->index(row - 1, 0));
        grid->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QList<ROWCOL> expected;
        for (int row : c.selected)
            expected.append(ROWCOL(row));
        // The selection comes back as grid rows in ascending order, matching each list as written.
        EXPECT_EQ(grid->GetSelectedRows(), expected) << c.what;

        grid->RemoveSelectedRows();
        EXPECT_EQ(names(), kept) << c.what;
        // Remaining rows are renumbered without gaps: after taking row 1, "part 2.tvrprt" is found
        // at row 1.
        for (int row = 1; row <= kept.size(); ++row)
            EXPECT_EQ(grid->FindRowByName(kept[row - 1]), row) << c.what;
        int row = 0;
        for (int removed : c.selected)
            EXPECT_FALSE(grid->IsNameInGrid(QStringLiteral("part %1.tvrprt").arg(removed), row)) << c.what;
        for (int at = 1; at <= grid->RowCount(); ++at)
            EXPECT_EQ(grid->GetRowData(at)->GetName(), kept[at - 1]) << c.what;
    }
}

// A name that is in the grid counts whatever folder the new file comes from.
TEST_F(BulkLoadFilesGridTest, TheNameMapKeysNamesNotPaths)
{
    add(QStringLiteral("bracket.tvrprt"));
    int row = 0;
    EXPECT_TRUE(grid->IsNameInGrid(QStringLiteral("Bracket.TVRPRT"), row));
    // The name is present, but the path lookup still needs the full path and fails for another
    // folder.
    EXPECT_EQ(grid->FindRowByPath(QStringLiteral("/other/bracket.tvrprt")), -1);
}

// An Add asks the map for a name's row and reads that row's path: the row
// must follow the name through sorts, deletions and moves.
TEST_F(BulkLoadFilesGridTest, TheNameMapFollowsRowsThatChangePlace)
{
    // Added as b, c, a, d so that the sort, move and delete each change several rows' places.
    for (const char* name : {"b.tvrprt", "c.tvrprt", "a.tvrprt", "d.tvrprt"})
        add(QString::fromLatin1(name));
    // Checks that every row's name maps back to exactly that row.
    const auto expectRowsOfNames = [this](const char* after) {
        for (int row = 1; row <= grid->RowCount(); ++row) {
            int found = 0;
            EXPECT_TRUE(grid->IsNameInGrid(text(row, Grid::kNameColumn), found)) << after;
            EXPECT_EQ(found, row) << after << " " << text(row, Grid::kNameColumn).toStdString();
        }
    };
    // Double click on the name column: descending gives d, c, b, a.
    clickHeader(Grid::kNameColumn, true);
    expectRowsOfNames("sort");
    // Swaps rows 3 and 2, so both map entries must change.
    grid->MoveRowUp(3);
    expectRowsOfNames("move");
    // Clears the selection left by the move so the delete takes only row 1.
    grid->ClearSelection();
    grid->SelectRow(1);
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    expectRowsOfNames("delete");
    EXPECT_EQ(grid->RowCount(), 3);
}

TEST_F(BulkLoadFilesGridTest, MovingARowTakesItsCellsColourAndRecord)
{
    add(QStringLiteral("a.tvrprt"));
    add(QStringLiteral("b.txt"), QStringLiteral("Not Revision Managed"), 7);
    // Moves b.txt above a.tvrprt; its blue text, kind control, record and selection go with it.
    grid->MoveRowUp(2);
    EXPECT_EQ(names(), QStringList({"b.txt", "a.tvrprt"}));
    EXPECT_EQ(grid->GetRowData(1)->GetName(), QStringLiteral("b.txt"));
    EXPECT_EQ(grid->Model()->GetLook(1, grid->Column(Grid::kNameColumn)).textColor, QColor(0, 0, 250));
    EXPECT_EQ(grid->Model()->GetLook(1, grid->Column(Grid::kKindColumn)).controlId, Grid::kOtherKindControl);
    // The selection follows the moved row to model row 0, that is grid row 1.
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), 0);
    grid->MoveRowUp(1);   // nobody above: nothing moves
    grid->MoveRowDown(2); // nobody below
    EXPECT_EQ(names(), QStringList({"b.txt", "a.tvrprt"}));
    grid->MoveRowDown(1);
    EXPECT_EQ(names(), QStringList({"a.tvrprt", "b.txt"}));
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), 1);
}

TEST_F(BulkLoadFilesGridTest, WithoutStatusesTheColumnIsHiddenButStillRead)
{
    // Set before the local grid is built so its InitializeGrid sees no statuses; the fixture's
    // grid was built with statuses on.
    owner.statuses = false;
    Grid hidden(&owner);
    hidden.InitializeGrid();
    EXPECT_TRUE(hidden.IsColHidden(hidden.Column(Grid::kStatusColumn)));
    // Indexed by column id, not grid column.
    EXPECT_TRUE(hidden.m_pNeverOffered[Grid::kStatusColumn]);
    EXPECT_FALSE(grid->IsColHidden(grid->Column(Grid::kStatusColumn)));
    hidden.AddFileRow(3, QStringLiteral("a.tvrprt"), "", "A", "", "", "", "", "");
    hidden.AddFileRow(3, QStringLiteral("b.tvrprt"), "", "A", "", "", "", "", "");
    // Status written into the hidden column is still kept and read back; row 1 was added with an
    // empty status.
    hidden.SetStatusText(2, QStringLiteral("Released"));
    QString name, type, revision, status, number, description, project, path;
    hidden.GetRowTexts(1, name, type, revision, status, number, description, project, path);
    EXPECT_EQ(status, QString());
    hidden.GetRowTexts(2, name, type, revision, status, number, description, project, path);
    EXPECT_EQ(status, QStringLiteral("Released"));
}

// Columns right of the name move; the three in front stay, and nothing
// lands in front of the name.
TEST_F(BulkLoadFilesGridTest, OnlyColumnsRightOfTheNameMove)
{
    struct Case
    {
        ROWCOL from;
        ROWCOL dest;
        ROWCOL landed;
    } const cases[] = {{9, 4, 4}, {9, 1, 3}, {2, 5, 0}, {1, 5, 0}, {5, 2, 3}};
    // Exposes the protected OnColumnDropped through a using declaration so its result can be
    // checked directly.
    struct Probe : Grid
    {
        using Grid::Grid;
        using Grid::OnColumnDropped;
    };
    Probe probe(&owner);
    probe.InitializeGrid();
    for (const Case& c : cases)
        EXPECT_EQ(probe.OnColumnDropped(c.from, c.dest), c.landed) << c.from << "->" << c.dest;
}

TEST_F(BulkLoadFilesGridTest, APressOnARowTellsTheOwnerAfterwards)
{
    add(QStringLiteral("a.tvrprt"));
    add(QStringLiteral("b.tvrprt"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->Model()->IndexOf(2, grid->Column(Grid::kNameColumn))).center());
    // Right after the press the owner has heard nothing; the report comes from a queued event.
    EXPECT_TRUE(owner.started.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.started, QList<int>({2}));
}

// The columns' shares add up to more than the grid's width: reading a
// row's target project or path scrolls sideways, and the row's kind and
// name stay where they were.
TEST_F(BulkLoadFilesGridTest, TheKindAndNameStayInSightWhenARowIsReadToItsEnd)
{
    // Zero-padded names make string order match number order, so a descending name sort puts
    // part12 first.
    for (int i = 1; i <= 12; ++i)
        add(QStringLiteral("part%1.tvrprt").arg(i, 2, 10, QLatin1Char('0')));
    const ROWCOL kind = grid->Column(Grid::kKindColumn);
    const ROWCOL name = grid->Column(Grid::kNameColumn);
    // The kind and name sections, each one less than its grid column, are the ones frozen.
    EXPECT_EQ(grid->FrozenSections(), (QList<int>{int(kind) - 1, int(name) - 1}));
    EXPECT_EQ(grid->GetHeaderCols(), 1u);
    auto at = [&](int row, ROWCOL col) { return grid->visualRect(grid->Model()->IndexOf(ROWCOL(row), col)); };
    // The frozen area's pixels are grabbed before and after scrolling and compared exactly.
    const QRect frozen(0, 0, grid->FrozenWidth() - 1, grid->viewport()->height());
    const QImage before = grid->viewport()->grab(frozen).toImage();
    const QRect nameBefore = at(4, name);
    QScrollBar* bar = grid->horizontalScrollBar();
    // The test needs the columns to overflow the grid's width, so it stops here if they do not.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(at(4, name), nameBefore);
    EXPECT_TRUE(grid->viewport()->grab(frozen).toImage() == before);
    // After scrolling fully right, the path column starts at or beyond the frozen columns' edge.
    EXPECT_GE(at(4, grid->Column(Grid::kPathColumn)).left(), grid->FrozenWidth()) << "the path is clear of them";
    SaveScreenshot(grid.get(), QStringLiteral("bulk_load_grid_scrolled_right"));

    // A click on a name picks that row; the arrow keys go on from there.
    grid->setFocus();
    // A click on row 4's name selects that row; the Down key then moves the selection to row 5 and
    // the current cell stays in the name column.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(4, name).center());
    EXPECT_EQ(grid->GetSelectedRows(), QList<ROWCOL>{4});
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(grid->GetSelectedRows(), QList<ROWCOL>{5});
    ROWCOL row = 0, col = 0;
    ASSERT_TRUE(grid->GetCurrentCell(row, col));
    EXPECT_EQ(col, name);
    EXPECT_EQ(bar->value(), bar->maximum()) << "nothing scrolled to reach a frozen cell";

    // A double click on the name's header sorts by the name.
    QHeaderView* header = grid->horizontalHeader();
    // Clicks ten pixels into the name's section, at the position the grid reports for it while
    // scrolled.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                       QPoint(grid->HeaderSectionPosition(name) + 10, header->height() / 2));
    EXPECT_EQ(grid->GetSortColumn(), name);
    EXPECT_EQ(names().front(), "part12.tvrprt");
}
