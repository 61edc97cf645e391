// The delete and restore revisions dialog against a running test vault,
// driven by control id: the lists it fills, their check boxes and selection,
// sorting, criteria and filters; and runs that delete and restore revisions
// on the server, stop between documents and end at a failed document.

#include "app/Screenshot.h"
#include "operations/kestDeleteRevCListCtrl.h"
#include "operations/kestDeleteRevDialog.h"
#include "protocol/kestStringUtils.h"
#include "support/PageFixture.h"
#include "testvault/TestVaultDocuments.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

// Seconds in a UTC day; seed() multiplies ages in days by it, so an age of 2 becomes 172800
// seconds before kServerNow.
constexpr qint64 kRunDay = 86400;
// Every seeded document is put in this project and the dialog is opened on it, so the lists show
// only what a test seeds.
const QString kRunProject = QStringLiteral("Gears");

// Reads the column of every row in displayed order, so checks made after a header click or a
// filter see the order and rows the list shows then.
QStringList listColumn(const kestCListCtrl* list, int col)
{
    QStringList values;
    for (int row = 0; row < list->GetItemCount(); ++row)
        values << list->GetItemText(row, col);
    return values;
}

// Gives "document/revision" for each checked row in row order; callers sort the result when only
// the set matters.
QStringList checkedRevisionRows(const kestCListCtrl* list)
{
    QStringList names;
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->GetCheck(row))
            names << list->GetItemText(row, 0) + "/" + list->GetItemText(row, 1);
    return names;
}

// Gives the first row matching both the document and the revision, or -1, which the tests use to
// show that a revision has left a list.
int listRow(const kestCListCtrl* list, const QString& document, const QString& revision)
{
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 0) == document && list->GetItemText(row, 1) == revision)
            return row;
    return -1;
}

} // namespace

// Each test seeds documents in the fixture's vault, then opens the dialog through run() and drives
// it by control id inside the callback.
class DeleteRevDialogTest : public PageTestBase
{
protected:
    // Base setup runs first because m_server's state is used at once, and the fixed revision clock
    // makes every seeded age exact.
    void SetUp() override
    {
        PageTestBase::SetUp();
        TestVaultState& vault = m_server.State();
        vault.AddProject(kRunProject);
        TestVaultRevisionInfo scheme;
        scheme.UseSequentialRev = 1;
        vault.SetRevisionScheme(scheme);
        // The settings are copied, changed and written back so that only the archive directory
        // changes; that path appears in the failure message checked in
        // AFailedDocumentEndsTheRunAndKeepsWhatWasDone.
        TestVaultGlobalSettings settings = vault.GlobalSettings();
        settings.ArchiveDirectory = "D:\\Archive";
        vault.SetGlobalSettings(settings);
        // The server's day is day 12000, at noon.
        vault.SetRevisionClock([] { return kServerNow; });
    }
    // Noon of day 12000: 12000 * 86400 + 43200 = 1036843200 seconds, half a day from either day
    // boundary.
    static constexpr qint64 kServerNow = 12000 * kRunDay + kRunDay / 2;

    // A document of the project with revisions of the given ages in days,
    // oldest first, and archived ones (name, archive folder).
    void seed(const QString& name, const QList<std::pair<QString, int>>& revisions,
              const QList<std::pair<QString, QString>>& archived = {})
    {
        // Ages become absolute times counted back from kServerNow; for example {"C", 2} is saved
        // at 1036843200 - 172800 = 1036670400.
        QList<std::pair<QString, qint64>> times;
        for (const auto& [rev, age] : revisions)
            times.append({rev, kServerNow - age * kRunDay});
        seedAt(name, times, archived);
    }
    // The same with the revisions' times in seconds after 1970.
    void seedAt(const QString& name, const QList<std::pair<QString, qint64>>& revisions,
                const QList<std::pair<QString, QString>>& archived = {})
    {
        TestVaultDocument d;
        d.Name = name;
        d.Project = kRunProject;
        d.Owner = "ann";
        for (const auto& [rev, time] : revisions) {
            TestVaultRevision r;
            r.Record.Rev = rev;
            r.SavedTime = time;
            d.Revisions.append(r);
        }
        for (const auto& [rev, folder] : archived) {
            TestVaultRevision r;
            r.Record.Rev = rev;
            // Every archived revision gets the same time, 900 days before the server's now, since
            // the tests only use archived rows' folders and names.
            r.SavedTime = kServerNow - 900 * kRunDay;
            r.ArchiveFolder = folder;
            d.Archived.append(r);
        }
        // A nonzero result from AddDocument fails the test here, before any dialog is opened.
        ASSERT_EQ(m_server.State().Documents().AddDocument(d), 0);
    }
    // Reads the revision names from the server's state, not from the dialog, so a run's effect is
    // seen apart from what the lists show; an unknown document gives an empty list.
    QStringList revisionsInVault(const QString& name, bool archived = false)
    {
        TestVaultDocument d;
        if (!m_server.State().Documents().FindDocument(name, &d))
            return {};
        QStringList names;
        for (const TestVaultRevision& r : archived ? d.Archived : d.Revisions)
            names << r.Name();
        return names;
    }

    // Runs the dialog on the project; act runs once the revisions are listed.
    int run(std::function<void(kestDeleteRevDialog&)> act)
    {
        kestDeleteRevDialog dialog;
        dialog.SetProjectName(kRunProject);
        return runModal(dialog, [&] {
            // Both conditions are needed: loaded alone could still be true while a run is under
            // way.
            if (!QTest::qWaitFor([&] { return dialog.IsLoaded() && !dialog.IsRunning(); }, 60000)) {
                ADD_FAILURE() << "the revisions were never loaded";
                return;
            }
            act(dialog);
        });
    }

    // Fails when the control is missing or disabled, so every press also checks that the control
    // is enabled at that point.
    static void press(kestDeleteRevDialog& dialog, int id)
    {
        auto* button = dialog.GetDlgItemAs<QAbstractButton>(id);
        ASSERT_TRUE(button) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
    // Presses OK and waits for the run to end.
    static void runBatches(kestDeleteRevDialog& dialog)
    {
        press(dialog, IDOK);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsRunning(); }, 60000));
    }
    static bool enabled(const kestDeleteRevDialog& dialog, int id)
    {
        return dialog.GetDlgItem(id)->isEnabled();
    }
    // Sets the check through the list rather than the mouse; a missing row fails the helper and
    // prints the document and revision.
    static void check(kestDeleteRevCListCtrl* list, const QString& document, const QString& revision)
    {
        const int row = listRow(list, document, revision);
        ASSERT_GE(row, 0) << document.toStdString() << " " << revision.toStdString();
        list->SetCheck(row, true);
    }
    // Clicks the check box of column 0 with the mouse, so the list's own click handling runs; for
    // a cell at x 0, a margin of 2 and a box 13 wide, the click lands at x 0 + 2 + 6 + 1 = 9.
    static void clickCheckBox(kestDeleteRevCListCtrl* list, int row)
    {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        const int size = list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        // The box sits at the cell's left, after the item margin.
        QPoint box(cell.left() + list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + size / 2 + 1,
                   cell.center().y());
        // visualRect is in viewport coordinates, so the click goes to the viewport, not to the
        // list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    }
};

TEST_F(DeleteRevDialogTest, ListsTheRevisionsAndLinksChecksWithTheSelection)
{
    // Archived "0" sits in "lost", which the next line marks missing; that is what makes row 0 of
    // the restore list red and impossible to check.
    seed("wheel.tvrprt", {{"A", 400}, {"B", 300}, {"C", 2}}, {{"0", "lost"}, {"1", "kept"}});
    m_server.State().Documents().SetMissingDirectories({"lost"});
    run([&](kestDeleteRevDialog& dialog) {
        // The dialog opens in delete mode with everything shown; the restorable filter is only
        // enabled in restore mode, and OK stays disabled while nothing is checked.
        EXPECT_EQ(dialog.GetMode(), kestDeleteRevDialog::deleteMode);
        EXPECT_TRUE(dialog.IsDlgButtonChecked(kestDeleteRevDialog::kFilterAll));
        EXPECT_TRUE(dialog.IsDlgButtonChecked(kestDeleteRevDialog::kDeleteMode));
        EXPECT_FALSE(enabled(dialog, kestDeleteRevDialog::kFilterRestorable));
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRev::kPrimaryCountEdit), "0");
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRev::kAgeEdit), "0");
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRevDialog::kStatusLine), str(487));
        EXPECT_EQ(dialog.windowTitle(), str(385) + "       " + str(481) + ": " + kRunProject);
        EXPECT_EQ(dialog.GetDlgItemText(IDOK), str(440));
        EXPECT_FALSE(enabled(dialog, IDOK));

        kestDeleteRevCListCtrl* list = dialog.GetList(kestDeleteRev::deleteList);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(listColumn(list, 1), QStringList({"A", "B", "C"}));
        EXPECT_EQ(listColumn(list, 0), QStringList(3, "wheel.tvrprt"));
        EXPECT_EQ(listColumn(list, 2), QStringList(3, kRunProject));

        // A check selects its row and enables OK; the other rows keep theirs.
        clickCheckBox(list, 0);
        ASSERT_TRUE(list->GetCheck(0));
        check(list, "wheel.tvrprt", "C");
        // Checking C through SetCheck also selects row 2, while row 0 stays selected from the
        // mouse click.
        EXPECT_TRUE(list->IsItemSelected(0) && list->IsItemSelected(2));
        EXPECT_EQ(dialog.GetCheckedCount(kestDeleteRev::deleteList), 2);
        EXPECT_TRUE(enabled(dialog, IDOK));
        // A click on a row's text selects it alone, and so checks it alone.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 1)).center());
        // The text click selected row 1 alone, which left the checks of rows 0 and 2 cleared.
        EXPECT_EQ(checkedRevisionRows(list), QStringList{"wheel.tvrprt/B"});
        EXPECT_EQ(dialog.GetCheckedCount(kestDeleteRev::deleteList), 1);
        // Clicking the box of the only checked row unchecks it, and with no check left OK is
        // disabled again.
        clickCheckBox(list, 1);
        EXPECT_TRUE(checkedRevisionRows(list).isEmpty());
        EXPECT_FALSE(enabled(dialog, IDOK));

        // The spin buttons write their position into their fields.
        dialog.GetDlgItemAs<QScrollBar>(kestDeleteRevDialog::kAgeSpin)
            ->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // One step up from 0 gives "1".
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRev::kAgeEdit), "1");

        // Restore mode keeps its own criteria; the archived revision is red
        // and cannot be checked.
        dialog.SetDlgItemText(kestDeleteRev::kPrimaryCountEdit, "4");
        press(dialog, kestDeleteRevDialog::kRestoreMode);
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRev::kAgeEdit), "32367");
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRev::kPrimaryCountEdit), "0");
        EXPECT_EQ(dialog.GetDlgItemText(IDOK), str(441));
        EXPECT_TRUE(enabled(dialog, kestDeleteRevDialog::kFilterRestorable));
        kestDeleteRevCListCtrl* restore = dialog.GetList(kestDeleteRev::restoreList);
        EXPECT_TRUE(restore->isVisible());
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(listColumn(restore, 1), QStringList({"0", "1"}));
        // Column 6 holds each archived revision's folder.
        EXPECT_EQ(listColumn(restore, 6), QStringList({"lost", "kept"}));
        EXPECT_EQ(restore->model()->index(0, 3).data(Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(255, 0, 0));
        // The row in the missing folder refuses the click, so the restore count stays 0.
        clickCheckBox(restore, 0);
        EXPECT_FALSE(restore->GetCheck(0));
        EXPECT_EQ(dialog.GetCheckedCount(kestDeleteRev::restoreList), 0);
        SaveScreenshot(&dialog, "delete_restore_revisions");
        // With the restorable filter only the row in "kept" is left.
        press(dialog, kestDeleteRevDialog::kFilterRestorable);
        EXPECT_EQ(listColumn(restore, 1), QStringList{"1"});
        press(dialog, kestDeleteRevDialog::kDeleteMode);
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRev::kPrimaryCountEdit), "4");
    });
}

TEST_F(DeleteRevDialogTest, SortsByTheClickedColumnAndSelectsByCriteria)
{
    // Five revisions in two documents, with the two "B" rows in different documents to show how
    // equal keys are ordered.
    seed("wheel.tvrprt", {{"A", 400}, {"B", 300}, {"C", 2}});
    seed("axle.tvrprt", {{"B", 100}, {"D", 1}});
    run([&](kestDeleteRevDialog& dialog) {
        kestDeleteRevCListCtrl* list = dialog.GetList(kestDeleteRev::deleteList);
        // Sorted by document first, the documents in vault order within.
        EXPECT_EQ(listColumn(list, 0), QStringList({"axle.tvrprt", "axle.tvrprt", "wheel.tvrprt",
                                                    "wheel.tvrprt", "wheel.tvrprt"}));
        QHeaderView* header = list->header();
        const auto clickHeading = [&](int col) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
        };
        // The first click on a heading sorts that column in descending order, the second one in
        // ascending order.
        clickHeading(1);
        EXPECT_EQ(listColumn(list, 1), QStringList({"D", "C", "B", "B", "A"}));
        clickHeading(1);
        EXPECT_EQ(listColumn(list, 1), QStringList({"A", "B", "B", "C", "D"}));
        // Equal names keep the order they had.
        EXPECT_EQ(listColumn(list, 0).mid(1, 2), QStringList({"wheel.tvrprt", "axle.tvrprt"}));

        // Older than 30 days, then only the selection shown: all checked.
        dialog.SetDlgItemText(kestDeleteRev::kAgeEdit, "30");
        press(dialog, kestDeleteRevDialog::kSelectByAge);
        press(dialog, kestDeleteRevDialog::kFilterSelected);
        EXPECT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(checkedRevisionRows(list).size(), 3);
        EXPECT_EQ(dialog.GetCheckedCount(kestDeleteRev::deleteList), 3);

        // Keep the last primary revision of each document.
        press(dialog, kestDeleteRevDialog::kFilterAll);
        press(dialog, kestDeleteRevDialog::kClearAll);
        EXPECT_FALSE(enabled(dialog, IDOK));
        // With a count of 1, wheel keeps C and axle keeps D, so the other three revisions are
        // checked; chosen is sorted because row order does not matter here.
        dialog.SetDlgItemText(kestDeleteRev::kPrimaryCountEdit, "1");
        press(dialog, kestDeleteRevDialog::kSelectByCount);
        QStringList chosen = checkedRevisionRows(list);
        chosen.sort();
        EXPECT_EQ(chosen, QStringList({"axle.tvrprt/B", "wheel.tvrprt/A", "wheel.tvrprt/B"}));
        press(dialog, kestDeleteRevDialog::kSelectAll);
        EXPECT_EQ(dialog.GetCheckedCount(kestDeleteRev::deleteList), 5);
    });
}

TEST_F(DeleteRevDialogTest, AgesAreWholeUtcDaysCountedFromTheServersDay)
{
    // The start of the server's day, half a day before kServerNow.
    const qint64 serverDay = 12000 * kRunDay;
    // "late" is 43201 seconds old and "today" 43200, yet they fall on different days, while
    // "tomorrow" lies ahead of the server's now.
    seedAt("wheel.tvrprt",
           {{"late", serverDay - 1}, {"today", serverDay}, {"tomorrow", serverDay + kRunDay}});
    run([&](kestDeleteRevDialog& dialog) {
        kestDeleteRevCListCtrl* list = dialog.GetList(kestDeleteRev::deleteList);
        dialog.SetDlgItemText(kestDeleteRev::kAgeEdit, "1");
        press(dialog, kestDeleteRevDialog::kSelectByAge);
        // An age of 1 picks only "late", from day 11999, even though it is only one second older
        // than "today".
        EXPECT_EQ(checkedRevisionRows(list), QStringList{"wheel.tvrprt/late"});
        press(dialog, kestDeleteRevDialog::kClearAll);
        dialog.SetDlgItemText(kestDeleteRev::kAgeEdit, "0");
        press(dialog, kestDeleteRevDialog::kSelectByAge);
        // An age of 0 adds "today" but not "tomorrow", whose age is negative.
        EXPECT_EQ(checkedRevisionRows(list), QStringList({"wheel.tvrprt/late", "wheel.tvrprt/today"}));
    });
}

TEST_F(DeleteRevDialogTest, DeletesAndRestoresTheCheckedRevisionsDocumentByDocument)
{
    seed("wheel.tvrprt", {{"A", 400}, {"B", 300}, {"C", 2}});
    seed("axle.tvrprt", {{"A", 100}, {"B", 1}});
    seed("hub.tvrprt", {{"A", 100}, {"B", 1}});
    run([&](kestDeleteRevDialog& dialog) {
        kestDeleteRevCListCtrl* list = dialog.GetList(kestDeleteRev::deleteList);
        check(list, "wheel.tvrprt", "A");
        check(list, "wheel.tvrprt", "B");
        check(list, "axle.tvrprt", "A");
        // Cleared just before the run, so requests() holds only what the run sends.
        clearRequests();
        runBatches(dialog);
        // One request per document with checked rows; hub had none.
        EXPECT_EQ(requests(), QList<int>({64, 64}));
        EXPECT_EQ(revisionsInVault("wheel.tvrprt"), QStringList{"C"});
        EXPECT_EQ(revisionsInVault("axle.tvrprt"), QStringList{"B"});
        EXPECT_EQ(revisionsInVault("hub.tvrprt").size(), 2);
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRevDialog::kStatusLine), str(487));
        EXPECT_EQ(dialog.GetDlgItemText(IDCANCEL), str(500));
        EXPECT_TRUE(enabled(dialog, kestDeleteRevDialog::kSelectAll));
        // Seven rows less the three deleted ones.
        EXPECT_EQ(list->GetItemCount(), 4);

        press(dialog, kestDeleteRevDialog::kRestoreMode);
        kestDeleteRevCListCtrl* restore = dialog.GetList(kestDeleteRev::restoreList);
        // The three deleted revisions are now listed for restore, each showing the same text in
        // column 6.
        EXPECT_EQ(listColumn(restore, 6), QStringList(3, str(502)));
        // The restore rows come in checked, so two are unchecked and wheel A is checked, leaving
        // only wheel A to restore and so one request 73.
        restore->SetCheck(listRow(restore, "wheel.tvrprt", "B"), false);
        restore->SetCheck(listRow(restore, "axle.tvrprt", "A"), false);
        check(restore, "wheel.tvrprt", "A");
        clearRequests();
        runBatches(dialog);
        EXPECT_EQ(requests(), QList<int>{73});
        EXPECT_EQ(revisionsInVault("wheel.tvrprt"), QStringList({"A", "C"}));
        // The two revisions still waiting to be restored, axle A and wheel B, are left in the
        // list.
        EXPECT_EQ(listColumn(restore, 1), QStringList({"A", "B"}));
        EXPECT_TRUE(askedTexts().isEmpty());
    });
}

TEST_F(DeleteRevDialogTest, CancelStopsTheRunAfterTheBatchUnderWay)
{
    seed("axle.tvrprt", {{"A", 100}, {"B", 1}});
    seed("wheel.tvrprt", {{"A", 100}, {"B", 1}});
    run([&](kestDeleteRevDialog& dialog) {
        kestDeleteRevCListCtrl* list = dialog.GetList(kestDeleteRev::deleteList);
        check(list, "axle.tvrprt", "A");
        check(list, "wheel.tvrprt", "A");
        // The first answer is held until the Cancel has landed, then given,
        // so the batch under way completes.
        TestVaultFault hold = TestVaultFault::hold();
        hold.connections = 1;
        m_server.SetFault(TestVaultServer::Port::Admin, hold);
        clearRequests();
        press(dialog, IDOK);
        EXPECT_TRUE(dialog.IsRunning());
        // Cancel while the first document's request waits for its answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Held() == 1; }, 60000));
        // While a run is under way the cancel button has its own text, and the list and mode
        // buttons are disabled.
        EXPECT_EQ(dialog.GetDlgItemText(IDCANCEL), str(501));
        EXPECT_FALSE(enabled(dialog, kestDeleteRevDialog::kDeleteList));
        EXPECT_FALSE(enabled(dialog, kestDeleteRevDialog::kRestoreMode));
        press(dialog, IDCANCEL);
        // Cancel during a run neither closes the dialog nor ends the run; the run ends only once
        // the held answer is given.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.IsRunning());
        m_server.ReleaseHeld();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsRunning(); }, 60000));
        // Only the first document's request was sent, so wheel keeps both revisions and only axle
        // A left the list.
        EXPECT_EQ(requests(), QList<int>{64});
        EXPECT_EQ(revisionsInVault("axle.tvrprt"), QStringList{"B"});
        EXPECT_EQ(revisionsInVault("wheel.tvrprt").size(), 2);
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRevDialog::kStatusLine), str(487));
        EXPECT_EQ(listColumn(list, 0), QStringList({"axle.tvrprt", "wheel.tvrprt", "wheel.tvrprt"}));
    });
}

TEST_F(DeleteRevDialogTest, AFailedDocumentEndsTheRunAndKeepsWhatWasDone)
{
    seed("axle.tvrprt", {{"A", 100}, {"B", 1}});
    // The vault keeps a document's last revision.
    seed("bolt.tvrprt", {{"A", 100}});
    seed("wheel.tvrprt", {{"A", 100}, {"B", 1}});
    run([&](kestDeleteRevDialog& dialog) {
        kestDeleteRevCListCtrl* list = dialog.GetList(kestDeleteRev::deleteList);
        check(list, "axle.tvrprt", "A");
        check(list, "bolt.tvrprt", "A");
        check(list, "wheel.tvrprt", "A");
        clearRequests();
        runBatches(dialog);
        // Requests went for axle and bolt only, and the failure brought up one message.
        EXPECT_EQ(requests(), QList<int>({64, 64}));
        EXPECT_EQ(askedTexts(), QStringList{str(412)});
        EXPECT_EQ(revisionsInVault("axle.tvrprt"), QStringList{"B"});
        EXPECT_EQ(revisionsInVault("wheel.tvrprt").size(), 2);
        // The progress stays; the accepted document's revision has moved.
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRevDialog::kStatusLine), FormatString(str(488), 1, 3));
        EXPECT_EQ(listRow(list, "axle.tvrprt", "A"), -1);
        EXPECT_GE(listRow(dialog.GetList(kestDeleteRev::restoreList), "axle.tvrprt", "A"), 0);
        EXPECT_EQ(dialog.GetDlgItemText(IDCANCEL), str(500));

        // The archive folder the server cannot use is named.
        asked.clear();
        // Error 851 is set for the next request 64, and the message is expected to name the
        // archive directory set in SetUp.
        m_server.State().InjectError(64, 851, 1);
        check(list, "wheel.tvrprt", "A");
        runBatches(dialog);
        EXPECT_EQ(askedTexts(), QStringList{FormatString(str(411), QStringLiteral("D:\\Archive"))});
    });
}

TEST_F(DeleteRevDialogTest, MissingArchiveFoldersAreReportedOnceAfterTheRestore)
{
    seed("axle.tvrprt", {{"B", 1}}, {{"A", "gone1"}, {"C", "ok"}});
    seed("wheel.tvrprt", {{"B", 1}}, {{"A", "gone2"}});
    run([&](kestDeleteRevDialog& dialog) {
        // Gone after the list was read: the server reports the folders.
        m_server.State().Documents().SetMissingDirectories({"gone1", "gone2"});
        press(dialog, kestDeleteRevDialog::kRestoreMode);
        press(dialog, kestDeleteRevDialog::kSelectAll);
        runBatches(dialog);
        // Both missing folders come in a single message after the run, each followed by a newline,
        // rather than one message per document.
        EXPECT_EQ(askedTexts(), QStringList{str(349) + "gone1\ngone2\n"});
        QStringList axle = revisionsInVault("axle.tvrprt");
        axle.sort();
        // axle's C from "ok" was restored next to B, while A in "gone1" stayed archived.
        EXPECT_EQ(axle, QStringList({"B", "C"}));
        EXPECT_EQ(revisionsInVault("axle.tvrprt", true), QStringList{"A"});
    });
}

// A project whose revisions could not be read must not look like one
// without revisions.
TEST_F(DeleteRevDialogTest, AFailedRevisionReadIsShownAndLeavesTheListsEmpty)
{
    seed("axle.tvrprt", {{"A", 100}, {"B", 1}});
    // Error 22 is set for request 1062 before the dialog opens, so the read of the revisions
    // fails.
    m_server.State().InjectError(1062, 22, 1);
    run([&](kestDeleteRevDialog& dialog) {
        EXPECT_EQ(dialog.GetList(kestDeleteRev::deleteList)->GetItemCount(), 0);
        EXPECT_EQ(dialog.GetDlgItemText(kestDeleteRevDialog::kStatusLine), str(9254));
        // The error reaches the user once as a message, and the status line shows its own text,
        // not the idle one.
        EXPECT_EQ(askedTexts(), QStringList{serverError(22, str(9253))});
    });
}
