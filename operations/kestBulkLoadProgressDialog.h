#pragma once
// The two windows around a bulk check-in run. The progress window stays
// beside the bulk load while the run goes through the rows: how many
// documents went in, failed and remain, which document is in hand and in
// which project, where the report goes, when the run started and how long it
// has taken. The run announces each document before it starts on it, so the
// counts lag one document behind. Cancel lets the document in hand finish
// and stops the run before its next one; the window says so at once and its
// button then stops the run there and then. The window stays until the run
// has written its account, which may first ask the vault what became of the
// document given up: it says so, and its button then gives that question
// up. The finished window comes after the run with its summary and opens
// the report.

#include "operations/kestLocalTime.h"
#include "platform/ui/CDialog.h"

#include <QPointer>
#include <QStringList>
#include <QString>

class QDialog;
class QProgressBar;

// What the progress window needs of the run that feeds it: a way to stop it.
class kestBulkLoadRunOwner
{
public:
    virtual ~kestBulkLoadRunOwner() = default;
    // Sets the run's cancel flag; the document in hand finishes and the run
    // stops before its next one. While the run asks the vault what became of
    // a document, it gives up that question.
    virtual void CancelRun() = 0;
    // Gives up the document in hand as well, at once. Said again, it gives
    // up the question to the vault of what became of that document too.
    virtual void StopRunNow() = 0;
};

class kestBulkLoadProgressDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 158;
    // F1 during a bulk load opens the bulk load's own page (702 is the
    // Add Group window's).
    static constexpr int kHelpId = 139;
    // Controls.
    static constexpr int kTitleText = 1338;
    static constexpr int kProgressBar = 1339;
    static constexpr int kDocumentText = 1340;
    static constexpr int kTotalText = 1342;
    static constexpr int kCheckedInText = 1344;
    static constexpr int kFailedText = 1345;
    static constexpr int kRemainingText = 1346;
    static constexpr int kProjectText = 1349;
    static constexpr int kReportPathText = 1351;
    static constexpr int kStartTimeText = 1354;
    static constexpr int kElapsedText = 1356;
    static constexpr int kCancelButton = 1360;
    // What the run wants the user to know while it waits: that it stops
    // after the document in hand, that the vault has gone silent.
    static constexpr int kNoticeText = 1361;

    explicit kestBulkLoadProgressDialog(QWidget* parent = nullptr);
    ~kestBulkLoadProgressDialog() override;

    void StartRun(kestBulkLoadRunOwner* owner, const QString& project, const QString& reportPath, int total,
                  const QString& name);
    // The previous document's result; the next document with its project.
    void DocumentSucceeded(const QString& name, const QString& project);
    void DocumentFailed(const QString& name, const QString& project);
    void FinishRun();
    // The run waits for a server that went away: the document line says so.
    void ShowWaiting(const QString& text);
    // The time since the start, again: a wait for the server between two
    // documents shows that the run is alive.
    void ShowElapsed();
    // How long the vault has not answered; 0 once it answers again.
    void ShowSilence(int seconds);
    // The run asks the vault what became of the named document before it
    // writes its account; an empty name: it has its answer, or gave up.
    void ShowAsking(const QString& name);
    // After the first Cancel: the button stops the run at once.
    bool IsStopping() const { return m_stop != Running; }
    // After Stop Now: the window waits for the run's account, its button
    // giving up what the run still waits for.
    bool IsStoppedNow() const { return m_stop == StoppedNow || m_stop == NotWaiting; }

    // What "now" is; the system clock unless a test sets another.
    void SetClock(kestClock clock) { m_clock = std::move(clock); }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnHelpInfo() override;

    int CheckedInCount() const { return m_nCheckedIn; }
    int FailedCount() const { return m_nFailed; }
    int RemainingCount() const { return m_nRemaining; }

private:
    void documentDone(int& counter, int counterText, const QString& name, const QString& project);
    void showDocument(const QString& name);
    void showCounts();
    void showNotice();
    QProgressBar* progressBar() const;

    kestBulkLoadRunOwner* m_pOwner = nullptr;
    int m_nTotal = 0;
    int m_nCheckedIn = 0;
    int m_nFailed = 0;
    int m_nRemaining = 0;
    QString m_strProject;
    QString m_strReportPath;
    qint64 m_nStartTime = 0;
    QString m_strStartTime;
    kestClock m_clock;
    // The document in hand.
    QString m_strDocument;
    // How far the user has stopped the run with the button.
    enum Stop
    {
        Running,
        Stopping,
        StoppedNow,
        NotWaiting
    };
    Stop m_stop = Running;
    // The document the run asks the vault about, while it does.
    QString m_strAsking;
    int m_nSilentSeconds = 0;
};

class kestBulkLoadFinishedDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 160;
    static constexpr int kOpenReportButton = 1367;
    static constexpr int kSummaryText = 1368;
    static constexpr int kCloseButton = 1369;
    // Says that the report is being opened while the desktop's opener runs.
    static constexpr int kOpeningText = 1370;

    explicit kestBulkLoadFinishedDialog(QWidget* parent = nullptr);

    bool SetSummary(const QString& text);
    bool SetReportPath(const QString& path);
    // OK is the default button, and has the focus: Enter closes the window.
    bool OnInitDialog() override;
    // Opens the report in the program the desktop keeps for it; where the
    // desktop opens nothing, the report is shown in a text window of our own.
    // The desktop's opener is followed to its end without holding the
    // window; its failure, whenever it comes, is said and shows that window.
    void OpenReport();
    // That window while it is open, else null.
    QDialog* ReportWindow() const { return m_pReportWindow; }
    // How many openers this window started have not answered yet.
    int OpenersRunning() const { return m_nOpenersRunning; }
    // What the user is told when the desktop's opener ended with result.
    static QString OpenerFailureText(const QString& path, int result);
    // The report in a text window of our own, shown; null when it cannot be read.
    static QDialog* ShowReportWindow(QWidget* parent, const QString& reportPath);

    // The most of a report the text window shows.
    static constexpr qint64 kMaxShownReportBytes = 32 * 1024 * 1024;

private:
    bool showReportWindow();
    // Says, painted at once, that the report is being opened; or nothing.
    void showOpening(bool opening);
    // Makes the window tall enough for its wrapped texts.
    void fitText();

    QString m_strSummary;
    QString m_strReportPath;
    QPointer<QDialog> m_pReportWindow;
    int m_nOpenersRunning = 0;
};
