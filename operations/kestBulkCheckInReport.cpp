/*
 * Builds the plain-text report of a bulk check-in run and appends to it. NewReportName derives the
 * run name from the clock, then resets the comment and the proposed path; ResetReportPath places
 * that path in the folder that EnsureReportsFolder chose and remembered. WriteReportHeader has to
 * run first: it refuses an existing file, creates the report, records the start time and clears
 * the write-failure flag. Every later line reopens the file for append, writes and closes it
 * through appendAndClose. WriteReportEnd measures the duration from the recorded start, writes the
 * summary and the name lists, and returns the summary to the caller.
 */
#include "operations/kestBulkCheckInReport.h"

#include "app/CKestServerAdminApp.h"
#include "app/PathUtils.h"
#include "model/kestPathNames.h"
#include "platform/MessageBox.h"
#include "platform/ui/CFileDialog.h"

#include <QDir>
#include <QFile>

// Named, so the helpers stay apart from those of the sources compiled beside this one.
namespace bulkreport {

// Texts of the report.
constexpr unsigned int kDocumentLine = 414;
constexpr unsigned int kCheckedInLine = 415;
constexpr unsigned int kFailedLine = 416;
constexpr unsigned int kSummary = 417;
constexpr unsigned int kEndTime = 418;
constexpr unsigned int kDuration = 419;
constexpr unsigned int kReportExists = 423;
constexpr unsigned int kReportFolderMissing = 424;
constexpr unsigned int kReportNotCreated = 425;
constexpr unsigned int kHeaderTitle = 426;
constexpr unsigned int kReportPathLabel = 427;
constexpr unsigned int kRunNameLabel = 428;
constexpr unsigned int kCommentLabel = 429;
constexpr unsigned int kUserLabel = 430;
constexpr unsigned int kStartTimeLabel = 431;
constexpr unsigned int kErrorLabel = 432;
constexpr unsigned int kNoteLabel = 433;
constexpr unsigned int kReportEnd = 456;
constexpr unsigned int kCheckedInList = 457;
constexpr unsigned int kFailedList = 458;
constexpr unsigned int kProjectLabel = 459;
constexpr unsigned int kReportCutShort = 9289;
constexpr unsigned int kNotAttemptedList = 9325;
constexpr unsigned int kSummaryWithSkipped = 9520;
constexpr unsigned int kSkippedList = 9521;
constexpr unsigned int kUnconfirmedLine = 9551;
constexpr unsigned int kUnconfirmedList = 9552;

// A fixed text rather than a string-table entry, unlike the ids above.
const QString kCancelledLine = QStringLiteral("Bulk checkin canceled.");
// Name of the last-resort report folder, placed below the root folder by fallbackReportsFolder.
const QString kReportsFolderName = QStringLiteral("BulkCheckInReports");
// Four spaces go before each name in the closing lists of WriteReportEnd.
const QString kListIndent = QStringLiteral("    ");

// Looks up a report text by its string id through the application; callers fill its placeholders
// with arg.
QString text(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// Adds exactly one separator. Both "/home/u/" and "/home/u" with "x.txt" give "/home/u/x.txt", and
// a trailing backslash is kept as the separator.
QString joinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// The folder a report path lies in; a file directly in the root lies in the root.
QString reportFolderOf(const QString& path)
{
    // When FolderFromPath yields nothing for a path that starts with a separator, such as
    // "/r.txt", the root "/" comes back, so WriteReportHeader checks a real folder instead of an
    // empty path.
    const QString folder = FolderFromPath(path);
    if (folder.isEmpty() && (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'))))
        return path.left(1);
    return folder;
}

// A folder counts as usable when it is there now, made or not by us: a
// report folder made by an earlier run is as good as a new one. One we make
// (with the folders above it when asked: the user's data folder need not
// exist yet) is the user's alone, as the reports in it are.
bool existsOrCreated(const QString& folder, bool withParents = false)
{
    // An existing folder keeps its permissions; only a folder made here is restricted to its
    // owner.
    if (FolderExists(folder))
        return true;
    // mkpath also builds every missing parent, whereas mkdir fails when the parent is absent.
    if (!(withParents ? QDir().mkpath(folder) : QDir().mkdir(folder)))
        return false;
    // Owner read, write and search only. A failure to set these is not reported, and the folder
    // still counts as usable.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// Without an application object no box appears, and the caller just returns its false.
void showError(QWidget* owner, unsigned int id)
{
    if (CKestServerAdminApp* app = KestApp())
        app->MsgError(owner, text(id));
}

// Stores the folder per user through the application; an empty string clears it, as
// EnsureReportsFolder does when no folder can be had.
void remember(const QString& folder)
{
    if (CKestServerAdminApp* app = KestApp())
        app->SetLastBulkCheckInReportsFolder(folder);
}

// True only when the application exists, a folder is stored and it is non-empty; the folder may
// still name a path that no longer exists.
bool remembered(QString& folder)
{
    CKestServerAdminApp* app = KestApp();
    return app && app->GetLastBulkCheckInReportsFolder(folder) && !folder.isEmpty();
}

} // namespace bulkreport

// Every separator in the report, in the header and in writeLine, is this one string written whole.
const QString kestBulkCheckInReport::kSeparator = QString(61, QLatin1Char('-')) + QLatin1Char('\n');

// The home folder is read once here; rootFolder asks again if the public field is emptied later.
kestBulkCheckInReport::kestBulkCheckInReport(QWidget* owner)
    : m_strHomeFolder(QDir::homePath()), m_pOwner(owner)
{
}

QString kestBulkCheckInReport::rootFolder() const
{
    // An emptied m_strHomeFolder falls back to the current home path.
    return m_strHomeFolder.isEmpty() ? QDir::homePath() : m_strHomeFolder;
}

QString kestBulkCheckInReport::fallbackReportsFolder() const
{
    return bulkreport::joinPath(rootFolder(), bulkreport::kReportsFolderName);
}

namespace bulkreport {

// Flags C0 controls, DEL, the C1 range 0x7F to 0x9F, and U+2028 and U+2029, each of which could
// split a report line.
bool isControl(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029;
}

} // namespace bulkreport

QString kestBulkCheckInReport::Field(const QString& value)
{
    // Works on UTF-16 units, so a surrogate pair passes through as two units that are not
    // controls.
    const char16_t* units = QStringView(value).utf16();
    const qsizetype count = value.size();
    qsizetype first = 0;
    // Finds the first control unit; a value without one returns at once, with no copy.
    while (first < count && !bulkreport::isControl(units[first]))
        ++first;
    if (first == count)
        return value;
    QString escaped;
    // Sixteen spare units leave room for a few escapes, which add three or five characters each;
    // more escapes make the string grow as needed.
    escaped.reserve(count + 16);
    // The prefix that has no controls is copied in one step.
    escaped.append(QStringView(units, first));
    static const char16_t hex[] = u"0123456789ABCDEF";
    for (qsizetype i = first; i < count; ++i) {
        const char16_t unit = units[i];
        if (!bulkreport::isControl(unit)) {
            escaped.append(QChar(unit));
            continue;
        }
        escaped.append(QLatin1Char('\\'));
        switch (unit) {
        case u'\n': escaped.append(QLatin1Char('n')); break;
        case u'\r': escaped.append(QLatin1Char('r')); break;
        case u'\t': escaped.append(QLatin1Char('t')); break;
        default:
            // Units up to 0xFF take two hex digits after x. The two separators above 0xFF take
            // four after u: the high two are added here and the low two below, where they are
            // shared with the x case.
            if (unit <= 0xFF) {
                escaped.append(QLatin1Char('x'));
            } else {
                escaped.append(QLatin1Char('u'));
                escaped.append(QChar(hex[(unit >> 12) & 0xF]));
                escaped.append(QChar(hex[(unit >> 8) & 0xF]));
            }
            escaped.append(QChar(hex[(unit >> 4) & 0xF]));
            escaped.append(QChar(hex[unit & 0xF]));
        }
    }
    return escaped;
}

QString kestBulkCheckInReport::TimeStampText(const kestLocalTime& time)
{
    // Fields are zero-padded, with dots between the parts and a space between date and time, so
    // the text holds no colon.
    return QString::asprintf("%4d.%02d.%02d %02d.%02d.%02d", time.year, time.month, time.day, time.hour,
                             time.minute, time.second);
}

void kestBulkCheckInReport::NewReportName()
{
    // The clock is read through m_clock, so a clock set by a test fixes the name.
    const kestLocalTime t = LocalTimeParts(CurrentTimeSeconds(m_clock));
    // Same stamp as TimeStampText, but with underscores and no colon, so the name can serve as a
    // file name.
    m_strRunName = QString::asprintf("BulkCheckIn_%4d.%02d.%02d_%02d.%02d.%02d", t.year, t.month, t.day,
                                     t.hour, t.minute, t.second);
    // Must follow the name: the comment and the path are both derived from the new run name.
    ResetCheckInComment();
    ResetReportPath();
}

bool kestBulkCheckInReport::EnsureReportsFolder()
{
    QString folder;
    QString defaultFolder;
    // The default folder counts only when the application call succeeds and yields a non-empty
    // path.
    const bool haveDefault = GetDefaultBulkCheckInReportsFolder(defaultFolder) && !defaultFolder.isEmpty();
    // Order of preference: the remembered folder if it still exists (never created here), then the
    // default made with its parents, then the home fallback made with mkdir alone.
    if (bulkreport::remembered(folder) && FolderExists(folder)) {
        // kept as it is
    } else if (haveDefault && bulkreport::existsOrCreated(defaultFolder, true)) {
        folder = defaultFolder;
    } else if (bulkreport::existsOrCreated(fallbackReportsFolder())) {
        folder = fallbackReportsFolder();
    } else {
        // Clearing the remembered folder makes ResetReportPath pass it over.
        bulkreport::remember(QString());
        return false;
    }
    bulkreport::remember(folder);
    return true;
}

void kestBulkCheckInReport::ResetReportPath()
{
    // The result is not checked: on failure nothing is remembered, and the code below picks a
    // folder itself.
    EnsureReportsFolder();
    QString folder;
    // Without a remembered folder, the default is tried once more; failing that, the report goes
    // straight into the root folder.
    if (!bulkreport::remembered(folder)) {
        QString defaultFolder;
        if (GetDefaultBulkCheckInReportsFolder(defaultFolder) && !defaultFolder.isEmpty() &&
            bulkreport::existsOrCreated(defaultFolder, true))
            folder = defaultFolder;
        else
            folder = rootFolder();
    }
    // Example: the folder "/home/u/BulkCheckInReports" and run name N give
    // "/home/u/BulkCheckInReports/N.txt".
    m_strReportPath = bulkreport::joinPath(folder, m_strRunName + QStringLiteral(".txt"));
}

bool kestBulkCheckInReport::BrowseReportPath()
{
    CFileDialog dialog(false, QStringLiteral("txt"), m_strReportPath, OFN_HIDEREADONLY, QString(), m_pOwner);
    // A cancel leaves the report path unchanged.
    if (dialog.DoModal() != IDOK)
        return false;
    m_strReportPath = dialog.GetPathName();
    // The chosen folder is remembered, so the next proposed path lands there too.
    bulkreport::remember(FolderFromPath(m_strReportPath));
    return true;
}

bool kestBulkCheckInReport::openForAppend()
{
    // Used for every line after the header, which alone creates the file.
    return m_reportFile.Open(m_strReportPath, kestReportFile::AppendExisting);
}

bool kestBulkCheckInReport::AppendReportSeparator()
{
    // When the report cannot be opened, nothing is written and no message appears; only a failed
    // write reports itself.
    if (!openForAppend())
        return false;
    return appendAndClose({QStringView(kSeparator)});
}

bool kestBulkCheckInReport::appendAndClose(std::initializer_list<QStringView> pieces)
{
    const bool written = m_reportFile.WriteStrings(pieces);
    // The file is closed whatever the write gave, so the next line reopens it at its end.
    m_reportFile.Close();
    // The run goes on, but the user learns once that its report is missing lines.
    if (!written && !m_bWriteFailed) {
        // Set before the message so that it shows once per report; WriteReportHeader clears it for
        // a new report.
        m_bWriteFailed = true;
        if (CKestServerAdminApp* app = KestApp())
            app->MsgError(m_pOwner, bulkreport::text(bulkreport::kReportCutShort).arg(m_strReportPath));
    }
    return written;
}

bool kestBulkCheckInReport::WriteReportHeader(const QString& project)
{
    // Refuses to overwrite: an existing file at the path ends the header with a message and false.
    if (PathExists(m_strReportPath)) {
        bulkreport::showError(m_pOwner, bulkreport::kReportExists);
        return false;
    }
    const QString folder = bulkreport::reportFolderOf(m_strReportPath);
    if (!FolderExists(folder)) {
        bulkreport::showError(m_pOwner, bulkreport::kReportFolderMissing);
        return false;
    }
    // The file is created here; every line after this opens it with AppendExisting.
    if (!m_reportFile.Open(m_strReportPath, kestReportFile::CreateNew)) {
        bulkreport::showError(m_pOwner, bulkreport::kReportNotCreated);
        return false;
    }
    // A new report: its own missing lines are told of once again.
    m_bWriteFailed = false;
    // The start time is taken only here; WriteReportEnd subtracts it from the run's end time.
    m_nStartTime = CurrentTimeSeconds(m_clock);
    m_strStartTime = TimeStampText(LocalTimeParts(m_nStartTime));
    CKestServerAdminApp* app = KestApp();
    const QString user = app ? app->m_strAdminUser : QString();
    // Each labelled line is its table label, the value and a line end.
    const auto labelled = [](unsigned int id, const QString& value) {
        return bulkreport::text(id) + value + QLatin1Char('\n');
    };
    // Values from the user go through Field, so a line end in a name or comment cannot add lines;
    // the start time is built here and needs no escaping.
    const QString header = kSeparator + bulkreport::text(bulkreport::kHeaderTitle) + kSeparator +
                           labelled(bulkreport::kReportPathLabel, Field(m_strReportPath)) +
                           labelled(bulkreport::kRunNameLabel, Field(m_strRunName)) +
                           labelled(bulkreport::kCommentLabel, Field(m_strCheckInComment)) +
                           labelled(bulkreport::kUserLabel, Field(user)) +
                           labelled(bulkreport::kProjectLabel, Field(project)) + kSeparator +
                           labelled(bulkreport::kStartTimeLabel, m_strStartTime) + kSeparator;
    const bool written = m_reportFile.WriteString(header);
    m_reportFile.Close();
    if (!written) {
        // A header that did not reach the disk is no record of the run.
        bulkreport::showError(m_pOwner, bulkreport::kReportNotCreated);
        return false;
    }
    // The folder is remembered only once the header has reached the disk.
    bulkreport::remember(folder);
    return true;
}

bool kestBulkCheckInReport::WriteReportLine(const QString& line, int mode)
{
    // Same as writeLine with no label. The text is written as given, not escaped through Field.
    return writeLine(QStringView(), line, mode);
}

bool kestBulkCheckInReport::writeLine(QStringView label, const QString& line, int mode)
{
    if (!openForAppend())
        return false;
    // Mode 3 sets both flags and 0 sets neither; any other value writes no separator either.
    const bool before = mode == LineSeparatorBefore || mode == LineSeparatorAround;
    const bool after = mode == LineSeparatorAfter || mode == LineSeparatorAround;
    // One static line end, so each call passes only views.
    static const QString lineEnd = QStringLiteral("\n");
    // Order in the file: separator, label, text, line end, separator.
    return appendAndClose({before ? QStringView(kSeparator) : QStringView(), label, QStringView(line),
                           QStringView(lineEnd), after ? QStringView(kSeparator) : QStringView()});
}

bool kestBulkCheckInReport::WriteReportError(const QString& line)
{
    // The label text is looked up once, then kept in m_strErrorLabel.
    return writeLine(label(m_strErrorLabel, bulkreport::kErrorLabel), line, LinePlain);
}

bool kestBulkCheckInReport::WriteReportNote(const QString& line)
{
    return writeLine(label(m_strNoteLabel, bulkreport::kNoteLabel), line, LinePlain);
}

QStringView kestBulkCheckInReport::label(QString& cached, unsigned int id)
{
    // isNull, not isEmpty, marks the slot as not yet loaded.
    if (cached.isNull())
        cached = bulkreport::text(id);
    // The view points into the member cache, which lasts beyond the write that uses it.
    return cached;
}

bool kestBulkCheckInReport::WriteDocumentLine(const QString& name, const QString& revision,
                                              const QString& status, const QString& number,
                                              const QString& description, const QString& project,
                                              const QString& path)
{
    // One pass over the text, so a value that holds "%2" stays as it is.
    return WriteReportLine(bulkreport::text(bulkreport::kDocumentLine)
                               .arg(Field(name), Field(revision), Field(status), Field(number),
                                    Field(description), Field(project), Field(path)),
                           LinePlain);
}

bool kestBulkCheckInReport::WriteDocumentOutcome(const QString& name, bool checkedIn)
{
    return WriteReportLine(
        bulkreport::text(checkedIn ? bulkreport::kCheckedInLine : bulkreport::kFailedLine).arg(Field(name)),
        LinePlain);
}

bool kestBulkCheckInReport::WriteDocumentUnconfirmed(const QString& name)
{
    return WriteReportLine(bulkreport::text(bulkreport::kUnconfirmedLine).arg(Field(name)), LinePlain);
}

QString kestBulkCheckInReport::WriteReportEnd(const kestBulkCheckInOutcome& outcome)
{
    // Each of these lines gets its own separator above it, and a cancel and a stop line may both
    // appear.
    if (outcome.cancelled)
        WriteReportLine(bulkreport::kCancelledLine, LineSeparatorBefore);
    if (!outcome.stopLine.isEmpty())
        WriteReportLine(outcome.stopLine, LineSeparatorBefore);
    // The end time is split into local parts; the year is padded to four digits and the rest go
    // through TwoDigits.
    const kestLocalTime end = LocalTimeParts(outcome.endTime);
    WriteReportLine(bulkreport::text(bulkreport::kEndTime)
                        .arg(QString::asprintf("%4d", end.year), TwoDigits(end.month), TwoDigits(end.day),
                             TwoDigits(end.hour), TwoDigits(end.minute), TwoDigits(end.second)),
                    LineSeparatorBefore);
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    // Measured from the start that WriteReportHeader recorded.
    SplitDuration(outcome.endTime - m_nStartTime, hours, minutes, seconds);
    const QString duration =
        bulkreport::text(bulkreport::kDuration)
            .arg(QString::number(hours), QString::number(minutes), QString::number(seconds));
    WriteReportLine(duration, LineSeparatorBefore);
    // Documents with a recorded result. Example: 7 checked in, 2 failed, 1 skipped and 1
    // unconfirmed make 11 done; with 15 rows and a cancel or stop, 4 count as not processed, and
    // the failed count shown is 3.
    const int done = int(outcome.checkedIn.size() + outcome.failed.size() + outcome.skipped.size() +
                         outcome.unconfirmed.size());
    // A document the vault may hold did not go in as the run meant it to:
    // it counts among the failed, and its list says what is known of it.
    const QString failed = QString::number(outcome.failed.size() + outcome.unconfirmed.size());
    // A run that stopped by itself leaves documents as a cancelled one does.
    const int notProcessed = outcome.cancelled || outcome.stopped ? outcome.rowCount - done : 0;
    // Documents passed over at the user's word are no failures: they have a
    // count of their own wherever there are any.
    const QString summary =
        outcome.skipped.isEmpty()
            ? bulkreport::text(bulkreport::kSummary)
                  .arg(QString::number(outcome.checkedIn.size()), failed, QString::number(notProcessed), duration,
                       Field(m_strReportPath))
            : bulkreport::text(bulkreport::kSummaryWithSkipped)
                  .arg(QString::number(outcome.checkedIn.size()), failed, QString::number(outcome.skipped.size()), QString::number(notProcessed), duration,
                       Field(m_strReportPath));
    // The summary also goes back to the caller; the account, if any, follows it both in the file
    // and in the returned text.
    WriteReportLine(summary, LineSeparatorBefore);
    if (!outcome.account.isEmpty())
        WriteReportLine(outcome.account, LinePlain);
    // The checked-in and failed headings are written even for empty lists; the other three lists
    // appear only when non-empty.
    WriteReportLine(bulkreport::text(bulkreport::kCheckedInList), LineSeparatorBefore);
    for (const QString& name : outcome.checkedIn)
        WriteReportLine(bulkreport::kListIndent + Field(name), LinePlain);
    WriteReportLine(bulkreport::text(bulkreport::kFailedList), LineSeparatorBefore);
    for (const QString& name : outcome.failed)
        WriteReportLine(bulkreport::kListIndent + Field(name), LinePlain);
    if (!outcome.unconfirmed.isEmpty()) {
        WriteReportLine(bulkreport::text(bulkreport::kUnconfirmedList), LineSeparatorBefore);
        for (const QString& name : outcome.unconfirmed)
            WriteReportLine(bulkreport::kListIndent + Field(name), LinePlain);
    }
    if (!outcome.skipped.isEmpty()) {
        WriteReportLine(bulkreport::text(bulkreport::kSkippedList), LineSeparatorBefore);
        for (const QString& name : outcome.skipped)
            WriteReportLine(bulkreport::kListIndent + Field(name), LinePlain);
    }
    if (!outcome.notAttempted.isEmpty()) {
        WriteReportLine(bulkreport::text(bulkreport::kNotAttemptedList), LineSeparatorBefore);
        for (const QString& name : outcome.notAttempted)
            WriteReportLine(bulkreport::kListIndent + Field(name), LinePlain);
    }
    // Separators above and below close the report.
    WriteReportLine(bulkreport::text(bulkreport::kReportEnd), LineSeparatorAround);
    // Example: summary "S" with account "A" returns "S\nA".
    return outcome.account.isEmpty() ? summary : summary + QLatin1Char('\n') + outcome.account;
}
