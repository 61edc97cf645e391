/*
 * Hands a report to the desktop mail program found as xdg-email and answers with MAPI-style result
 * codes. Load finds the program once and keeps its path; Logon and Logoff only set a session flag.
 * SendMail checks the program and the address, composes the message, runs the program and reports
 * the outcome. A note too long to go inline is saved as a timestamped file in the report folder
 * and attached; RemoveReportsWrittenBefore later deletes such files by name and age. Without a
 * successful Load, SendMail always answers MAILER_UNRESOLVED.
 */
#include "app/CSimpleMapiMailer.h"

#include "app/kestProcessLauncher.h"
#include "platform/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

CSimpleMapiMailer::CSimpleMapiMailer() = default;

CSimpleMapiMailer::~CSimpleMapiMailer()
{
    Unload();
}

int CSimpleMapiMailer::Load()
{
    // A kept path means Load already succeeded, so later calls do not search again.
    if (!m_strMailProgram.isEmpty())
        return MAILER_SUCCESS;
    const QString program = GetProcessLauncher().FindProgram(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return MAILER_NOT_LOADED;
    m_strMailProgram = program;
    return MAILER_SUCCESS;
}

unsigned long CSimpleMapiMailer::Logon()
{
    m_bSession = true;
    return MAPI_SUCCESS_RESULT;
}

bool CSimpleMapiMailer::Logoff()
{
    m_bSession = false;
    return true;
}

bool CSimpleMapiMailer::Unload()
{
    if (m_bSession)
        Logoff();
    // False when nothing was loaded; any open session is ended first either way.
    if (m_strMailProgram.isEmpty())
        return false;
    m_strMailProgram.clear();
    return true;
}

bool CSimpleMapiMailer::IsMailAddress(const QString& address)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+@[A-Za-z0-9.-]+$)"));
    // The address is passed as a bare argument after the options, so one starting with '-' could
    // be read as an option; 254 characters is the upper bound.
    if (address.startsWith(QLatin1Char('-')) || address.size() > 254)
        return false;
    const QRegularExpressionMatch match = plain.match(address);
    if (!match.hasMatch())
        return false;
    // The pattern lets no '@' into either part, so the text after the single '@' is the domain.
    // For example, "a@b..c" passes the pattern but is refused here for "..", as is "a@.b" for the
    // leading dot.
    const QString domain = address.section(QLatin1Char('@'), 1);
    return !domain.isEmpty() && !domain.startsWith(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.')) &&
           !address.startsWith(QLatin1Char('.')) && !address.contains(QLatin1String(".."));
}

namespace {
// Every attached report is named so, and nothing else in the folder is.
const QString kReportPrefix = QStringLiteral("server report ");
const QString kReportSuffix = QStringLiteral(".txt");
} // namespace

QString CSimpleMapiMailer::DefaultReportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/server reports");
}

QString CSimpleMapiMailer::ReportFolder() const
{
    return m_strReportFolder.isEmpty() ? DefaultReportFolder() : m_strReportFolder;
}

int CSimpleMapiMailer::RemoveReportsWrittenBefore(const QString& folder, const QDateTime& time)
{
    int removed = 0;
    // Only files named by the report prefix and suffix are taken; hidden ones are included, links
    // are not.
    const QFileInfoList reports = QDir(folder).entryInfoList({kReportPrefix + QLatin1Char('*') + kReportSuffix},
                                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& report : reports) {
        // A file whose removal fails is skipped and not counted.
        if (report.lastModified() < time && QFile::remove(report.filePath()))
            ++removed;
    }
    return removed;
}

kestMailMessage CSimpleMapiMailer::ComposeMessage(const QString& recipient, const QString& subject,
                                                  const QString& note) const
{
    kestMailMessage message{recipient, subject, note, {}};
    // A note of at most kMaxNoteInline characters goes in the body and no file is written.
    if (note.size() <= kMaxNoteInline)
        return message;
    const QString folder = ReportFolder();
    QDir().mkpath(folder);
    // The millisecond stamp gives reports saved at different moments different names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd.HH.mm.ss.zzz"));
    const QString path = QDir(folder).filePath(kReportPrefix + stamp + kReportSuffix);
    QString error;
    // The attachment is the program's own file, which it removes later; no
    // copy of a user's file, so it needs nothing of the user's state folder.
    if (!SaveOwnFile(path, note.toUtf8(), &error)) {
        // Without the whole file nothing is attached: the start of the report
        // goes in the note, which says the rest is missing.
        const QString cut = QStringLiteral("\n\n[The report was cut here: the whole report (%1 characters) "
                                           "could not be saved as an attachment: %2]")
                                .arg(note.size())
                                .arg(error);
        // The kept start is shortened by the marker's length, so note and marker together stay
        // within kMaxNoteInline.
        message.note = note.left(kMaxNoteInline - cut.size()) + cut;
        return message;
    }
    message.note = QStringLiteral("The report is attached as a text file (%1 characters).").arg(note.size());
    message.attachments = {path};
    return message;
}

QStringList CSimpleMapiMailer::MailArguments(const kestMailMessage& message)
{
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                          QStringLiteral("--body"), message.note};
    for (const QString& file : message.attachments)
        arguments << QStringLiteral("--attach") << file;
    arguments << message.recipient;
    return arguments;
}

int CSimpleMapiMailer::SendMail(int mode, const QString& name, const QString& subject, const QString& note,
                                unsigned long* mapiResult)
{
    unsigned long result = MAPI_SUCCESS_RESULT;
    const auto report = [&](unsigned long value) {
        if (mapiResult)
            *mapiResult = value;
    };
    // Only mode 4 opens a session; other modes send without one.
    if (mode == 4) {
        result = Logon();
        if (result != MAPI_SUCCESS_RESULT) {
            report(result);
            return MAILER_LOGON_FAILED;
        }
    }
    // This path also calls Logoff, so the session flag is cleared however the call ends.
    if (m_strMailProgram.isEmpty() || !IsMailAddress(name)) {
        report(MAPI_E_UNKNOWN_RECIPIENT);
        Logoff();
        return MAILER_UNRESOLVED;
    }
    const kestMailMessage message = ComposeMessage(name, subject, note);
    // The wait is bounded by kHandOverWaitMs; the attachment paths go as separate arguments.
    const int code = GetProcessLauncher().Run(m_strMailProgram, MailArguments(message), kHandOverWaitMs);
    // A hand-over still busy has the composer open with the message.
    result = code == 0 || code == kestProcessLauncher::kStillRunning ? MAPI_SUCCESS_RESULT : MAPI_E_FAILURE;
    // A client that did not take the message never reads its attachment.
    if (result != MAPI_SUCCESS_RESULT) {
        for (const QString& attachment : message.attachments)
            QFile::remove(attachment);
    }
    report(result);
    Logoff();
    // mapiResult, when given, gets the MAPI code; the return value is the mailer's own code.
    return result == MAPI_SUCCESS_RESULT ? MAILER_SUCCESS : MAILER_SEND_FAILED;
}
