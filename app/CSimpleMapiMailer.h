#pragma once
// Sends one message through the desktop's mail client. The client is reached
// through xdg-email, which opens a composer holding the message: the user
// sees it, and nothing leaves the computer before they send it. The result
// codes are those of a mailer driving the system's mail interface.

#include <QDateTime>
#include <QString>
#include <QStringList>

// Results of the mailer's operations.
enum : int
{
    MAILER_SUCCESS = 0,
    MAILER_NOT_LOADED = 258,     // no mail client to hand the message to
    MAILER_ENTRY_MISSING = 260,  // the mail client lacks what is needed
    MAILER_LOGON_FAILED = 262,
    MAILER_UNRESOLVED = 264,     // the recipient is not a usable address
    MAILER_SEND_FAILED = 272,
};

// The mail interface's own results given back through the out-parameter.
enum : unsigned long
{
    MAPI_SUCCESS_RESULT = 0,
    MAPI_E_FAILURE = 2,
    MAPI_E_UNKNOWN_RECIPIENT = 14,
};

// What is handed to the mail client.
struct kestMailMessage
{
    QString recipient;
    QString subject;
    QString note;
    QStringList attachments; // files
};

class CSimpleMapiMailer
{
public:
    // A note longer than this many characters travels as an attached text
    // file: a command line cannot carry it, and a cut report would be worth
    // little to its reader.
    static constexpr qsizetype kMaxNoteInline = 16000;
    // How long the hand-over may block before the composer counts as shown.
    static constexpr int kHandOverWaitMs = 10000;

    CSimpleMapiMailer();
    ~CSimpleMapiMailer();
    CSimpleMapiMailer(const CSimpleMapiMailer&) = delete;
    CSimpleMapiMailer& operator=(const CSimpleMapiMailer&) = delete;

    // 0, or 258 when no mail client can be reached.
    int Load();
    // 0 (a session needs no logon here).
    unsigned long Logon();
    bool Logoff();
    // False when nothing was loaded.
    bool Unload();
    // mode 4 logs on first; any other mode works without a session.
    int SendMail(int mode, const QString& name, const QString& subject, const QString& note, unsigned long* mapiResult);

    // The message as it would go to the client: long notes become an
    // attachment written below the report folder.
    kestMailMessage ComposeMessage(const QString& recipient, const QString& subject, const QString& note) const;
    // The hand-over program's arguments for a message.
    static QStringList MailArguments(const kestMailMessage& message);
    // A plain address: local part, "@", domain; no blanks, controls, quotes
    // or option-like start, so it reaches the client as an address only.
    static bool IsMailAddress(const QString& address);

    // Where attached reports are kept. One the client took must outlive the
    // call, since the client may read it at any time while its composer is
    // open, even after this program has ended; one it did not take is
    // removed at once.
    void SetReportFolder(const QString& folder) { m_strReportFolder = folder; }
    QString ReportFolder() const;
    static QString DefaultReportFolder();
    // A composer is not left open this long: the program's next start
    // removes the reports written at least this long before it.
    static constexpr qint64 kKeepSentReportSecs = 60 * 60;
    // Removes the attached reports of the folder last written before the
    // time (nothing else in it); the number removed.
    static int RemoveReportsWrittenBefore(const QString& folder, const QDateTime& time);

private:
    QString m_strMailProgram; // the "module": empty while nothing is loaded
    bool m_bSession = false;
    QString m_strReportFolder;
};
