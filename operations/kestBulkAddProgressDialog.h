#pragma once
// The log window of the bulk load's Add: how many files were added, how many
// files and folders were passed over and why, when the Add started and how
// long it has run, and a bar of the files looked at so far against all the
// Add has to look at. The bulk load dialog keeps one for its whole life and
// opens its window at the start of an Add when it is not open; Cancel stops
// the Add. The window always shows the latest Add.

#include "app/controls/CResizingDialog.h"
#include "operations/kestLocalTime.h"

#include <QString>

class kestListBox;
class QProgressBar;

// What the log window needs of the Add that feeds it: a way to stop it.
class kestBulkAddOwner
{
public:
    virtual ~kestBulkAddOwner() = default;
    // Sets the Add's cancel flag; the Add stops at its next step.
    virtual void CancelAdd() = 0;
};

// Why the Add passed over a file or folder.
enum kestSkipReason : int
{
    SkipFileNotFound = 1,
    SkipOwnedByOtherUser = 2,
    SkipCreationTimeDiffers = 3,
    SkipReadOnlyFileReason = 8,
    SkipSystemFileReason = 9,
    SkipHiddenFileReason = 10,
    SkipReadOnlyFolderReason = 11,
    SkipSystemFolderReason = 12,
    SkipHiddenFolderReason = 13,
    SkipNoAccess = 15,
    SkipFilteredOut = 16,
    // A name in the file's path holds a backslash: it has no server form.
    SkipBackslashName = 18,
    // A named pipe, a device or a socket: there, but nothing to read and send.
    SkipNotRegularFile = 19,
    // A symbolic link whose target is gone, or whose chain of links comes
    // back round to itself: nothing at its end to read and send.
    SkipDanglingLink = 20,
    SkipLinkLoop = 21,
    // A name that is no UTF-8 text: the program cannot name the file.
    SkipUnheldName = 22,
};

// The resource string of a skip reason; codes outside 1 to 22 have the text
// of a refusal without a reason of its own.
unsigned int SkipReasonStringId(int reason);
QString SkipReasonText(int reason);

class kestBulkAddProgressDialog : public CResizingDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 159;
    // F1 during a bulk load opens the bulk load's own page (702 is the
    // Add Group window's).
    static constexpr int kHelpId = 139;
    // Controls.
    static constexpr int kLogList = 1217;
    static constexpr int kTitleText = 1338;
    static constexpr int kProgressBar = 1339;
    static constexpr int kAddedText = 1344;
    static constexpr int kSkippedByAttributeText = 1346;
    static constexpr int kSkippedFoldersText = 1349;
    static constexpr int kSkippedFilesText = 1350;
    static constexpr int kStartTimeText = 1354;
    static constexpr int kElapsedText = 1356;
    static constexpr int kCloseButton = 1359;
    static constexpr int kCancelButton = 1360;

    explicit kestBulkAddProgressDialog(QWidget* parent = nullptr);
    ~kestBulkAddProgressDialog() override;

    // --- what the Add reports
    // A fresh log for the Add of a folder or a single file.
    void StartAdd(kestBulkAddOwner* owner, const QString& path, bool isFolder);
    // How many files the Add has to look at; the bar's end.
    void SetFilesToConsider(int files);
    // One more of them was looked at, whether it was added or passed over.
    void FileConsidered();
    void FileAdded();
    void SkipFile(const QString& path, int reason);
    void SkipFileReason7(const QString& path);
    void SkipFileFiltered(const QString& path);
    void SkipHiddenFile(const QString& path);
    void SkipReadOnlyFile(const QString& path);
    void SkipSystemFile(const QString& path);
    void SkipHiddenFolder(const QString& path);
    void SkipReadOnlyFolder(const QString& path);
    void SkipSystemFolder(const QString& path);
    // A binary DWG drawing was added without its references and title
    // block, which cannot be read from it here.
    void NoteUnreadableDrawing(const QString& path);
    // A DXF drawing the reader refused, for the reason given, was added
    // without its references and title block.
    void NoteRefusedDrawing(const QString& path, const QString& reason);
    // A line of the Add's own in the log: what it waits for, or how it ended.
    void AddNote(const QString& line);
    // The bar ends full and Close takes the focus.
    void FinishAdd();
    // The Add was stopped before its end: the title and the log say what it
    // did and left, the bar stays where it stopped, and Close takes the focus.
    void StopAdd(const QString& account);
    bool IsOpen() const { return m_bOpen; }

    // What "now" is; the system clock unless a test sets another.
    void SetClock(kestClock clock) { m_clock = std::move(clock); }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnHelpInfo() override;

    // The counters, for the Add's owner and its tests.
    int AddedCount() const { return m_nAdded; }
    int SkippedFilesCount() const { return m_nSkippedReason7 + m_nSkippedAnyReason + m_nSkippedFiltered; }
    int SkippedByAttributeCount() const { return m_nHiddenFiles + m_nReadOnlyFiles + m_nSystemFiles; }
    int SkippedFoldersCount() const { return m_nHiddenFolders + m_nReadOnlyFolders + m_nSystemFolders; }

private:
    void clearCounters();
    void skip(int& counter, int reason, const QString& path);
    void showGroups();
    void showElapsed();
    void showProgress();
    void setTitle(const QString& title);
    void enableClose();
    kestListBox* logList() const;
    QProgressBar* progressBar() const;

    kestBulkAddOwner* m_pOwner = nullptr;
    int m_nAdded = 0;
    int m_nSkippedReason7 = 0;
    int m_nSkippedAnyReason = 0;
    int m_nHiddenFiles = 0;
    int m_nReadOnlyFiles = 0;
    int m_nSystemFiles = 0;
    int m_nHiddenFolders = 0;
    int m_nReadOnlyFolders = 0;
    int m_nSystemFolders = 0;
    int m_nSkippedFiltered = 0;
    int m_nFilesToConsider = 0;
    int m_nFilesConsidered = 0;
    bool m_bOpen = false;
    qint64 m_nStartTime = 0;
    QString m_strStartTime;
    kestClock m_clock;
};
