#pragma once
// The report of a bulk check-in: where it goes, what it is called, and the
// lines a run writes into it.
//
// The run name is made once, when the bulk load dialog is set up, and names
// both the proposed report file and the check-in comment; the report's start
// time is the run's own. The folder of the last report is remembered per
// user. Every line is written by opening the report, appending and closing
// it again, so the report is complete up to its last line.
//
// The bulk load dialog owns one of these; it shows the report path and the
// comment in its edits and hands them back before a run.

#include "operations/kestLocalTime.h"
#include "operations/kestReportFile.h"

#include <QString>
#include <QStringList>

class QWidget;

// How a run ended, for the report's closing lines.
struct kestBulkCheckInOutcome
{
    bool cancelled = false;
    // The run stopped before its end by itself (a lost server, low memory).
    bool stopped = false;
    // Where and why it stopped, for the report; empty when a line of its own said so.
    QString stopLine;
    qint64 endTime = 0;
    // The grid's rows when the run began.
    int rowCount = 0;
    // In the order their documents were processed.
    QStringList checkedIn;
    QStringList failed;
    // Passed over because the vault has them: neither checked in nor failed.
    QStringList skipped;
    // Given up without learning whether the vault took them; counted as failed.
    QStringList unconfirmed;
    // Where the run stopped and why, after the summary and in it.
    QString account;
    // After a cancel or a stop: the documents never attempted, in grid order.
    QStringList notAttempted;
};

class kestBulkCheckInReport
{
public:
    // Separator modes of WriteReportLine.
    enum : int
    {
        LinePlain = 0,
        LineSeparatorBefore = 1,
        LineSeparatorAfter = 2,
        LineSeparatorAround = 3,
    };

    // 61 hyphens and a line end.
    static const QString kSeparator;

    explicit kestBulkCheckInReport(QWidget* owner = nullptr);

    // --- the report's folder and name
    // Makes the run name from the local time now, then resets the comment
    // and the report path. The dialog clears its check box 1324 first.
    void NewReportName();
    // Chooses the report folder (the remembered one, the default one under
    // the user's data folder, else the one below the home folder) and
    // remembers it; false, with nothing remembered, when none can be had.
    bool EnsureReportsFolder();
    // The proposed report path: the chosen folder, the run name and ".txt".
    void ResetReportPath();
    // Lets the user choose the report file; true when one was chosen.
    bool BrowseReportPath();
    void ResetCheckInComment() { m_strCheckInComment = m_strRunName; }
    // Appends one separator line to the existing report.
    bool AppendReportSeparator();

    // --- the lines of a run
    // Creates the report and writes its header; the report path and the
    // comment are this object's. False, after a message, when the report
    // exists already, its folder is missing or it cannot be created.
    bool WriteReportHeader(const QString& project);
    // The text and a line end, with separators as the mode says.
    bool WriteReportLine(const QString& text, int mode);
    bool WriteReportError(const QString& text);
    bool WriteReportNote(const QString& text);
    // The line before a document's check-in and the line of its outcome.
    bool WriteDocumentLine(const QString& name, const QString& revision, const QString& status,
                           const QString& number, const QString& description, const QString& project,
                           const QString& path);
    bool WriteDocumentOutcome(const QString& name, bool checkedIn);
    // The outcome line of a document the vault may hold: nobody could learn whether it did.
    bool WriteDocumentUnconfirmed(const QString& name);
    // The end of the report: the cancel note, end time, duration, summary
    // and the lists of checked-in and failed documents. Returns the summary.
    QString WriteReportEnd(const kestBulkCheckInOutcome& outcome);

    QString GetReportPath() const { return m_strReportPath; }
    void SetReportPath(const QString& path) { m_strReportPath = path; }
    QString GetRunName() const { return m_strRunName; }
    QString GetCheckInComment() const { return m_strCheckInComment; }
    void SetCheckInComment(const QString& comment) { m_strCheckInComment = comment; }
    qint64 GetStartTime() const { return m_nStartTime; }
    QString GetStartTimeText() const { return m_strStartTime; }

    // What "now" is; the system clock unless a test sets another.
    void SetClock(kestClock clock) { m_clock = std::move(clock); }
    // The user's home folder: the report folder of last resort lies below
    // it, and the proposed path in it when no folder can be had. Reports
    // never go below "/", where a user cannot write.
    QString m_strHomeFolder;

    // "%4d.%02d.%02d %02d.%02d.%02d"
    static QString TimeStampText(const kestLocalTime& time);

    // A value for a line of the report: its control characters written as
    // escapes ("\n", "\t", "\x1B"), so a name that holds a line end still
    // gives one line per document. A value without any comes back as it is,
    // unchanged and uncopied.
    static QString Field(const QString& value);

private:
    QString rootFolder() const;
    QString fallbackReportsFolder() const;
    // Opens the existing report at its end; false when it cannot be.
    bool openForAppend();
    bool appendAndClose(std::initializer_list<QStringView> pieces);
    bool writeLine(QStringView label, const QString& line, int mode);
    static QStringView label(QString& cached, unsigned int id);

    QWidget* m_pOwner;
    kestClock m_clock;
    kestReportFile m_reportFile;
    bool m_bWriteFailed = false;
    QString m_strReportPath;
    QString m_strRunName;
    QString m_strCheckInComment;
    qint64 m_nStartTime = 0;
    QString m_strStartTime;
    QString m_strErrorLabel;
    QString m_strNoteLabel;
};
