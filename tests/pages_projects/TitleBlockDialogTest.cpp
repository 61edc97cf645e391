// The title-block mapping dialog against the test vault: the property
// list, the blocks of a sample drawing (none, one, many), the checks on OK
// and what reaches the record.

#include "app/Screenshot.h"
#include "support/PageFixture.h"

#include "app/controls/CGridControl.h"
#include "model/kestAcadDrawingData.h"
#include "pages/projects/kestAddTitleBlockAttributeMappingDialog.h"
#include "pages/projects/kestAttributeMappingGridWnd.h"
#include "pages/projects/kestMapPropertiesAutoCAD.h"
#include "platform/DwgUtility.h"
#include "testvault/TestVaultAdminRecords.h"
#include "testvault/TestVaultProperties.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using Blocks = QList<QPair<QString, QStringList>>;

// Builds one kestAcadBlockAttributeData per pair, in list order, and hands ownership of each to
// the array through AddUnique; the tests use it both to answer the sample search and to seed a
// record's own blocks.
void fill(kestAcadAttributeArray& array, const Blocks& blocks)
{
    for (const auto& [name, attributes] : blocks) {
        auto block = std::make_unique<kestAcadBlockAttributeData>(name);
        block->SetAttributeNames(attributes);
        array.AddUnique(std::move(block));
    }
}

// m_sample and m_samplePath are read by the search hook each time the dialog searches, so a test
// can change them between searches inside one modal run; m_searches counts every search, cancelled
// ones included.
class TitleBlockDialogTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        // The first test expects only four of these seven names in the property column, in the
        // order Number, Revision, Title, Weight, so the other three are names the dialog leaves
        // out.
        m_server.State().SetCustPropDefs({CustPropDef("Title", 0), CustPropDef("status", 2),
                                          CustPropDef("Weight", 0), CustPropDef("Number", 2),
                                          CustPropDef("AUTHOR", 2), CustPropDef("Project", 2),
                                          CustPropDef("Revision", 2)});
        kestAddTitleBlockAttributeMappingDialog::SetSampleSearch(
            [this](QString& path, kestAcadAttributeArray& blocks, QWidget*) {
                ++m_searches;
                // Both still empty, as they are until a test sets them, means the search answers
                // IDCANCEL and leaves the path and the blocks alone.
                if (m_sample.isEmpty() && m_samplePath.isEmpty())
                    return int(IDCANCEL);
                path = m_samplePath;
                fill(blocks, m_sample);
                return int(IDOK);
            });
    }
    void TearDown() override
    {
        // Cleared with an empty function so that the hook, which captures this fixture, is not
        // left behind for the next test.
        kestAddTitleBlockAttributeMappingDialog::SetSampleSearch({});
        PageTestBase::TearDown();
    }

    // Remembers the dialog so the helpers below can reach its controls, then runs it modally with
    // act executed inside the modal loop; the return value is the dialog's own result.
    int run(kestAddTitleBlockAttributeMappingDialog& dialog, std::function<void()> act)
    {
        m_dialog = &dialog;
        return runModal(dialog, std::move(act));
    }
    kestAttributeMappingGridWnd* grid() { return m_dialog->GetGrid(); }
    QComboBox* combo() { return m_dialog->GetDlgItemAs<QComboBox>(1210); }
    QLineEdit* edit() { return m_dialog->GetDlgItemAs<QLineEdit>(1012); }
    QStringList column(ROWCOL col) { return gridColumn(grid(), col); }
    QStringList comboEntries()
    {
        QStringList entries;
        for (int i = 0; i < combo()->count(); ++i)
            entries << combo()->itemText(i);
        return entries;
    }
    // Sends IDOK as a command; the dialog's checks decide whether it closes, so one run may call
    // ok() several times and read the messages each refusal asks.
    void ok() { m_dialog->OnCmdMsg(IDOK); }

    kestAddTitleBlockAttributeMappingDialog* m_dialog = nullptr;
    Blocks m_sample;
    QString m_samplePath;
    int m_searches = 0;
};

TEST_F(TitleBlockDialogTest, SystemPropertiesComeFirstWithoutTheReaderOwnAndAnUnreadableListLeavesSixRows)
{
    kestAcadDrawingData record;
    kestAddTitleBlockAttributeMappingDialog dialog(false, &record);
    run(dialog, [&] {
        EXPECT_EQ(column(1), QStringList({"Number", "Revision", "Title", "Weight"}));
        EXPECT_FALSE(combo()->isVisible());
        EXPECT_TRUE(edit()->isVisible());
    });

    // With this error injected the property list cannot be read: the dialog asks one message and
    // its grid still has six rows.
    m_server.State().InjectError(1044, 17, 1);
    kestAddTitleBlockAttributeMappingDialog failing(false, &record);
    run(failing, [&] { EXPECT_EQ(grid()->GetRowCount(), 6u); });
    ASSERT_EQ(asked.size(), 1);
    // Compared by containment of the trimmed string, so any text around it in the message does not
    // matter.
    EXPECT_TRUE(asked[0].text.contains(str(163).trimmed())) << asked[0].text.toStdString();
}

TEST_F(TitleBlockDialogTest, OneSampleBlockNamesTheEditAndManyFillTheComboOnceEachWhoseChangeClearsChoices)
{
    kestAcadDrawingData record;
    kestAddTitleBlockAttributeMappingDialog dialog(false, &record);
    run(dialog, [&] {
        m_samplePath = "one.tvrdrw";
        // A single block: its name goes straight into the edit and cell (1, 2) becomes a choice
        // list whose first entry is empty, ahead of TITLE and NO.
        m_sample = {{"Frame", {"TITLE", "NO"}}};
        dialog.OnCmdMsg(1259);
        EXPECT_TRUE(edit()->isVisible());
        EXPECT_EQ(edit()->text(), "Frame");
        EXPECT_EQ(grid()->GetStyle(1, 2).look.controlId, kestAttributeMappingGridWnd::kChoiceControl);
        EXPECT_EQ(grid()->GetStyle(1, 2).look.choiceList, "\nTITLE\nNO");

        m_samplePath = "many.tvrdrw";
        m_sample = {{"Frame", {"TITLE"}}, {"FRAME", {"X"}}, {"Stamp", {"DATE", "BY"}}};
        // A second sample over one already loaded asks str(339) first; IDYES accepts the new
        // drawing.
        answers = {IDYES};
        dialog.OnCmdMsg(1259);
        EXPECT_EQ(askedTexts(), QStringList({str(339)}));
        EXPECT_TRUE(combo()->isVisible());
        EXPECT_FALSE(edit()->isVisible());
        // "Frame" and "FRAME" give a single entry, spelled as it first arrived, so three blocks
        // yield two entries.
        EXPECT_EQ(comboEntries(), QStringList({"Frame", "Stamp"}));
        grid()->SetMappedValue("Title", "TITLE");
        // Switching to Stamp after Title was mapped empties all four mapped cells and offers
        // Stamp's names, DATE and BY, after the empty entry.
        combo()->setCurrentIndex(1);
        emit combo()->activated(1);
        EXPECT_EQ(column(2), QStringList(4, QString()));
        EXPECT_EQ(grid()->GetStyle(1, 2).look.choiceList, "\nDATE\nBY");
        SaveScreenshot(&dialog, "title_block_mapping_dialog");
        EXPECT_TRUE(record.GetAttributeArray().GetSize() == 0) << "the record changes on OK alone";
        grid()->SetMappedValue("Weight", "BY");
        ok();
    });
    // After OK the record holds the chosen block, the second drawing's path, two blocks (the
    // duplicate spelling is not kept) and only the Weight mapping, since the block change dropped
    // the Title one.
    EXPECT_EQ(record.GetBlockName(), "Stamp");
    EXPECT_EQ(record.GetDrawingName(), "many.tvrdrw");
    EXPECT_EQ(record.GetAttributeArray().GetSize(), 2);
    EXPECT_EQ(record.GetPropertyMap(), (QMap<QString, QString>{{"Weight", "BY"}}));
}

TEST_F(TitleBlockDialogTest, EditingARecordChoosesItsBlockAndShowsEachMappingOnItsPropertysRow)
{
    kestAcadDrawingData record;
    // An editing run reads the block, its blocks and its mappings from the record it is given.
    fill(record.GetAttributeArray(), {{"Frame", {"TITLE"}}, {"Stamp", {"DATE", "BY"}}});
    record.SetBlockName("Stamp");
    record.AddAttributeMapping("title", "DATE");
    record.AddAttributeMapping("Weight", "BY");
    // "title" differs from its row only in case; "Gone" has no row at all.
    record.AddAttributeMapping("Gone", "DATE");
    kestAddTitleBlockAttributeMappingDialog dialog(true, &record);
    run(dialog, [&] {
        EXPECT_EQ(comboEntries(), QStringList({"Frame", "Stamp"}));
        EXPECT_EQ(combo()->currentText(), "Stamp");
        QMap<QString, QString> shown;
        const QStringList properties = column(1);
        const QStringList values = column(2);
        for (qsizetype row = 0; row < properties.size(); ++row)
            if (!values[row].isEmpty())
                shown.insert(properties[row], values[row]);
        // A key matches its row in any case; one with no row is left out.
        EXPECT_EQ(shown, (QMap<QString, QString>{{"Title", "DATE"}, {"Weight", "BY"}}));
    });
}

TEST_F(TitleBlockDialogTest, ABlockOfAnOlderDrawingIsOfferedUnderItsOwnName)
{
    QList<DwgTitleBlock> blocks;
    int flag = 0;
    m_samplePath = QDir(QStringLiteral(KEST_DXF_FIXTURES)).filePath("r12_cp1252.dxf");
    // A nonzero result means the fixture was read; the names it gives are passed to the search
    // unchanged, so the checks below show that non-ASCII block and attribute names reach the edit
    // and the choice list intact.
    ASSERT_NE(GetAttributesFromTitleBlock(m_samplePath, blocks, &flag), 0);
    for (const DwgTitleBlock& block : blocks)
        m_sample.append({block.blockName, block.attributeNames});
    kestAcadDrawingData record;
    kestAddTitleBlockAttributeMappingDialog dialog(false, &record);
    run(dialog, [&] {
        dialog.OnCmdMsg(1259);
        EXPECT_EQ(edit()->text(), "SCHRIFTFELD_GRÖSSE");
        EXPECT_EQ(grid()->GetStyle(1, 2).look.choiceList, "\nBENENNUNG\nZEICHNUNGSNR\nÄNDERUNG");
        grid()->SetMappedValue("Title", "BENENNUNG");
        grid()->SetMappedValue("Revision", "ÄNDERUNG");
        SaveScreenshot(&dialog, "title_block_mapping_older_drawing");
    });
}

TEST_F(TitleBlockDialogTest, ClearLeavesNoBlockAndFreeTextCells)
{
    kestAcadDrawingData record;
    kestAddTitleBlockAttributeMappingDialog dialog(false, &record);
    run(dialog, [&] {
        m_samplePath = "many.tvrdrw";
        m_sample = {{"Frame", {"TITLE"}}, {"Stamp", {"DATE"}}};
        dialog.OnCmdMsg(1259);
        grid()->SetMappedValue("Title", "TITLE");
        // Clear after a block and a mapping were chosen: the combo goes, the edit is emptied, the
        // cell returns to free text and every mapped value is removed.
        dialog.OnCmdMsg(1260);
        EXPECT_FALSE(combo()->isVisible());
        EXPECT_TRUE(edit()->isVisible());
        EXPECT_EQ(edit()->text(), "");
        EXPECT_EQ(grid()->GetStyle(1, 2).look.controlId, kestAttributeMappingGridWnd::kEditControl);
        EXPECT_EQ(column(2), QStringList(4, QString()));
        ok();
    });
    EXPECT_EQ(askedTexts(), QStringList({str(299)})) << "no block: the name is the edit's, which is empty";
}

TEST_F(TitleBlockDialogTest, ADeclinedNewSampleKeepsTheChoicesAndACancelledSearchChangesNothing)
{
    kestAcadDrawingData record;
    record.SetBlockName("Frame");
    record.SetDrawingName("old.tvrdrw");
    fill(record.GetAttributeArray(), {{"Frame", {"TITLE"}}});
    record.GetPropertyMap().insert("Title", "TITLE");
    kestAddTitleBlockAttributeMappingDialog dialog(true, &record);
    const int result = run(dialog, [&] {
        // Index 2 of the value column is the Title row, the property order being Number, Revision,
        // Title, Weight.
        EXPECT_EQ(column(2).value(2), "TITLE");
        // m_sample and m_samplePath are still empty here, so this search answers IDCANCEL.
        dialog.OnCmdMsg(1259); // the search is cancelled
        m_samplePath = "new.tvrdrw";
        m_sample = {{"Other", {"A"}}};
        answers = {IDNO};
        dialog.OnCmdMsg(1259);
        EXPECT_EQ(column(2).value(2), "TITLE");
        EXPECT_EQ(edit()->text(), "Frame");
        // The record keeps its drawing until OK, so the next search starts
        // there again and asks again.
        answers = {IDNO};
        dialog.OnCmdMsg(1259);
        EXPECT_EQ(askedTexts(), QStringList(2, str(339)));
    });
    // No OK is sent, so the run ends with IDCANCEL; three searches ran and the record still holds
    // its old drawing and single Frame block.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_searches, 3);
    EXPECT_EQ(record.GetDrawingName(), "old.tvrdrw");
    ASSERT_EQ(record.GetAttributeArray().GetSize(), 1);
    EXPECT_EQ(record.GetAttributeArray().GetAt(0)->GetBlockName(), "Frame");
}

TEST_F(TitleBlockDialogTest, OkRefusesAnEmptyNameATakenNameAndNothingMappedBeforeWritingTheRecord)
{
    TestVaultDrawingDef frame, stamp;
    frame.SortOrder = 0;
    frame.BlockName = "Frame";
    frame.PropertyMap = {{"Title", "T"}};
    stamp.SortOrder = 1;
    stamp.BlockName = "Stamp";
    stamp.PropertyMap = {{"Title", "T"}};
    TestVaultDrawingInfo info;
    info.Definitions = {frame, stamp};
    TestVaultProperties::SetDrawingInfo(m_server.State(), info);
    kestMapPropertiesAutoCAD page;
    ASSERT_TRUE(page.Create());
    // The page loaded both definitions; the dialog edits the first (Frame) and uses the page to
    // check the name against the other definitions.
    kestAcadDrawingData* own = page.GetDefinitions().GetAt(0);

    kestAddTitleBlockAttributeMappingDialog dialog(true, own, &page);
    const int result = run(dialog, [&] {
        edit()->setText("");
        ok();
        // "STAMP" matches the other definition's name in a different case and is refused with
        // str(314) carrying the typed name.
        edit()->setText("STAMP");
        ok();
        // "frame" differs only in case from the record's own name and passes the name check.
        edit()->setText("frame");
        // Removes the Title mapping read from the definition, so only the next value remains.
        grid()->ClearMappedValues();
        grid()->SetMappedValue("Weight", str(290).toUpper());
        // With Weight mapped to nothing but the upper-cased str(290), OK is still refused, with
        // str(292).
        ok();
        EXPECT_EQ(own->GetBlockName(), "Frame") << "nothing is written before the checks pass";
        grid()->SetMappedValue("Number", "NO");
        ok();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(askedTexts(), QStringList({str(299), str(314).arg("STAMP"), str(292)}));
    // The name is stored as typed, and the map holds only Number once the checks pass.
    EXPECT_EQ(own->GetBlockName(), "frame");
    EXPECT_EQ(own->GetPropertyMap(), (QMap<QString, QString>{{"Number", "NO"}}));
}

// Once a sample drawing gave names, the grid reached by Tab has a current
// cell on the first property row, and F4 opens that row's list of names.
TEST_F(TitleBlockDialogTest, TheGridReachedByTabOpensTheFirstRowsListOnF4)
{
    kestAcadDrawingData record;
    kestAddTitleBlockAttributeMappingDialog dialog(false, &record);
    run(dialog, [&] {
        m_samplePath = "older title block.tvrdrw";
        m_sample = {{"Frame", {"TITLE", "NO"}}};
        dialog.OnCmdMsg(1259);
        // The window must be active before the focus and key events below reach the grid.
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        grid()->setFocus(Qt::TabFocusReason);
        ROWCOL row = 0, col = 0;
        EXPECT_TRUE(grid()->GetCurrentCell(row, col));
        // The current cell is row 1, column 2: the first property row's value cell.
        EXPECT_EQ(row, 1u);
        EXPECT_EQ(col, 2u);
        QTest::keyClick(grid(), Qt::Key_F4);
        auto* list = qobject_cast<QComboBox*>(grid()->GetControl(1, 2)->ActiveEditor());
        EXPECT_TRUE(list && list->view()->isVisible());
        if (list) {
            // Three entries: the empty one, TITLE and NO.
            EXPECT_EQ(list->count(), 3);
            // Closes the popup so it is not left open when the modal run ends.
            list->hidePopup();
        }
    });
}

} // namespace
