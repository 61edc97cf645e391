/*
 * Runs the log window of a bulk Add. The Add calls StartAdd, then reports each file looked at,
 * added or passed over, and ends with FinishAdd or StopAdd. Every skip raises one of nine
 * counters, writes a line of path and reason to the log, and refreshes the group figures and the
 * elapsed time. The progress bar's end follows the larger of the files to consider and the files
 * considered. Cancel asks the owner given to StartAdd to stop before the window goes.
 */
#include "operations/kestBulkAddProgressDialog.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestListBox.h"
#include "platform/ui/ElidedLabel.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <iterator>

// Named, so the helpers stay apart from those of the sources compiled beside this one.
namespace bulkaddlog {

// Texts of the window.
constexpr unsigned int kAddingFile = 443;
constexpr unsigned int kAddingFolder = 444;
constexpr unsigned int kStartedAt = 445;
constexpr unsigned int kElapsed = 446;
constexpr unsigned int kFinished = 448;
// Given for any reason code the table below does not cover.
constexpr unsigned int kNoReason = 474;
constexpr unsigned int kUnreadableDrawing = 9335;
constexpr unsigned int kRefusedDrawing = 9349;

// The texts of reasons 1 to 22, in code order.
constexpr unsigned int kReasonStrings[] = {475, 476, 478, 477, 479, 480, 509,  514,  512,  513,  517,
                                           515, 516, 519, 522, 618, 663, 9740, 9880, 9950, 9951, 9952};

} // namespace bulkaddlog

// Code n takes the table's entry n-1. The table follows the codes, not the ids, so reason 3 gives
// 478 and reason 4 gives 477. Zero, negative codes and 23 upward give kNoReason.
unsigned int SkipReasonStringId(int reason)
{
    // The upper bound comes from the table itself: 22 now. An id appended to the table makes code
    // 23 valid with no other change.
    constexpr int count = int(std::size(bulkaddlog::kReasonStrings));
    return reason >= 1 && reason <= count ? bulkaddlog::kReasonStrings[reason - 1] : bulkaddlog::kNoReason;
}

QString SkipReasonText(int reason)
{
    return CKestServerAdminApp::LoadString(SkipReasonStringId(reason));
}

kestBulkAddProgressDialog::kestBulkAddProgressDialog(QWidget* parent) : CResizingDialog(kTemplateId, parent)
{
    // The bar widens with the window and the log grows both ways. The two buttons keep to the
    // lower right corner.
    SetControlAnchor(kProgressBar, ANCHOR_SIZE_X);
    SetControlAnchor(kLogList, ANCHOR_SIZE_X | ANCHOR_SIZE_Y);
    SetControlAnchor(kCloseButton, ANCHOR_MOVE_X | ANCHOR_MOVE_Y);
    SetControlAnchor(kCancelButton, ANCHOR_MOVE_X | ANCHOR_MOVE_Y);
    OnCommand(kCloseButton, [this] { OnOK(); });
    OnCommand(kCancelButton, [this] { OnCancel(); });
    // This makes the template's list control a kestListBox, the type logList asks for.
    RegisterTemplateWidgetClass(QStringLiteral("kestListBox"),
                                [](QWidget* parentWidget) { return new kestListBox(parentWidget); });
}

kestBulkAddProgressDialog::~kestBulkAddProgressDialog() = default;

kestListBox* kestBulkAddProgressDialog::logList() const
{
    // Every caller tests for null, and a report then simply leaves the log alone.
    return GetDlgItemAs<kestListBox>(kLogList);
}

QProgressBar* kestBulkAddProgressDialog::progressBar() const
{
    return GetDlgItemAs<QProgressBar>(kProgressBar);
}

// Both a new window and a new Add start from zero. The bar's two counts are among these, so
// showProgress afterwards shows an empty bar.
void kestBulkAddProgressDialog::clearCounters()
{
    m_nAdded = 0;
    m_nSkippedReason7 = 0;
    m_nSkippedAnyReason = 0;
    m_nHiddenFiles = 0;
    m_nReadOnlyFiles = 0;
    m_nSystemFiles = 0;
    m_nHiddenFolders = 0;
    m_nReadOnlyFolders = 0;
    m_nSystemFolders = 0;
    m_nSkippedFiltered = 0;
    m_nFilesToConsider = 0;
    m_nFilesConsidered = 0;
}

bool kestBulkAddProgressDialog::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    // There is no owner until StartAdd gives one, so Cancel on a window not yet fed stops nothing.
    m_pOwner = nullptr;
    clearCounters();
    // Cleared again only by Close or Cancel, and each of these also destroys the window.
    m_bOpen = true;
    return true;
}

void kestBulkAddProgressDialog::showProgress()
{
    QProgressBar* bar = progressBar();
    if (!bar)
        return;
    // The whole count is kept: a large Add must not wrap the bar's end. A
    // file that came after the count moves the end along rather than
    // overrun it. An empty range would make the bar a busy indicator; with
    // nothing to look at it stays empty instead.
    bar->setRange(0, std::max({m_nFilesToConsider, m_nFilesConsidered, 1}));
    // With 10 files to consider and 12 considered, the range is 0 to 12 and the bar reads full.
    // With 0 and 0, the range is 0 to 1 at value 0.
    bar->setValue(m_nFilesConsidered);
}

void kestBulkAddProgressDialog::showElapsed()
{
    // Counts seconds since StartAdd by the same clock. It is refreshed only when a file is added
    // or skipped, or the Add stops, not on a timer.
    SetDlgItemText(kElapsedText, DurationText(CKestServerAdminApp::LoadString(bulkaddlog::kElapsed),
                                              CurrentTimeSeconds(m_clock) - m_nStartTime));
}

void kestBulkAddProgressDialog::showGroups()
{
    // Each group figure is a sum of counters. For example, 2 hidden, 1 read-only and 0 system
    // files show 3 as skipped by attribute.
    SetDlgItemText(kAddedText, QString::number(m_nAdded));
    SetDlgItemText(kSkippedFilesText, QString::number(SkippedFilesCount()));
    SetDlgItemText(kSkippedByAttributeText, QString::number(SkippedByAttributeCount()));
    SetDlgItemText(kSkippedFoldersText, QString::number(SkippedFoldersCount()));
}

void kestBulkAddProgressDialog::StartAdd(kestBulkAddOwner* owner, const QString& path, bool isFolder)
{
    // The log and counters are emptied first, so the window holds only this Add.
    if (kestListBox* list = logList())
        list->ResetContent();
    m_pOwner = owner;
    clearCounters();
    setTitle(CKestServerAdminApp::LoadString(isFolder ? bulkaddlog::kAddingFolder : bulkaddlog::kAddingFile)
                 .arg(path));
    showGroups();
    // Taken after the groups show zero; every later elapsed time counts from it.
    m_nStartTime = CurrentTimeSeconds(m_clock);
    const kestLocalTime start = LocalTimeParts(m_nStartTime);
    // The hour, minute and second of the start, each passed through TwoDigits, fill the loaded
    // text's three places.
    m_strStartTime = CKestServerAdminApp::LoadString(bulkaddlog::kStartedAt)
                         .arg(TwoDigits(start.hour), TwoDigits(start.minute), TwoDigits(start.second));
    SetDlgItemText(kStartTimeText, m_strStartTime);
    // The elapsed text stays blank until the first file is added or passed over.
    SetDlgItemText(kElapsedText, QString());
    showProgress();
}

void kestBulkAddProgressDialog::SetFilesToConsider(int files)
{
    // Any count is taken. One below the files already considered is outgrown by showProgress.
    m_nFilesToConsider = files;
    showProgress();
}

void kestBulkAddProgressDialog::FileConsidered()
{
    // Only the bar moves; the elapsed time keeps its last value.
    ++m_nFilesConsidered;
    showProgress();
}

void kestBulkAddProgressDialog::FileAdded()
{
    ++m_nAdded;
    // Only the added figure is rewritten, not all four groups.
    SetDlgItemText(kAddedText, QString::number(m_nAdded));
    showElapsed();
}

// The counter is one of the members summed by the group getters, so showGroups shows it at once.
// The log line is the path, " : ", then the reason's text.
void kestBulkAddProgressDialog::skip(int& counter, int reason, const QString& path)
{
    ++counter;
    showGroups();
    if (kestListBox* list = logList())
        list->AddString(path + QStringLiteral(" : ") + SkipReasonText(reason));
    showElapsed();
}

void kestBulkAddProgressDialog::NoteUnreadableDrawing(const QString& path)
{
    // The path fills the loaded text's first place; nothing is counted.
    AddNote(CKestServerAdminApp::LoadString(bulkaddlog::kUnreadableDrawing).arg(path));
}

void kestBulkAddProgressDialog::NoteRefusedDrawing(const QString& path, const QString& reason)
{
    AddNote(CKestServerAdminApp::LoadString(bulkaddlog::kRefusedDrawing).arg(path, reason));
}

// No counter changes and the elapsed time is not refreshed.
void kestBulkAddProgressDialog::AddNote(const QString& line)
{
    if (kestListBox* list = logList())
        list->AddString(line);
}

void kestBulkAddProgressDialog::SkipFile(const QString& path, int reason)
{
    // The reason is logged as given but counted with files skipped for any reason.
    // SkippedFilesCount adds these to the reason-7 and filtered ones.
    skip(m_nSkippedAnyReason, reason, path);
}

void kestBulkAddProgressDialog::SkipFileReason7(const QString& path)
{
    // Reason 7 has a counter of its own but falls into the same skipped-files figure.
    skip(m_nSkippedReason7, 7, path);
}

void kestBulkAddProgressDialog::SkipFileFiltered(const QString& path)
{
    skip(m_nSkippedFiltered, SkipFilteredOut, path);
}

// Attribute skips of files go to the by-attribute figure, and those of folders to the folders
// figure. Each one logs its own reason code.
void kestBulkAddProgressDialog::SkipHiddenFile(const QString& path)
{
    skip(m_nHiddenFiles, SkipHiddenFileReason, path);
}

void kestBulkAddProgressDialog::SkipReadOnlyFile(const QString& path)
{
    skip(m_nReadOnlyFiles, SkipReadOnlyFileReason, path);
}

void kestBulkAddProgressDialog::SkipSystemFile(const QString& path)
{
    skip(m_nSystemFiles, SkipSystemFileReason, path);
}

void kestBulkAddProgressDialog::SkipHiddenFolder(const QString& path)
{
    skip(m_nHiddenFolders, SkipHiddenFolderReason, path);
}

void kestBulkAddProgressDialog::SkipReadOnlyFolder(const QString& path)
{
    skip(m_nReadOnlyFolders, SkipReadOnlyFolderReason, path);
}

void kestBulkAddProgressDialog::SkipSystemFolder(const QString& path)
{
    skip(m_nSystemFolders, SkipSystemFolderReason, path);
}

// A deep folder's path or the account of a stopped Add may be longer than
// the window: the title shows what fits and holds the whole as its tooltip.
void kestBulkAddProgressDialog::setTitle(const QString& title)
{
    SetElidedText(GetDlgItemAs<QLabel>(kTitleText), title);
}

void kestBulkAddProgressDialog::enableClose()
{
    // Nothing happens if the template has no Close control.
    if (QWidget* close = GetDlgItem(kCloseButton)) {
        close->setEnabled(true);
        close->setFocus();
    }
}

void kestBulkAddProgressDialog::FinishAdd()
{
    setTitle(CKestServerAdminApp::LoadString(bulkaddlog::kFinished));
    // The end drops to the files actually considered, so an overshooting count leaves no gap. The
    // value is then set to the maximum, which is at least 1, so the bar reads full even when
    // nothing was looked at.
    m_nFilesToConsider = m_nFilesConsidered;
    showProgress();
    if (QProgressBar* bar = progressBar())
        bar->setValue(bar->maximum());
    enableClose();
}

void kestBulkAddProgressDialog::StopAdd(const QString& account)
{
    // The account is both the title and the last log line. The counters and the bar stay as they
    // stood.
    setTitle(account);
    AddNote(account);
    showElapsed();
    enableClose();
}

void kestBulkAddProgressDialog::OnOK()
{
    // Only marks the window closed and destroys it; the Add is not told.
    m_bOpen = false;
    DestroyWindow();
}

void kestBulkAddProgressDialog::OnCancel()
{
    // The owner is asked to stop before the window goes. If no Add has started since the window
    // opened, there is no owner to tell.
    if (m_pOwner)
        m_pOwner->CancelAdd();
    m_bOpen = false;
    DestroyWindow();
}

bool kestBulkAddProgressDialog::OnHelpInfo()
{
    // Help opens only when the application object exists. True is returned in every case, so the
    // request counts as handled.
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(kHelpId, 1, false);
    return true;
}
