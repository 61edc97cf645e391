/*
 * Checks how a server report becomes mail, with the fixture's RecordingLauncher recording each run
 * of xdg-email instead of starting it. The mailer must be loaded, which works only while the
 * launcher can find xdg-email. SendMail then checks the recipient, composes the message and hands
 * it to the client. A report longer than kMaxNoteInline is written to the report folder and
 * attached. That file goes when the client refuses it, or later through
 * RemoveReportsWrittenBefore.
 */
#include "AppFixture.h"
#include "RecordingLauncher.h"
#include "support/FileSizeLimit.h"

#include "app/CSimpleMapiMailer.h"
#include "app/ServerReportMail.h"

#include <QDir>
#include <QFile>

class ServerReportMailTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Every test starts with a mail client to find; a test that clears programs makes the next
        // real Load fail.
        launcher.programs.insert(QStringLiteral("xdg-email"), QStringLiteral("/usr/bin/xdg-email"));
    }

    // Stands in for process starts in every test: ran lists each program with its arguments, and
    // runResult is what each run returns.
    RecordingLauncher launcher;
};

TEST_F(ServerReportMailTest, TheReportIsTheNoteOfAMessageToTheMaker)
{
    const QString report = QStringLiteral("Caf\u00e9 \u20ac\nline two; $(rm -rf ~)");
    // The text holds non-ASCII characters, a newline and shell syntax, and must arrive as one
    // argument, unchanged.
    EXPECT_TRUE(SendServerReportMail(GetServerReportRecipient(), report));
    ASSERT_EQ(launcher.ran.size(), 1);
    EXPECT_EQ(launcher.ran[0].program, "/usr/bin/xdg-email");
    // One argument per field: the text can never become a command or an option.
    EXPECT_EQ(launcher.ran[0].arguments,
              (QStringList{"--utf8", "--subject", "Morvane Server performance email created from generated event log file",
                           "--body", report, DefaultServerReportRecipient()}));
}

TEST_F(ServerReportMailTest, TheRecipientIsASettingWithTheMakersAddressAsDefault)
{
    // With nothing stored under the setting, the default address is used.
    EXPECT_EQ(GetServerReportRecipient(), DefaultServerReportRecipient());
    putText(CKestServerAdminApp::ProductKey() + QStringLiteral("\\Defaults"), QStringLiteral("Server Report Recipient"),
            QStringLiteral("perf@vendor.example"));
    EXPECT_EQ(GetServerReportRecipient(), "perf@vendor.example");
}

TEST_F(ServerReportMailTest, ResultsOfTheMailer)
{
    struct Case
    {
        const char* name;
        bool clientFound;
        const char* recipient;
        int runResult;
        int code;
        unsigned long mapiResult;
        int handOvers;
    } cases[] = {
        {"sent", true, "a@b.example", 0, MAILER_SUCCESS, MAPI_SUCCESS_RESULT, 1},
        {"composer still open", true, "a@b.example", kestProcessLauncher::kStillRunning, MAILER_SUCCESS,
         MAPI_SUCCESS_RESULT, 1},
        {"client refuses", true, "a@b.example", 3, MAILER_SEND_FAILED, MAPI_E_FAILURE, 1},
        {"client cannot start", true, "a@b.example", kestProcessLauncher::kNotStarted, MAILER_SEND_FAILED,
         MAPI_E_FAILURE, 1},
        {"option-like recipient", true, "--attach=/etc/passwd", 0, MAILER_UNRESOLVED, MAPI_E_UNKNOWN_RECIPIENT, 0},
        {"no address", true, "Support Team", 0, MAILER_UNRESOLVED, MAPI_E_UNKNOWN_RECIPIENT, 0},
        {"two addresses", true, "a@b.example c@d.example", 0, MAILER_UNRESOLVED, MAPI_E_UNKNOWN_RECIPIENT, 0},
        {"empty", true, "", 0, MAILER_UNRESOLVED, MAPI_E_UNKNOWN_RECIPIENT, 0},
    };
    for (const Case& c : cases) {
        launcher.ran.clear();
        // The client's answer: 0 and kStillRunning count as sent, so a composer left open is
        // success; 3 and kNotStarted are failures.
        launcher.runResult = c.runResult;
        CSimpleMapiMailer mailer;
        ASSERT_EQ(mailer.Load(), MAILER_SUCCESS) << c.name;
        // Starts at a value no case expects, so each case shows that SendMail wrote the result.
        unsigned long result = 99;
        EXPECT_EQ(mailer.SendMail(2, QString::fromUtf8(c.recipient), "s", "n", &result), c.code) << c.name;
        EXPECT_EQ(result, c.mapiResult) << c.name;
        // A recipient that is not exactly one plain address is refused before any run, so an
        // option-like text never reaches the client's command line.
        EXPECT_EQ(launcher.ran.size(), c.handOvers) << c.name;
        // The wrapper returns true only when the mailer reports MAILER_SUCCESS.
        EXPECT_EQ(SendServerReportMail(QString::fromUtf8(c.recipient), "n"), c.code == MAILER_SUCCESS) << c.name;
    }
}

TEST_F(ServerReportMailTest, LoadAndUnload)
{
    CSimpleMapiMailer mailer;
    // Nothing is loaded yet, so there is nothing to unload.
    EXPECT_FALSE(mailer.Unload());
    EXPECT_EQ(mailer.Load(), MAILER_SUCCESS);
    launcher.programs.clear();
    EXPECT_EQ(mailer.Load(), MAILER_SUCCESS); // loaded already: nothing asked again
    EXPECT_TRUE(mailer.Unload());
    // After Unload, Load looks for the client again and, with programs empty, finds none.
    EXPECT_EQ(mailer.Load(), MAILER_NOT_LOADED);
    // Without a mail client the report is not sent and nothing is shown.
    EXPECT_FALSE(SendServerReportMail(GetServerReportRecipient(), "text"));
    EXPECT_TRUE(launcher.ran.isEmpty());
    // asked stays empty: no message box is raised for the missing client.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ServerReportMailTest, AReportTheDiskCannotHoldIsNeitherAttachedNorSaidToBe)
{
    CSimpleMapiMailer mailer;
    const QString folder = m_dir.filePath(QStringLiteral("reports"));
    mailer.SetReportFolder(folder);
    // 60000 characters against a file size limit of 8192 bytes, so writing the attachment fails
    // partway.
    const QString report = QString(60000, QLatin1Char('r'));
    kestMailMessage message;
    {
        FileSizeLimit full(8192);
        ASSERT_TRUE(full.IsActive());
        // Composed while the limit holds; the limit ends with the block.
        message = mailer.ComposeMessage("a@b.example", "s", report);
    }
    EXPECT_TRUE(message.attachments.isEmpty());
    EXPECT_LE(message.note.size(), CSimpleMapiMailer::kMaxNoteInline);
    // The note keeps the start of the report inline, within kMaxNoteInline, and says the rest was
    // not saved; the partly written file is gone from the folder.
    EXPECT_TRUE(message.note.startsWith(QString(1000, QLatin1Char('r'))));
    EXPECT_TRUE(message.note.contains(QStringLiteral("could not be saved"))) << message.note.right(200).toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ServerReportMailTest, AReportTooLongForACommandLineIsAttachedWhole)
{
    CSimpleMapiMailer mailer;
    mailer.SetReportFolder(m_dir.filePath(QStringLiteral("reports")));
    // Three characters past kMaxNoteInline and ending in a non-ASCII character, so the file must
    // be read back as UTF-8 to match.
    const QString report = QString(CSimpleMapiMailer::kMaxNoteInline, QLatin1Char('x')) + QStringLiteral("\u00e9nd");
    const kestMailMessage message = mailer.ComposeMessage("a@b.example", "s", report);
    ASSERT_EQ(message.attachments.size(), 1);
    EXPECT_LT(message.note.size(), 200);
    QFile file(message.attachments[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), report);
    // The first five arguments are --utf8, --subject, the subject, --body and the short note; the
    // attachment comes before the recipient.
    EXPECT_EQ(CSimpleMapiMailer::MailArguments(message).mid(5),
              (QStringList{"--attach", message.attachments[0], "a@b.example"}));

    // Exactly kMaxNoteInline characters still go inline.
    const QString fits(CSimpleMapiMailer::kMaxNoteInline, QLatin1Char('y'));
    const kestMailMessage inline_ = mailer.ComposeMessage("a@b.example", "s", fits);
    EXPECT_TRUE(inline_.attachments.isEmpty());
    EXPECT_EQ(inline_.note, fits);
}

TEST_F(ServerReportMailTest, AnAttachedReportGoesOnceNoMailClientCanNeedIt)
{
    const QString folder = m_dir.filePath(QStringLiteral("reports"));
    const QString report(CSimpleMapiMailer::kMaxNoteInline + 1, QLatin1Char('r'));
    const auto reports = [&] {
        return QDir(folder).entryList({QStringLiteral("server report *.txt")}, QDir::Files);
    };
    CSimpleMapiMailer mailer;
    mailer.SetReportFolder(folder);
    ASSERT_EQ(mailer.Load(), MAILER_SUCCESS);

    // Refused: no client ever reads it, so it goes at once.
    launcher.runResult = 3;
    EXPECT_EQ(mailer.SendMail(2, "a@b.example", "s", report, nullptr), MAILER_SEND_FAILED);
    ASSERT_EQ(launcher.ran.size(), 1);
    EXPECT_TRUE(launcher.ran[0].arguments.contains(QStringLiteral("--attach")));
    // The refused report's file is already deleted.
    EXPECT_TRUE(reports().isEmpty());

    // Taken: the composer may read it after the hand-over, so it stays.
    launcher.runResult = kestProcessLauncher::kStillRunning;
    EXPECT_EQ(mailer.SendMail(2, "a@b.example", "s", report, nullptr), MAILER_SUCCESS);
    ASSERT_EQ(reports().size(), 1);
    // Only one report is in the folder, so its name is the sent file's.
    const QString sent = QDir(folder).filePath(reports()[0]);

    // A later start removes the reports of earlier runs, and nothing else.
    QFile other(QDir(folder).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    const QDateTime startedAt = QDateTime::currentDateTime();
    // The report was just written, after the cutoff an hour back, so nothing is old enough yet.
    EXPECT_EQ(CSimpleMapiMailer::RemoveReportsWrittenBefore(folder, startedAt.addSecs(-3600)), 0);
    QFile old(sent);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // Both files are dated two hours back: only the one matching the report pattern is removed, so
    // the count is 1 and notes.txt remains.
    ASSERT_TRUE(old.setFileTime(startedAt.addSecs(-7200), QFileDevice::FileModificationTime));
    ASSERT_TRUE(other.setFileTime(startedAt.addSecs(-7200), QFileDevice::FileModificationTime));
    old.close();
    other.close();
    EXPECT_EQ(CSimpleMapiMailer::RemoveReportsWrittenBefore(folder, startedAt.addSecs(-3600)), 1);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(QFile::exists(other.fileName()));
}
