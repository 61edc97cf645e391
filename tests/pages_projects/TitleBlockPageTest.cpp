// The title-block page and its option dialog against the test vault: the
// definitions as a SortOrder table, the captions, the row commands and
// their refusals, the context menu, the keys, and the option bits.

#include "app/Screenshot.h"
#include "support/PageFixture.h"

#include "model/kestAcadDrawingData.h"
#include "pages/projects/kestAddTitleBlockOptionDialog.h"
#include "pages/projects/kestCurrentAttributeMapsGridWnd.h"
#include "pages/projects/kestMapPropertiesAutoCAD.h"
#include "platform/ui/CMenu.h"
#include "testvault/TestVaultProperties.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Request ids for reading and writing the drawing info, used to inject an error into one of them.
constexpr qint32 kReadDrawingInfo = 1051;
constexpr qint32 kWriteDrawingInfo = 1052;

// Builds a definition whose drawing name follows its block, so "Frame" gives "Frame.tvrdrw", with
// one mapping, Title to TITLE.
TestVaultDrawingDef definition(qint32 order, const QString& block)
{
    TestVaultDrawingDef def;
    def.SortOrder = order;
    def.BlockName = block;
    def.DrawingName = block + ".tvrdrw";
    def.PropertyMap = {{QStringLiteral("Title"), QStringLiteral("TITLE")}};
    return def;
}

class TitleBlockPageTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        // The mapping dialog's stand-in names a new block after the count of runs.
        kestMapPropertiesAutoCAD::SetMappingDialogRunner(
            [this](bool editing, kestAcadDrawingData* record, QWidget*) {
                ++m_runs;
                m_editing.append(editing);
                // Any answer other than IDOK is returned without touching the record, though the
                // run is still counted.
                if (m_answer != IDOK)
                    return m_answer;
                // Editing "Frame" gives "Frame*"; an add gives "New" plus the run count, so an add
                // on the third run is "New3" because edits and cancelled runs count as well.
                record->SetBlockName(editing ? record->GetBlockName() + "*"
                                             : QStringLiteral("New%1").arg(m_runs));
                return int(IDOK);
            });
    }
    void TearDown() override
    {
        // The page is destroyed before the hooks are cleared and before the base fixture tears
        // down.
        m_page.reset();
        kestMapPropertiesAutoCAD::SetMappingDialogRunner({});
        kestMapPropertiesAutoCAD::SetOptionDialogRunner({});
        PageTestBase::TearDown();
    }

    // Writes the definitions and both option defaults into the vault state before the page reads
    // them.
    void seed(const QList<TestVaultDrawingDef>& defs, qint32 space = 3, qint32 search = 0)
    {
        TestVaultDrawingInfo info;
        info.Definitions = defs;
        info.DefaultAcadSpace = space;
        info.DefaultSearch = search;
        TestVaultProperties::SetDrawingInfo(m_server.State(), info);
    }

    kestMapPropertiesAutoCAD& openPage()
    {
        // Each call builds a new page and replaces any earlier one; it is sized and shown so
        // focus, key and mouse events act on a visible widget.
        m_page = std::make_unique<kestMapPropertiesAutoCAD>();
        EXPECT_TRUE(m_page->Create());
        m_page->resize(520, 340);
        m_page->show();
        return *m_page;
    }
    kestCurrentAttributeMapsGridWnd* grid() { return m_page->GetGrid(); }
    QStringList captions() { return gridColumn(grid(), 1); }
    // Each row's block name with its order.
    QStringList table()
    {
        QStringList rows;
        // Rows start at 1; row 0 and rows past the count have no data, as the first test checks.
        for (ROWCOL row = 1; row <= grid()->GetRowCount(); ++row)
            rows << QStringLiteral("%1:%2")
                        .arg(grid()->GetRowData(row)->GetBlockName())
                        .arg(grid()->GetRowData(row)->GetSortOrder());
        return rows;
    }
    QStringList stored()
    {
        QStringList rows;
        // Same "Name:order" form as table(), read from the vault, so the two can be compared
        // directly.
        for (const TestVaultDrawingDef& def : TestVaultProperties::DrawingInfo(m_server.State()).Definitions)
            rows << QStringLiteral("%1:%2").arg(def.BlockName).arg(def.SortOrder);
        return rows;
    }
    void press(int id) { m_page->OnCmdMsg(unsigned(id)); }
    void select(ROWCOL row) { grid()->SelectRow(row); }

    std::unique_ptr<kestMapPropertiesAutoCAD> m_page;
    int m_runs = 0;
    int m_answer = IDOK;
    QList<bool> m_editing;
};

TEST_F(TitleBlockPageTest, LoadsTheDefinitionsInTheirOrderWithRowButtonsOffUntilARowIsChosen)
{
    seed({definition(0, "Frame"), definition(1, "Stamp"), definition(2, "Revs")});
    openPage();
    // Rows keep the stored orders 0, 1, 2, and each caption is "Blockname: " plus the block.
    EXPECT_EQ(captions(), QStringList({"Blockname: Frame", "Blockname: Stamp", "Blockname: Revs"}));
    EXPECT_EQ(table(), QStringList({"Frame:0", "Stamp:1", "Revs:2"}));
    EXPECT_EQ(grid()->GetRowData(0), nullptr);
    EXPECT_EQ(grid()->GetRowData(4), nullptr);
    for (int id : {1014, 1011, 1016, 1261})
        EXPECT_FALSE(m_page->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(m_page->GetDlgItem(1012)->isEnabled());
    // These four row commands stay off until a row is reported as chosen; command 1012 is on from
    // the start.
    m_page->OnEnableButtons(2);
    for (int id : {1014, 1011, 1016, 1261})
        EXPECT_TRUE(m_page->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(m_page->IsBlockNameUnique("Other"));
    // The name check ignores case, so "sTAMP" collides with Stamp.
    EXPECT_FALSE(m_page->IsBlockNameUnique("sTAMP"));
    select(1);
    SaveScreenshot(m_page.get(), "title_block_page");
}

// Definitions that did not arrive are never replaced by the empty list the
// page shows.
TEST_F(TitleBlockPageTest, AReadErrorIsShownAndThePageStaysEmptyAndSendsNothing)
{
    seed({definition(0, "Frame")});
    // The read fails with code 77: the message carries that code, no rows are loaded and nothing
    // counts as a taken name.
    m_server.State().InjectError(kReadDrawingInfo, 77, 1);
    openPage();
    EXPECT_EQ(askedTexts(), QStringList({"Error: 77 occurred."}));
    EXPECT_EQ(grid()->GetRowCount(), 0u);
    EXPECT_TRUE(m_page->IsBlockNameUnique("Frame"));
    for (int id : {1012, 1013, 1260})
        EXPECT_FALSE(m_page->GetDlgItem(id)->isEnabled()) << id;
    // Not read is not saved: the page does not answer as if it were.
    clearRequests();
    EXPECT_EQ(m_page->SaveDefinitions(), 0);
    EXPECT_FALSE(m_page->HasSent());
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(stored(), QStringList({"Frame:0"}));
}

TEST_F(TitleBlockPageTest, AddEditDeleteAndMoveKeepASortOrderTableThatSavesInItsOrder)
{
    seed({definition(0, "Frame"), definition(1, "Stamp"), definition(2, "Revs")});
    openPage();

    select(1);
    press(kestMapPropertiesAutoCAD::kDelete);
    // Deleting the first row leaves the others with their orders 1 and 2 and selects the new first
    // row.
    EXPECT_EQ(table(), QStringList({"Stamp:1", "Revs:2"}));
    EXPECT_EQ(grid()->GetSelectedRows(), QList<ROWCOL>{1});

    // Past the largest order: an order equal to the last row's would let
    // the save's sort swap the two.
    press(kestMapPropertiesAutoCAD::kAdd);
    EXPECT_EQ(m_editing, QList<bool>{false});
    // The new row takes 3, one past the largest order, 2.
    EXPECT_EQ(table(), QStringList({"Stamp:1", "Revs:2", "New1:3"}));

    select(3);
    press(kestMapPropertiesAutoCAD::kEdit);
    EXPECT_EQ(m_editing, QList<bool>({false, true}));
    // An edited row's caption uses str(313) in place of the "Blockname: " caption.
    EXPECT_EQ(captions(), QStringList({"Blockname: Stamp", "Blockname: Revs", str(313).arg("New1*")}));

    press(kestMapPropertiesAutoCAD::kMoveUp);
    // Moving up swaps the orders of the two rows, 3 and 2, and the selection follows the moved
    // row.
    EXPECT_EQ(table(), QStringList({"Stamp:1", "New1*:2", "Revs:3"}));
    EXPECT_EQ(grid()->GetSelectedRows(), QList<ROWCOL>{2});
    press(kestMapPropertiesAutoCAD::kMoveUp);
    EXPECT_EQ(table(), QStringList({"New1*:1", "Stamp:2", "Revs:3"}));
    press(kestMapPropertiesAutoCAD::kMoveDown);
    EXPECT_EQ(table(), QStringList({"Stamp:1", "New1*:2", "Revs:3"}));

    // A cancelled add leaves the table alone.
    m_answer = IDCANCEL;
    press(kestMapPropertiesAutoCAD::kAdd);
    // The cancelled run is still counted in m_runs but adds no row.
    EXPECT_EQ(grid()->GetRowCount(), 3u);

    EXPECT_TRUE(stored().size() == 3 && stored().first() == "Frame:0") << "nothing is sent before the save";
    EXPECT_EQ(m_page->SaveDefinitions(), 1);
    // The save renumbers from 0 in table order: 1, 2, 3 become 0, 1, 2.
    EXPECT_EQ(stored(), QStringList({"Stamp:0", "New1*:1", "Revs:2"}));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(TitleBlockPageTest, RowCommandsRefuseWithoutARowAndAtTheEnds)
{
    seed({definition(0, "Frame"), definition(1, "Stamp")});
    openPage();
    // Without a selected row each of these four commands is refused with a message, in the order
    // pressed.
    for (int id : {1261, 1014, 1011, 1016})
        press(id);
    select(1);
    // Moving the first row up and the last row down are refused too, with str(302) and str(301).
    press(kestMapPropertiesAutoCAD::kMoveUp);
    select(2);
    press(kestMapPropertiesAutoCAD::kMoveDown);
    EXPECT_EQ(askedTexts(), QStringList({str(341), str(340), str(300), str(300), str(302), str(301)}));
    EXPECT_EQ(table(), QStringList({"Frame:0", "Stamp:1"}));
    // No refusal reaches the mapping dialog.
    EXPECT_EQ(m_runs, 0);
}

TEST_F(TitleBlockPageTest, ASaveErrorIsShownAndReported)
{
    seed({definition(0, "Frame")});
    openPage();
    m_server.State().InjectError(kWriteDrawingInfo, 78, 1);
    // A failed write returns 0 and asks a message carrying the injected code, 78.
    EXPECT_EQ(m_page->SaveDefinitions(), 0);
    EXPECT_EQ(askedTexts(), QStringList({"Error: 78 occurred."}));
}

TEST_F(TitleBlockPageTest, TheContextMenuOffersOnlyAddOnAnEmptyGridAndRunsItsChoice)
{
    openPage();
    QList<QPair<unsigned, bool>> offered;
    unsigned choice = unsigned(kestCurrentAttributeMapsGridWnd::ID_ADD);
    // Replaces the popup: records, for each of five command ids, whether the menu holds it
    // enabled, and returns choice as the picked command.
    grid()->SetMenuTracker([&](CMenu& menu, const QPoint&) {
        offered.clear();
        for (unsigned id : {32774u, 32773u, 32775u, 32776u, 32777u})
            offered.append({id, menu.FindCommand(id) && menu.FindCommand(id)->isEnabled()});
        return choice;
    });
    const QPoint inside = grid()->viewport()->rect().center();
    // The menu opens on a right-button release sent straight to the viewport's centre.
    auto rightClick = [&] {
        QMouseEvent release(QEvent::MouseButtonRelease, inside, grid()->viewport()->mapToGlobal(inside),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid()->viewport(), &release);
    };
    rightClick();
    EXPECT_EQ(offered, (QList<QPair<unsigned, bool>>{
                           {32774, true}, {32773, false}, {32775, false}, {32776, false}, {32777, false}}));
    // On an empty grid only the first id is enabled; choosing Add gives New1 with order 0.
    EXPECT_EQ(table(), QStringList({"New1:0"}));

    select(1);
    choice = unsigned(kestCurrentAttributeMapsGridWnd::ID_DELETE);
    rightClick();
    // With a row selected, the third id becomes available, and choosing it deletes the only row.
    EXPECT_EQ(offered.value(2), (QPair<unsigned, bool>{32775, true}));
    EXPECT_EQ(grid()->GetRowCount(), 0u);
}

TEST_F(TitleBlockPageTest, EnterOnAddOpensTheDialogOnceAndEnterInTheGridEditsTheSelectedRow)
{
    seed({definition(0, "Frame")});
    openPage();
    auto* add = m_page->GetDlgItemAs<QPushButton>(kestMapPropertiesAutoCAD::kAdd);
    m_page->activateWindow();
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    // Enter on the focused Add button runs the dialog exactly once.
    EXPECT_EQ(m_runs, 1);

    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(grid(), &focusIn);
    EXPECT_EQ(grid()->GetSelectedRows(), QList<ROWCOL>{1}) << "focus selects the first row";
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(m_editing, QList<bool>({false, true}));
    // Row 1 is still Frame, the row Add appended being second, so editing it gives "Frame*".
    EXPECT_EQ(grid()->GetValueRowCol(1, 1), str(313).arg("Frame*"));
}

// --- the option dialog

struct OptionCase
{
    // The space and search values written into the options; firstChecked and secondChecked are the
    // expected states of boxes 1263 and 1264, so 1 checks the first, 2 the second and 3 both.
    qint32 storedSpace;
    qint32 storedSearch;
    int firstChecked;
    int secondChecked;
};

TEST_F(TitleBlockPageTest, TheOptionDialogShowsEachSpaceBitAndAnUnchangedOkWritesWhatWasStored)
{
    const OptionCase cases[] = {{1, 2, 1, 0}, {2, 0, 0, 1}, {3, 1, 1, 1}};
    for (const OptionCase& c : cases) {
        kestAcadTitleBlockOptions options;
        options.m_DefaultAcadSpace = c.storedSpace;
        options.m_DefaultSearch = c.storedSearch;
        kestAddTitleBlockOptionDialog dialog;
        dialog.m_pOptions = &options;
        int shown[3] = {-1, -1, -1};
        QTimer::singleShot(0, &dialog, [&] {
            shown[0] = dialog.GetDlgItemAs<QCheckBox>(1263)->isChecked();
            shown[1] = dialog.GetDlgItemAs<QCheckBox>(1264)->isChecked();
            // The radio shown is 1002 plus the stored search, so search 2 is radio 1004.
            shown[2] = dialog.GetDlgItemAs<QRadioButton>(1002 + c.storedSearch)->isChecked();
            if (c.storedSpace == 3)
                SaveScreenshot(&dialog, "title_block_option_dialog");
            dialog.OnCmdMsg(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown[0], c.firstChecked) << c.storedSpace;
        EXPECT_EQ(shown[1], c.secondChecked) << c.storedSpace;
        EXPECT_EQ(shown[2], 1) << c.storedSpace;
        // An OK with nothing changed writes back the very values that were stored.
        EXPECT_EQ(options.m_DefaultAcadSpace, c.storedSpace);
        EXPECT_EQ(options.m_DefaultSearch, c.storedSearch);
    }
}

TEST_F(TitleBlockPageTest, TheOptionDialogKeepsOneSpaceAndWritesNothingUntilComplete)
{
    kestAcadTitleBlockOptions options;
    options.m_DefaultAcadSpace = 2;
    kestAddTitleBlockOptionDialog dialog;
    dialog.m_pOptions = &options;
    int result = -1;
    QTimer::singleShot(0, &dialog, [&] {
        auto* second = dialog.GetDlgItemAs<QCheckBox>(1264);
        // With space 2 only the second box is checked; clicking it leaves it checked.
        second->click();
        EXPECT_TRUE(second->isChecked()) << "the last space searched cannot be cleared";
        // A dialog whose boxes were both cleared by other means refuses its OK.
        dialog.m_nFirstSpace = dialog.m_nSecondSpace = 0;
        dialog.UpdateData(false);
        // Refused with str(344); the dialog stays open.
        dialog.OnCmdMsg(IDOK);
        EXPECT_TRUE(dialog.isVisible());
        dialog.GetDlgItemAs<QCheckBox>(1263)->setChecked(true);
        dialog.GetDlgItemAs<QRadioButton>(1004)->setChecked(true);
        // This OK asks str(312) and then closes with IDOK.
        dialog.OnCmdMsg(IDOK);
    });
    result = dialog.DoModal();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(askedTexts(), QStringList({str(344), str(312)}));
    // Only the first box checked gives space 1; radio 1004 gives search 2.
    EXPECT_EQ(options.m_DefaultAcadSpace, 1);
    EXPECT_EQ(options.m_DefaultSearch, 2);
}

TEST_F(TitleBlockPageTest, OptionsButtonRunsTheDialogOnThePageOptionsAndSavesThem)
{
    seed({}, 3, 0);
    openPage();
    kestMapPropertiesAutoCAD::SetOptionDialogRunner([](kestAcadTitleBlockOptions* options) {
        options->m_DefaultAcadSpace = 2;
        options->m_DefaultSearch = 1;
        return int(IDOK);
    });
    // The option runner changes the page's options in place; the next save writes them to the
    // vault as 2 and 1.
    press(kestMapPropertiesAutoCAD::kOptions);
    m_page->SaveDefinitions();
    const TestVaultDrawingInfo info = TestVaultProperties::DrawingInfo(m_server.State());
    EXPECT_EQ(info.DefaultAcadSpace, 2);
    EXPECT_EQ(info.DefaultSearch, 1);
}

} // namespace
