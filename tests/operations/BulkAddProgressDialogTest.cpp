/*
 * Tests the bulk-add progress dialog with a fixture that sets a fixed clock, creates the dialog
 * and shows it before each test. Tests drive it through StartAdd, SetFilesToConsider, FileAdded,
 * FileConsidered, the skip family and FinishAdd. They then read labels, the progress bar and the
 * log list by control id. A recording owner counts CancelAdd calls, so Cancel and Escape can be
 * told apart from Close. Each StartAdd begins a fresh run, and after a cancel the dialog must be
 * created again before it can be reused.
 */
#include "app/AppFixture.h"
#include "app/Screenshot.h"
#include "app/controls/kestListBox.h"
#include "operations/kestBulkAddProgressDialog.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace {

// Counts how often the dialog asks its owner to cancel; Close must leave the count at zero, while
// Cancel and Escape each add one.
class RecordingOwner : public kestBulkAddOwner
{
public:
    void CancelAdd() override { ++cancels; }
    int cancels = 0;
};

class BulkAddProgressDialogTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A fixed local start makes the start-time label predictable; the clock lambda reads m_now
        // on each call, so a test moves time by assigning m_now.
        m_start = QDateTime(QDate(2026, 3, 4), QTime(14, 7, 9)).toSecsSinceEpoch();
        m_now = m_start;
        dialog.SetClock([this] { return m_now; });
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(SW_SHOW);
    }

    QString label(int id) const
    {
        auto* text = dialog.GetDlgItemAs<QLabel>(id);
        return text ? text->text() : QStringLiteral("<none>");
    }
    QProgressBar* bar() const
    {
        return dialog.GetDlgItemAs<QProgressBar>(kestBulkAddProgressDialog::kProgressBar);
    }
    kestListBox* log() const { return dialog.GetDlgItemAs<kestListBox>(kestBulkAddProgressDialog::kLogList); }
    void click(int id) { QTest::mouseClick(dialog.GetDlgItemAs<QAbstractButton>(id), Qt::LeftButton); }

    qint64 m_start = 0;
    qint64 m_now = 0;
    RecordingOwner owner;
    kestBulkAddProgressDialog dialog;
};

TEST(BulkAddProgress, EachSkipReasonHasItsText)
{
    // Reasons 1 to 22 each map to their own string id; 0, 23 and -1 are out of range and all fall
    // back to 474.
    const QList<QPair<int, unsigned int>> cases = {{1, 475},   {2, 476},   {3, 478},   {4, 477},   {5, 479},
                                                   {6, 480},   {7, 509},   {8, 514},   {9, 512},   {10, 513},
                                                   {11, 517},  {12, 515},  {13, 516},  {14, 519},  {15, 522},
                                                   {16, 618},  {17, 663},  {18, 9740}, {19, 9880}, {20, 9950},
                                                   {21, 9951}, {22, 9952}, {0, 474},   {23, 474},  {-1, 474}};
    for (const auto& [reason, id] : cases)
        EXPECT_EQ(SkipReasonStringId(reason), id) << reason;
}

TEST_F(BulkAddProgressDialogTest, AnAddIsCountedAndFinishesWithAFullBar)
{
    dialog.StartAdd(&owner, QStringLiteral("/data/pumps"), true);
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_EQ(label(kestBulkAddProgressDialog::kTitleText), QStringLiteral("Adding the folder /data/pumps"));
    EXPECT_EQ(label(kestBulkAddProgressDialog::kStartTimeText), QStringLiteral("Started at 14:07:09"));
    EXPECT_EQ(bar()->value(), 0);
    dialog.SetFilesToConsider(80);

    // Each file is both added and considered, so after 73 rounds the added label and the bar both
    // stand at 73.
    for (int i = 0; i < 73; ++i) {
        dialog.FileAdded();
        dialog.FileConsidered();
    }
    // The clock moves 25 h 1 min 2 s ahead; the elapsed text counts hours past 24 as 25:01:02
    // rather than rolling over into days.
    m_now = m_start + 25 * 3600 + 62;
    // Reason 99 is out of range, so the log line ends in the fallback text 474; the skip leaves
    // the added count at 73, and only the FileConsidered after it moves the bar to 74.
    dialog.SkipFile(QStringLiteral("/data/pumps/odd.bin"), 99);
    dialog.FileConsidered();
    EXPECT_EQ(label(kestBulkAddProgressDialog::kAddedText), QStringLiteral("73"));
    EXPECT_EQ(bar()->maximum(), 80);
    EXPECT_EQ(bar()->value(), 74);
    EXPECT_EQ(label(kestBulkAddProgressDialog::kElapsedText), QStringLiteral("Time elapsed: 25:01:02"));
    EXPECT_EQ(log()->GetText(0),
              QStringLiteral("/data/pumps/odd.bin : ") + CKestServerAdminApp::LoadString(474));
    SaveScreenshot(&dialog, QStringLiteral("BulkAddProgressDialog"));

    // Close stays disabled while the add runs. FinishAdd enables it and sets the bar's end to the
    // 74 files considered rather than the 80 announced, so the bar finishes full.
    EXPECT_FALSE(dialog.GetDlgItem(kestBulkAddProgressDialog::kCloseButton)->isEnabled());
    dialog.FinishAdd();
    EXPECT_EQ(label(kestBulkAddProgressDialog::kTitleText), CKestServerAdminApp::LoadString(448));
    EXPECT_EQ(bar()->maximum(), 74);
    EXPECT_EQ(bar()->value(), 74);
    EXPECT_TRUE(dialog.GetDlgItem(kestBulkAddProgressDialog::kCloseButton)->isEnabled());

    click(kestBulkAddProgressDialog::kCloseButton);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_FALSE(dialog.isVisible());
    // Closing a finished add does not ask the owner to cancel.
    EXPECT_EQ(owner.cancels, 0);
}

// The bar stands at the files looked at out of all there are to look at:
// files added or passed over move it alike, references added beside them
// and folders passed over do not. At 371 of 2,000 files it stood at 82%
// while its end ran ahead of the files added.
TEST_F(BulkAddProgressDialogTest, TheBarFollowsTheFilesLookedAt)
{
    dialog.StartAdd(&owner, QStringLiteral("/data"), true);
    dialog.SetFilesToConsider(2000);
    // Each step runs its action and gives the bar value expected after it; the end must stay at
    // the announced 2000 throughout.
    const struct
    {
        const char* name;
        std::function<void()> act;
        int value;
    } steps[] = {
        {"a file added", [this] { dialog.FileAdded(); dialog.FileConsidered(); }, 1},
        {"a reference added beside it", [this] { dialog.FileAdded(); }, 1},
        {"a file passed over", [this] { dialog.SkipFileFiltered(QStringLiteral("/data/a.bin")); dialog.FileConsidered(); }, 2},
        {"a folder passed over", [this] { dialog.SkipHiddenFolder(QStringLiteral("/data")); }, 2},
        {"369 more",
         [this] {
             for (int i = 0; i < 369; ++i)
                 dialog.FileConsidered();
         },
         371},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(bar()->maximum(), 2000) << step.name;
        EXPECT_EQ(bar()->value(), step.value) << step.name;
    }
    // 371 of 2000 is 18.55%, which rounds to 19.
    EXPECT_EQ(qRound(100.0 * bar()->value() / bar()->maximum()), 19);
    // Files that came after the count move the end along.
    dialog.SetFilesToConsider(3);
    // The new total of 3 is below the 371 files already considered, so the end is raised to the
    // value and never drops beneath it.
    EXPECT_EQ(bar()->maximum(), 371);
    EXPECT_EQ(bar()->value(), 371);
}

// The bar's end is kept whole: past 32,767 files it must not wrap.
TEST_F(BulkAddProgressDialogTest, ALargeAddKeepsTheBarsEndWhole)
{
    dialog.StartAdd(&owner, QStringLiteral("/data"), true);
    dialog.SetFilesToConsider(40000);
    // The value, 32,700, stays under 32,767, but the end of 40,000 is above it, so the bar's
    // maximum must be held as a full int.
    for (int i = 0; i < 32700; ++i)
        dialog.FileConsidered();
    EXPECT_EQ(bar()->maximum(), 40000);
    EXPECT_EQ(bar()->value(), 32700);
    dialog.FinishAdd();
    // FinishAdd sets the end to the files considered, so the bar again ends full at 32,700.
    EXPECT_EQ(bar()->maximum(), 32700);
    EXPECT_EQ(bar()->value(), 32700);
}

// Each member of the skip family raises its own group's text only and logs
// the path with its reason.
TEST_F(BulkAddProgressDialogTest, EachSkipRaisesItsGroupAndLogsItsReason)
{
    using Skip = void (kestBulkAddProgressDialog::*)(const QString&);
    // Each case pairs a skip member with the one label group it must raise and the string id of
    // the reason its log line carries.
    struct Case
    {
        const char* name;
        Skip skip;
        int group;
        unsigned int reasonText;
    } const cases[] = {
        {"reason 7", &kestBulkAddProgressDialog::SkipFileReason7,
         kestBulkAddProgressDialog::kSkippedFilesText, 509},
        {"filtered", &kestBulkAddProgressDialog::SkipFileFiltered,
         kestBulkAddProgressDialog::kSkippedFilesText, 618},
        {"hidden file", &kestBulkAddProgressDialog::SkipHiddenFile,
         kestBulkAddProgressDialog::kSkippedByAttributeText, 513},
        {"read-only file", &kestBulkAddProgressDialog::SkipReadOnlyFile,
         kestBulkAddProgressDialog::kSkippedByAttributeText, 514},
        {"system file", &kestBulkAddProgressDialog::SkipSystemFile,
         kestBulkAddProgressDialog::kSkippedByAttributeText, 512},
        {"hidden folder", &kestBulkAddProgressDialog::SkipHiddenFolder,
         kestBulkAddProgressDialog::kSkippedFoldersText, 516},
        {"read-only folder", &kestBulkAddProgressDialog::SkipReadOnlyFolder,
         kestBulkAddProgressDialog::kSkippedFoldersText, 517},
        {"system folder", &kestBulkAddProgressDialog::SkipSystemFolder,
         kestBulkAddProgressDialog::kSkippedFoldersText, 515},
    };
    const int groups[] = {kestBulkAddProgressDialog::kAddedText, kestBulkAddProgressDialog::kSkippedFilesText,
                          kestBulkAddProgressDialog::kSkippedByAttributeText,
                          kestBulkAddProgressDialog::kSkippedFoldersText};
    for (const Case& c : cases) {
        // StartAdd clears the counts and the log, so each case sees only its own two skips.
        dialog.StartAdd(&owner, QStringLiteral("/data"), true);
        (dialog.*c.skip)(QStringLiteral("/data/item"));
        (dialog.*c.skip)(QStringLiteral("/data/item2"));
        for (int group : groups)
            EXPECT_EQ(label(group), group == c.group ? QStringLiteral("2") : QStringLiteral("0")) << c.name;
        ASSERT_EQ(log()->GetCount(), 2) << c.name;
        EXPECT_EQ(log()->GetText(0),
                  QStringLiteral("/data/item : ") + CKestServerAdminApp::LoadString(c.reasonText))
            << c.name;
        // Skips on their own never move the bar; only FileConsidered does.
        EXPECT_EQ(bar()->value(), 0) << c.name;
    }
    // The three kinds of one group add up.
    dialog.StartAdd(&owner, QStringLiteral("/data"), true);
    dialog.SkipFileReason7(QStringLiteral("/a"));
    // A plain skip with reason 2 counts in the same group as reason 7 and filtered skips, giving
    // 3.
    dialog.SkipFile(QStringLiteral("/b"), 2);
    dialog.SkipFileFiltered(QStringLiteral("/c"));
    EXPECT_EQ(label(kestBulkAddProgressDialog::kSkippedFilesText), QStringLiteral("3"));
}

TEST_F(BulkAddProgressDialogTest, CancelStopsTheAddAndTheNextAddStartsAfresh)
{
    // With false as the last argument the title names a file instead of a folder.
    dialog.StartAdd(&owner, QStringLiteral("/data/one.tvrprt"), false);
    EXPECT_EQ(label(kestBulkAddProgressDialog::kTitleText),
              QStringLiteral("Adding the file /data/one.tvrprt"));
    dialog.FileAdded();
    dialog.SkipHiddenFile(QStringLiteral("/data/.x"));
    // Cancel calls CancelAdd once and closes the dialog, even though a file was added and another
    // was skipped.
    click(kestBulkAddProgressDialog::kCancelButton);
    EXPECT_EQ(owner.cancels, 1);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_FALSE(dialog.isVisible());

    // The next Add opens the window again with nothing of the last one.
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dialog.IsOpen());
    dialog.StartAdd(&owner, QStringLiteral("/data"), true);
    // StartAdd starts from zero counts and an empty log, with nothing kept from the cancelled run.
    EXPECT_EQ(dialog.AddedCount(), 0);
    EXPECT_EQ(dialog.SkippedByAttributeCount(), 0);
    EXPECT_EQ(log()->GetCount(), 0);
    EXPECT_EQ(label(kestBulkAddProgressDialog::kSkippedByAttributeText), QStringLiteral("0"));

    // Escape is Cancel too.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape counts as a second cancel and closes the dialog as well.
    EXPECT_EQ(owner.cancels, 2);
    EXPECT_FALSE(dialog.IsOpen());
}

} // namespace
